#include "Linux/Icons/FocusDockIcon.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QRadialGradient>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "Brand/PngFile.h"
#include "Linux/Icons/MenuBarWave.h"
#include "Shared/Design/ReduceMotion.h"
#include "Shared/Engine/AppBundle.h"

namespace tolvi {

namespace {

// Design units into the icon: the mark sits in the central 824 of 1024 units.
double toIcon(double design) {
    return 100 + 824.0 / 1024.0 * design;
}

FocusDockIcon::Clock steadyClock() {
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->nsecsElapsed() / 1e9; };
}

}  // namespace

QString FocusDockIcon::iconPath() {
    return AppBundle::root() +
           QStringLiteral("/assets/icons/hicolor/%1x%1/apps/app.tolvi.Tolvi.png").arg(kPictureSize);
}

FocusDockIcon& FocusDockIcon::shared() {
    static FocusDockIcon* icon = new FocusDockIcon(MenuBarWave::shared());
    return *icon;
}

FocusDockIcon::FocusDockIcon(MenuBarWave& wave, Clock clock, QObject* parent)
    : QObject(parent), wave_(wave), clock_(clock ? std::move(clock) : steadyClock()) {
    const QImage loaded = readPng(iconPath());
    if (!loaded.isNull()) {
        icon_ = loaded.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                    .scaled(kPictureSize, kPictureSize, Qt::IgnoreAspectRatio,
                            Qt::SmoothTransformation);
        plain_ = icon_;
    }
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &FocusDockIcon::display);
    // Reduce Motion switched: both animations stop or start at once.
    connect(&ReduceMotion::instance(), &ReduceMotion::changed, this, &FocusDockIcon::refresh);
}

void FocusDockIcon::setFocusing(bool focusing) {
    if (focusing == focusing_) return;
    focusing_ = focusing;
    refresh();
}

void FocusDockIcon::refresh() {
    timer_.stop();
    wave_.setActive(focusing_);
    if (focusing_ && hasIcon()) {
        started_ = clock_();
        moving_ = !ReduceMotion::enabled();
        display();
    } else {
        moving_ = false;
        watchWindows(false);
        restorePlain();
    }
}

bool FocusDockIcon::windowShown() {
    const auto windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(), [](const QWindow* window) {
        const Qt::WindowType type = window->type();
        const Qt::WindowFlags flags = window->flags();
        return window->isVisible() && (type == Qt::Window || type == Qt::Dialog) &&
               !(flags & (Qt::FramelessWindowHint | Qt::BypassWindowManagerHint));
    });
}

void FocusDockIcon::watchWindows(bool watch) {
    if (watch == watching_ || !qApp) return;
    watching_ = watch;
    if (watch)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool FocusDockIcon::eventFilter(QObject* watched, QEvent* event) {
    // Looked at once the show is done and the window counts as visible.
    if (event->type() == QEvent::Show && watched->isWindowType()) {
        QMetaObject::invokeMethod(this, &FocusDockIcon::windowMayHaveShown, Qt::QueuedConnection);
    }
    return false;
}

void FocusDockIcon::windowMayHaveShown() {
    if (!watching_ || !windowShown()) return;
    watchWindows(false);
    display();
}

FocusDockIcon::Glows FocusDockIcon::glows(const QRectF& bounds, double glowProgress) {
    const double s = bounds.width() / 1024.0;
    const double d = 300 * glowProgress + 40;
    const double y = bounds.top() + 662.87890625 * s;  // design y 699.5
    Glows g;
    g.left = QPointF(bounds.left() + toIcon(512 - 1.15 * d) * s, y);
    g.right = QPointF(bounds.left() + toIcon(512 + 1.15 * d) * s, y);
    g.radius = (70 - 30 * glowProgress) * 1.15 * 824.0 / 1024.0 * s;
    return g;
}

void FocusDockIcon::paint(QPainter& painter, const QRectF& bounds, const QImage& icon,
                          const MarkBeat::Pose& pose) {
    if (!icon.isNull()) painter.drawImage(bounds, icon);
    if (!(pose.glow > 0)) return;
    const Glows g = glows(bounds, pose.glowProgress);
    if (!(g.radius > 0)) return;
    QRadialGradient warm(QPointF(0, 0), g.radius);
    warm.setColorAt(0, QColor::fromRgbF(1.0f, 0.86f, 0.78f, 1.0f));
    warm.setColorAt(1, QColor::fromRgbF(1.0f, 0.6f, 0.42f, 0.0f));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    for (const QPointF& centre : {g.left, g.right}) {
        painter.save();
        painter.setOpacity(std::min(pose.glow, 1.0));
        painter.translate(centre);
        painter.scale(1, 0.35);
        painter.setPen(Qt::NoPen);
        painter.setBrush(warm);
        painter.drawEllipse(QPointF(0, 0), g.radius, g.radius);
        painter.restore();
    }
    painter.restore();
}

double FocusDockIcon::phase() const {
    if (!moving_) return kStillT;
    return std::fmod(clock_() - started_, kBeatSeconds) / kBeatSeconds;
}

QImage FocusDockIcon::draw() const {
    return drawAt(phase());
}

QImage FocusDockIcon::drawAt(double t) const {
    const MarkBeat::Pose pose = MarkBeat::pose(t);
    // No glow: the plain icon, drawn once already.
    if (!(pose.glow > 0)) return plain_;
    QImage picture(kPictureSize, kPictureSize, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    paint(painter, QRectF(picture.rect()), icon_, pose);
    return picture;
}

void FocusDockIcon::display() {
    if (!hasIcon() || !focusing_) return;
    if (!windowShown()) {
        // Nobody sees the icon: nothing is drawn until a window shows it.
        timer_.stop();
        watchWindows(true);
        return;
    }
    const double t = phase();
    send(drawAt(t));
    if (moving_) timer_.start(nextInterval(t));
}

int FocusDockIcon::nextInterval(double t) {
    // The glow shows from 0.46 of the beat to 0.86; outside it every picture
    // is the plain icon, so the timer sleeps until the glow comes back.
    constexpr double kGlowStart = 0.46;
    constexpr double kGlowEnd = 0.46 + 0.4;
    const double tick = kIntervalMs / 1000.0 / kBeatSeconds;
    if (t + tick >= kGlowStart && t < kGlowEnd) return kIntervalMs;
    double wait = kGlowStart - t;
    while (wait <= 0) wait += 1;
    wait = std::min(wait, 1.0);
    return std::max(kIntervalMs, int(wait * kBeatSeconds * 1000));
}

void FocusDockIcon::send(const QImage& picture) {
    // A frame without glow is the plain icon: the one the window had.
    if (picture == plain_) {
        restorePlain();
        return;
    }
    // Most of the beat repeats the last picture; only a change goes out.
    if (picture == lastSent_) return;
    if (!replaced_) {
        found_ = QGuiApplication::windowIcon();
        replaced_ = true;
    }
    lastSent_ = picture;
    QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(picture)));
    emit pictureSent(picture);
}

void FocusDockIcon::restorePlain() {
    if (!replaced_) return;
    replaced_ = false;
    lastSent_ = QImage();
    QGuiApplication::setWindowIcon(found_.isNull() ? QIcon(QPixmap::fromImage(plain_)) : found_);
    emit pictureSent(plain_);
}

}  // namespace tolvi
