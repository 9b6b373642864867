#pragma once

#include <xcb/xcb.h>

#include <QDBusConnection>
#include <memory>
#include <optional>

#include "Linux/Platform/WorkspaceOptions.h"
#include "Linux/Platform/X11/DesktopEntryResolver.h"
#include "Shared/Engine/Workspace.h"

class QSocketNotifier;
class QTimer;

namespace tolvi {

class SessionWatcher;
class X11Display;

// The workspace on X11: the front application follows _NET_ACTIVE_WINDOW,
// watched on a private connection (no polling); sleep, locks, screensavers and
// the user session come from D-Bus, and the X screen saver and the display's
// power (DPMS) from the same connection, where the server has them. Without an
// X server there is never a front application.
class X11Workspace : public Workspace {
    Q_OBJECT
public:
    using Options = WorkspaceOptions;

    explicit X11Workspace(QObject* parent = nullptr);
    X11Workspace(Options options, QObject* parent = nullptr);
    ~X11Workspace() override;

    std::optional<FrontApplication> frontApplication() const override;
    Reach reach() const override { return display_ ? Reach::everything : Reach::nothing; }

    // What the screen capture needs: the connection (none without X), the
    // active window and the identity of its application.
    X11Display* display() const { return display_.get(); }
    std::optional<xcb_window_t> activeWindow() const { return active_; }
    // Two windows belong to the same application when their processes are
    // the same, or, when either process is unknown, their WM_CLASS is.
    struct Owner {
        std::uint32_t pid = 0;
        QString wmInstance;
        QString wmClass;
        bool operator==(const Owner&) const = default;
    };
    // On any connection, from any thread.
    static Owner ownerOf(const X11Display& display, xcb_window_t window);
    static bool sameApplication(const Owner& a, const Owner& b);
    std::optional<Owner> activeOwner() const { return activeOwner_; }

    DesktopEntryResolver& resolver() { return resolver_; }
    SessionWatcher* sessionWatcher() const { return sessions_; }

    // Reads what the X server has sent. Runs when the connection has data;
    // call it after other round trips on the connection, which may have
    // queued events without waking the notifier.
    void processPendingEvents();

private:
    bool wantsRefresh(const xcb_generic_event_t* event);
    void refresh();
    void watch(std::optional<xcb_window_t> window);
    static WindowIdentity identityOf(const X11Display& display, xcb_window_t window);
    void watchScreenSaver();
    void readScreenSaver();
    void readDisplayPower();

    // How long "no window in front" must last before it counts.
    static constexpr int kSettleMs = 200;
    // The display's power sends no events: it is read this often while time
    // is being recorded (the front application is asked for) and while the
    // display is off.
    static constexpr int kDisplayPowerMs = 2000;

    std::unique_ptr<X11Display> display_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* settle_ = nullptr;
    bool settling_ = false;
    // The first event of the screen saver extension; 0 without it.
    std::uint8_t screenSaverEvent_ = 0;
    bool hasDisplayPower_ = false;
    bool displayOff_ = false;
    QTimer* displayPower_ = nullptr;
    mutable std::int64_t askedAtMs_ = 0;
    SessionWatcher* sessions_ = nullptr;
    DesktopEntryResolver resolver_;
    QString ownDesktopId_;
    std::optional<xcb_window_t> active_;
    std::optional<Owner> activeOwner_;
    std::optional<FrontApplication> front_;
};

}  // namespace tolvi
