#pragma once

#include <QObject>

namespace tolvi {

// Whether animations should stop: the desktop's setting, unless the
// environment says otherwise (TOLVI_REDUCE_MOTION=1 or 0).
class ReduceMotion : public QObject {
    Q_OBJECT
public:
    static ReduceMotion& instance();

    // The setting in force.
    static bool enabled();

    // The desktop's own setting, as read from it; tells `changed` when the
    // setting in force changes.
    static void setSystemValue(bool reduce);

signals:
    void changed(bool enabled);

private:
    ReduceMotion() = default;
    bool system_ = false;
};

}  // namespace tolvi
