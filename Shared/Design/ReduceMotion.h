#pragma once

#include <QObject>

namespace tolvi {

class PortalSettings;

// Whether the user asked for less motion: GNOME's "enable-animations" off or
// KDE's animation speed at 0, as the settings portal tells; the environment
// variable TOLVI_REDUCE_MOTION=1 or =0 decides instead when it is set. With
// it on, the window and tray icons stand still and every spring and pulse
// ends at once.
class ReduceMotion : public QObject {
    Q_OBJECT
public:
    static ReduceMotion& instance();

    // The desktop settings to follow; none: animations on.
    static void setPortal(PortalSettings* portal);

    static bool enabled();

    // The environment variable that overrides the desktop.
    static const char* const environmentVariable;

signals:
    void changed(bool enabled);

private:
    ReduceMotion() = default;
    void follow(PortalSettings* portal);
    void update();

    PortalSettings* portal_ = nullptr;
    QMetaObject::Connection portalConnection_;
    QMetaObject::Connection portalGone_;
    bool gnomeAnimationsOff_ = false;
    bool kdeAnimationsOff_ = false;
    bool enabled_ = false;
    bool initialized_ = false;
};

}  // namespace tolvi
