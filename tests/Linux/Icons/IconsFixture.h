#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <optional>

#include "Linux/Icons/FocusDockIcon.h"
#include "Linux/Icons/MenuBarWave.h"
#include "Shared/Studio/Design/ReduceMotion.h"

namespace tolvi::test {

// Sets TOLVI_REDUCE_MOTION for one test and puts back what was there.
class ReduceMotionEnvironment {
public:
    explicit ReduceMotionEnvironment(std::optional<bool> value) {
        if (qEnvironmentVariableIsSet(kName)) before_ = qgetenv(kName);
        if (value)
            qputenv(kName, *value ? "1" : "0");
        else
            qunsetenv(kName);
    }
    ~ReduceMotionEnvironment() {
        if (before_)
            qputenv(kName, *before_);
        else
            qunsetenv(kName);
        ReduceMotion::setSystemValue(false);
    }

private:
    static constexpr const char* kName = "TOLVI_REDUCE_MOTION";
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
