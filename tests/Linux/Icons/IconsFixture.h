#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <optional>

#include "Brand/MarkPictures.h"
#include "Linux/Icons/FocusDockIcon.h"
#include "Linux/Icons/MenuBarWave.h"
#include "Shared/Design/ReduceMotion.h"
#include "tests/support/FakePortalSettings.h"
#include "tests/support/QtPrinters.h"

namespace tolvi::test {

// Reduce Motion for one test: the environment override (or none) and the
// desktop's own setting, told through desktop settings held in memory. Puts
// back what was there.
class ReduceMotionSetting {
public:
    explicit ReduceMotionSetting(std::optional<bool> environment) {
        const char* name = ReduceMotion::environmentVariable;
        if (qEnvironmentVariableIsSet(name)) before_ = qgetenv(name);
        if (environment)
            qputenv(name, *environment ? "1" : "0");
        else
            qunsetenv(name);
        ReduceMotion::setPortal(&desktop_);
    }
    ~ReduceMotionSetting() {
        const char* name = ReduceMotion::environmentVariable;
        if (before_)
            qputenv(name, *before_);
        else
            qunsetenv(name);
        ReduceMotion::setPortal(nullptr);
    }
    // The desktop's setting, as GNOME keeps it: animations off means less motion.
    void setDesktop(bool reduce) {
        desktop_.set(QStringLiteral("org.gnome.desktop.interface"),
                     QStringLiteral("enable-animations"), !reduce);
    }

private:
    FakePortalSettings desktop_;
    std::optional<QByteArray> before_;
};

// A clock the test moves; seconds.
struct ManualClock {
    double now = 1000;
    FocusDockIcon::Clock clock() {
        return [this] { return now; };
    }
};

// What is wrong with a tray picture, or nothing: it must be the picture size
// at `scale` with no device pixel ratio, and hold ink only where the mark
// drawn anew for the frame (the mark at rest for none, the static picture)
// has it, in `ink` at the mark's opacity.
inline QString trayPictureFault(const QImage& sent, std::optional<int> frame, int scale,
                                const QColor& ink) {
    const QSize size = MarkPictures::kMenuBarSize * scale;
    if (sent.size() != size) {
        return QStringLiteral("size %1x%2").arg(sent.width()).arg(sent.height());
    }
    if (sent.devicePixelRatio() != 1) {
        return QStringLiteral("device pixel ratio %1").arg(sent.devicePixelRatio());
    }
    // Drawn once per frame and scale: tests compare many pictures.
    static QHash<int, QImage> marks;
    const int key = frame.value_or(0) * 4 + scale;
    if (!marks.contains(key)) {
        marks.insert(key, MarkPictures::menuBar(MarkBeat::pose(frame.value_or(0) / 64.0),
                                                MarkPictures::kMenuBarSize, scale));
    }
    const QImage mark = marks.value(key);
    const QImage argb = sent.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int expected = qRound(qAlpha(mark.pixel(x, y)) * ink.alphaF());
            const QRgb p = argb.pixel(x, y);
            // The stored static picture may differ from the drawn one by 1.
            const bool outside = qAlpha(mark.pixel(x, y)) == 0;
            if ((outside && qAlpha(p) > 1) || std::abs(qAlpha(p) - expected) > 2) {
                return QStringLiteral("alpha %1 at (%2, %3) where the mark has %4")
                    .arg(qAlpha(p))
                    .arg(x)
                    .arg(y)
                    .arg(expected);
            }
            if (qAlpha(p) >= 128 && (std::abs(qRed(p) - ink.red()) > 2 ||
                                     std::abs(qGreen(p) - ink.green()) > 2 ||
                                     std::abs(qBlue(p) - ink.blue()) > 2)) {
                return QStringLiteral("colour %1 at (%2, %3)")
                    .arg(QColor::fromRgba(p).name(QColor::HexArgb))
                    .arg(x)
                    .arg(y);
            }
        }
    }
    return {};
}

// The two inks of the tray pictures.
inline QColor darkInk() {
    return QColor::fromRgbF(0, 0, 0, 0.85f);
}
inline QColor whiteInk() {
    return QColor(Qt::white);
}

// What the window icon would show for `t`: the icon with the glows of that pose.
inline QImage expectedPicture(double t) {
    const QImage icon = QImage(FocusDockIcon::iconPath())
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                            .scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage picture(64, 64, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    FocusDockIcon::paint(painter, QRectF(0, 0, 64, 64), icon, MarkBeat::pose(t));
    return picture;
}

// The left glow's centre on the 64 px picture at t = 0.5 (glowProgress 0.1).
inline QPoint leftGlowAtHalfBeat() {
    return FocusDockIcon::glows(QRectF(0, 0, 64, 64), 0.1).left.toPoint();
}

}  // namespace tolvi::test
