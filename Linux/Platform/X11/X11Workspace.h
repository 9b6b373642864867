#pragma once

#include <xcb/xcb.h>

#include <QDBusConnection>
#include <memory>
#include <optional>

#include "Linux/Platform/X11/DesktopEntryResolver.h"
#include "Shared/Engine/Workspace.h"

class QSocketNotifier;
class QTimer;

namespace tolvi {

class SessionWatcher;
class X11Display;

// The workspace on X11: the front application follows _NET_ACTIVE_WINDOW,
// watched on a private connection (no polling); sleep, screens and the user
// session come from D-Bus. Without an X server (a Wayland session) there is
// never a front application.
class X11Workspace : public Workspace {
    Q_OBJECT
public:
    struct Options {
        // Where logind and the screensaver are reached; tests pass their own bus.
        QDBusConnection system = QDBusConnection::systemBus();
        QDBusConnection session = QDBusConnection::sessionBus();
        // Application folders and messages locale for the resolver.
        std::optional<QStringList> applicationDirs;
        std::optional<QString> messagesLocale;
        // Tolvi's own desktop file id (without ".desktop"); default: the
        // application's desktop file name.
        std::optional<QString> ownDesktopId;
    };

    explicit X11Workspace(QObject* parent = nullptr);
    X11Workspace(Options options, QObject* parent = nullptr);
    ~X11Workspace() override;

    std::optional<FrontApplication> frontApplication() const override { return front_; }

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
    std::optional<Owner> ownerOf(xcb_window_t window) const;
    static bool sameApplication(const Owner& a, const Owner& b);
    std::optional<Owner> activeOwner() const { return activeOwner_; }

    DesktopEntryResolver& resolver() { return resolver_; }
    SessionWatcher* sessionWatcher() const { return sessions_; }

    // Reads what the X server has sent. Runs when the connection has data;
    // call it after other round trips on the connection, which may have
    // queued events without waking the notifier.
    void processPendingEvents();

private:
    bool wantsRefresh(const xcb_generic_event_t* event) const;
    void refresh();
    void watch(std::optional<xcb_window_t> window);
    WindowIdentity identityOf(xcb_window_t window) const;

    // How long "no window in front" must last before it counts.
    static constexpr int kSettleMs = 200;

    std::unique_ptr<X11Display> display_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* settle_ = nullptr;
    bool settling_ = false;
    SessionWatcher* sessions_ = nullptr;
    DesktopEntryResolver resolver_;
    QString ownDesktopId_;
    std::optional<xcb_window_t> active_;
    std::optional<Owner> activeOwner_;
    std::optional<FrontApplication> front_;
};

}  // namespace tolvi
