#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <optional>

#include "Linux/Icons/FocusDockIcon.h"
#include "Linux/Icons/MenuBarWave.h"
#include "Shared/Design/ReduceMotion.h"
#include "tests/support/FakePortalSettings.h"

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
