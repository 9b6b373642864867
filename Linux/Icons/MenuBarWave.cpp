#include "Linux/Icons/MenuBarWave.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "Brand/MarkPictures.h"
#include "Shared/Design/ReduceMotion.h"

namespace tolvi {

namespace {

QImage alphaMask(const QImage& picture) {
    return picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_Alpha8);
}

// The mask's pixels one for one in the ink: pictures leave the process, so
// they carry no device pixel ratio, and the mask covers the whole picture
// whatever ratio it came with.
QImage tinted(const QImage& mask, const QColor& ink) {
    if (mask.isNull()) return {};
    QImage picture(mask.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(ink);
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(QRect(QPoint(0, 0), mask.size()), mask);
    painter.end();
    return picture;
}

QIcon iconOf(const QImage& scale1, const QImage& scale2) {
    QIcon icon;
    if (!scale1.isNull()) icon.addPixmap(QPixmap::fromImage(scale1));
    if (!scale2.isNull()) {
        QPixmap large = QPixmap::fromImage(scale2);
        large.setDevicePixelRatio(2);
        icon.addPixmap(large);
    }
    return icon;
}

}  // namespace

MenuBarWave& MenuBarWave::shared() {
    static MenuBarWave* wave = new MenuBarWave;
    return *wave;
}

MenuBarWave::MenuBarWave(QObject* parent) : QObject(parent) {
    const QImage stored1 = MarkPictures::stored(QStringLiteral("MenuBarIcon"), 1);
    const QImage stored2 = MarkPictures::stored(QStringLiteral("MenuBarIcon"), 2);
    size_ = stored1.isNull() ? MarkPictures::kMenuBarSize : stored1.size();
    static_ = {alphaMask(stored1), alphaMask(stored2)};
    // A coarse timer may move a tick by a few milliseconds to share a wake-up
    // with the window icon's timer.
    timer_.setInterval(kIntervalMs);
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &MenuBarWave::advance);
}

MenuBarWave::Masks MenuBarWave::draw(const MarkBeat::Pose& pose, QSize size) {
    return {alphaMask(MarkPictures::menuBar(pose, size, 1)),
            alphaMask(MarkPictures::menuBar(pose, size, 2))};
}

QList<MenuBarWave::Masks> MenuBarWave::drawFrames(QSize size) {
    QList<Masks> frames;
    frames.reserve(kFrameCount);
    for (int i = 0; i < kFrameCount; ++i) frames.append(draw(MarkBeat::pose(i / 64.0), size));
    return frames;
}

void MenuBarWave::setActive(bool active) {
    timer_.stop();
    if (active && !ReduceMotion::enabled()) {
        ensureFrames();
        setFrame(0);
        timer_.start();
    } else {
        setFrame(std::nullopt);
    }
}

void MenuBarWave::advance() {
    setFrame((frame_.value_or(0) + step_) % kFrameCount);
}

void MenuBarWave::setFrameStep(int step) {
    step = std::clamp(step, 1, kFrameCount);
    while (kFrameCount % step != 0) --step;
    if (step == step_) return;
    step_ = step;
    timer_.setInterval(kIntervalMs * step_);
    // A running beat goes on from the step's frame at or before the one on show.
    if (timer_.isActive()) {
        timer_.start();
        setFrame(*frame_ / step_ * step_);
    }
}

void MenuBarWave::setFrame(std::optional<int> frame) {
    if (frame == frame_) return;
    frame_ = frame;
    emit frameChanged();
}

void MenuBarWave::ensureFrames() const {
    if (masks_.isEmpty()) {
        masks_ = drawFrames(size_);
        tintedValid_ = false;
    }
}

QColor MenuBarWave::ink() const {
    return darkInk() ? QColor::fromRgbF(0, 0, 0, 0.85f) : QColor(Qt::white);
}

void MenuBarWave::tint() const {
    if (tintedValid_) return;
    const QColor color = ink();
    const auto tintBoth = [&color](const Masks& m) {
        return Masks{tinted(m.scale1, color), tinted(m.scale2, color)};
    };
    tintedStatic_ = tintBoth(static_);
    tintedStaticIcon_ = iconOf(tintedStatic_.scale1, tintedStatic_.scale2);
    tinted_.clear();
    tintedIcons_.clear();
    for (const Masks& m : std::as_const(masks_)) {
        tinted_.append(tintBoth(m));
        tintedIcons_.append(iconOf(tinted_.last().scale1, tinted_.last().scale2));
    }
    tintedValid_ = true;
}

void MenuBarWave::setPreferLight(bool preferLight) {
    const bool before = darkInk();
    preferLight_ = preferLight;
    if (darkInk() != before) inkChanged();
}

void MenuBarWave::setTrayLight(std::optional<bool> light) {
    const bool before = darkInk();
    trayLight_ = light;
    if (darkInk() != before) inkChanged();
}

void MenuBarWave::inkChanged() {
    tintedValid_ = false;
    emit frameChanged();
}

QIcon MenuBarWave::image() const {
    if (frame_) ensureFrames();
    tint();
    if (!frame_) return tintedStaticIcon_;
    return tintedIcons_.value(*frame_);
}

QImage MenuBarWave::picture(int scale) const {
    if (frame_) ensureFrames();
    tint();
    const Masks& pictures = frame_ ? tinted_.at(*frame_) : tintedStatic_;
    return scale == 2 ? pictures.scale2 : pictures.scale1;
}

}  // namespace tolvi
