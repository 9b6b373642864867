#include "Linux/Platform/X11/X11Workspace.h"

#include <unistd.h>

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdlib>

#include "Linux/Platform/X11/SessionWatcher.h"
#include "Linux/Platform/X11/X11Display.h"

namespace tolvi {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

QString defaultOwnDesktopId() {
    QString id = QGuiApplication::desktopFileName();
    if (id.endsWith(QLatin1String(".desktop"))) id.chop(8);
    return id;
}

}  // namespace

X11Workspace::X11Workspace(QObject* parent) : X11Workspace(Options(), parent) {}

X11Workspace::X11Workspace(Options options, QObject* parent)
    : Workspace(parent),
      display_(X11Display::open()),
      resolver_(options.applicationDirs, options.messagesLocale),
      ownDesktopId_(options.ownDesktopId ? *options.ownDesktopId : defaultOwnDesktopId()) {
    sessions_ = new SessionWatcher(options.system, options.session, this);
    connect(sessions_, &SessionWatcher::notified, this, &Workspace::notified);

    if (!display_) return;
    settle_ = new QTimer(this);
    settle_->setSingleShot(true);
    settle_->setInterval(kSettleMs);
    connect(settle_, &QTimer::timeout, this, [this] {
        settling_ = true;
        refresh();
        settling_ = false;
    });
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(display_->connection(), display_->root(), XCB_CW_EVENT_MASK,
                                 &mask);
    xcb_flush(display_->connection());
    notifier_ = new QSocketNotifier(display_->fileDescriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &X11Workspace::processPendingEvents);
    refresh();
}

X11Workspace::~X11Workspace() = default;

void X11Workspace::processPendingEvents() {
    if (!display_) return;
    for (;;) {
        bool changed = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(display_->connection())) {
            changed |= wantsRefresh(event);
            std::free(event);
        }
        if (display_->failed()) {
            // The X server went away: nothing can be observed any more.
            notifier_->setEnabled(false);
            active_.reset();
            activeOwner_.reset();
            if (front_) {
                front_.reset();
                emit notified(Event::didActivateApplication);
            }
            return;
        }
        if (!changed) return;
        // Its round trips may queue further events; read them in the next turn.
        refresh();
    }
}

bool X11Workspace::wantsRefresh(const xcb_generic_event_t* event) const {
    switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            return e->window == display_->root() &&
                   e->atom == display_->atom(X11Display::NET_ACTIVE_WINDOW);
        }
        case XCB_DESTROY_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
            return active_ && e->window == *active_;
        }
        case XCB_UNMAP_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
            return active_ && e->window == *active_;
        }
        default:
            // Errors (a window gone before it could be read) and other events.
            return false;
    }
}

void X11Workspace::refresh() {
    std::optional<xcb_window_t> active = display_->activeWindow();
    if (active) settle_->stop();
    if (active) {
        // The window manager may still name a window that is gone or hidden.
        std::unique_ptr<xcb_get_window_attributes_reply_t, FreeDeleter> attributes(
            xcb_get_window_attributes_reply(
                display_->connection(), xcb_get_window_attributes(display_->connection(), *active),
                nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) active.reset();
    }
    watch(active);

    std::optional<FrontApplication> front;
    activeOwner_.reset();
    if (active) {
        const WindowIdentity identity = identityOf(*active);
        activeOwner_ = Owner{identity.pid, identity.wmInstance, identity.wmClass};
        FrontApplication app;
        app.isSelf = identity.pid != 0 && identity.pid == std::uint32_t(::getpid());
        const auto entry = resolver_.resolve(identity);
        if (entry && !ownDesktopId_.isEmpty() &&
            entry->id == ownDesktopId_ + QLatin1String(".desktop")) {
            app.isSelf = true;
        }
        app.name = DesktopEntryResolver::applicationName(entry, identity);
        front = app;
    }
    // Window managers pass through "no window" on the way from one window to
    // the next; only a lasting absence is a change.
    if (!front && front_ && !settling_) {
        if (!settle_->isActive()) settle_->start();
        return;
    }
    if (front != front_) {
        front_ = front;
        emit notified(Event::didActivateApplication);
    }
}

void X11Workspace::watch(std::optional<xcb_window_t> window) {
    if (window == active_) return;
    xcb_connection_t* c = display_->connection();
    if (active_) {
        const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(c, *active_, XCB_CW_EVENT_MASK, &none);
    }
    if (window) {
        // Told when the front window goes away without the manager saying so.
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, *window, XCB_CW_EVENT_MASK, &mask);
    }
    xcb_flush(c);
    active_ = window;
}

WindowIdentity X11Workspace::identityOf(xcb_window_t window) const {
    return display_->identity(window);
}

std::optional<X11Workspace::Owner> X11Workspace::ownerOf(xcb_window_t window) const {
    if (!display_) return std::nullopt;
    const WindowIdentity identity = identityOf(window);
    return Owner{identity.pid, identity.wmInstance, identity.wmClass};
}

bool X11Workspace::sameApplication(const Owner& a, const Owner& b) {
    if (a.pid != 0 && b.pid != 0) return a.pid == b.pid;
    return !a.wmClass.isEmpty() && a.wmInstance == b.wmInstance && a.wmClass == b.wmClass;
}

}  // namespace tolvi
