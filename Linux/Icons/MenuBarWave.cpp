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
    timer_.setSingleShot(true);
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

double MenuBarWave::ink(const Masks& masks) {
    const QImage& mask = masks.scale1;
    double sum = 0;
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* line = mask.constScanLine(y);
        for (int x = 0; x < mask.width(); ++x) sum += line[x];
    }
    return sum / 255.0;
}

void MenuBarWave::setActive(bool active) {
    timer_.stop();
    running_ = active && !ReduceMotion::enabled();
    if (running_) {
        ensureFrames();
        setFrame(0);
        arm(0);
    } else {
        setFrame(std::nullopt);
    }
}

QList<int> MenuBarWave::shownFrames() const {
    ensureFrames();
    QList<int> frames;
    for (int frame = 0; frame < kFrameCount; frame += step_) {
        if (frame == 0 || step_ == 1 || visible_.value(frame)) frames << frame;
    }
    return frames;
}

int MenuBarWave::nextShown(int frame) const {
    ensureFrames();
    for (int next = frame / step_ * step_ + step_; next < kFrameCount; next += step_) {
        if (step_ == 1 || visible_.value(next)) return next;
    }
    return 0;
}

void MenuBarWave::arm(int frame) {
    const int next = nextShown(frame);
    const int frames = (next == 0 ? kFrameCount : next) - frame;
    timer_.start(kIntervalMs * std::max(frames, 1));
}

void MenuBarWave::advance() {
    const int next = nextShown(frame_.value_or(0));
    setFrame(next);
    if (running_) arm(next);
}

void MenuBarWave::setFrameStep(int step) {
    step = std::clamp(step, 1, kFrameCount);
    while (kFrameCount % step != 0) --step;
    if (step == step_) return;
    step_ = step;
    // A running beat goes on from the shown frame at or before the one on show.
    if (running_) {
        const QList<int> shown = shownFrames();
        int at = 0;
        for (const int frame : shown) {
            if (frame <= *frame_) at = frame;
        }
        setFrame(at);
        arm(at);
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
        const double rest = ink(masks_.constFirst());
        visible_.clear();
        for (const Masks& m : std::as_const(masks_)) visible_ << (ink(m) >= kVisibleInk * rest);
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
