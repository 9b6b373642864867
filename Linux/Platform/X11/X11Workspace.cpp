#include "Linux/Platform/X11/X11Workspace.h"

#include <unistd.h>
#include <xcb/dpms.h>
#include <xcb/screensaver.h>

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <cstdlib>

#include "Linux/Platform/X11/SessionWatcher.h"
#include "Linux/Platform/X11/X11Display.h"

namespace tolvi {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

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
    watchScreenSaver();
    refresh();
}

X11Workspace::~X11Workspace() = default;

std::optional<FrontApplication> X11Workspace::frontApplication() const {
    // Time is being recorded: follow the display's power meanwhile.
    if (hasDisplayPower_) {
        askedAtMs_ = steadyMs();
        if (!displayPower_->isActive()) displayPower_->start();
    }
    return front_;
}

void X11Workspace::watchScreenSaver() {
    xcb_connection_t* c = display_->connection();
    const xcb_query_extension_reply_t* saver = xcb_get_extension_data(c, &xcb_screensaver_id);
    if (saver != nullptr && saver->present) {
        screenSaverEvent_ = saver->first_event;
        xcb_screensaver_select_input(
            c, display_->root(),
            XCB_SCREENSAVER_EVENT_NOTIFY_MASK | XCB_SCREENSAVER_EVENT_CYCLE_MASK);
    }
    const xcb_query_extension_reply_t* dpms = xcb_get_extension_data(c, &xcb_dpms_id);
    if (dpms != nullptr && dpms->present) {
        std::unique_ptr<xcb_dpms_capable_reply_t, FreeDeleter> capable(
            xcb_dpms_capable_reply(c, xcb_dpms_capable(c), nullptr));
        hasDisplayPower_ = capable && capable->capable;
    }
    if (hasDisplayPower_) {
        displayPower_ = new QTimer(this);
        displayPower_->setInterval(kDisplayPowerMs);
        connect(displayPower_, &QTimer::timeout, this, [this] {
            readDisplayPower();
            processPendingEvents();
            if (!displayOff_ && steadyMs() - askedAtMs_ > 2 * kDisplayPowerMs) {
                displayPower_->stop();
            }
        });
    }
    xcb_flush(c);
    // Told in a later turn, when the recorder listens.
    QMetaObject::invokeMethod(
        this,
        [this] {
            readScreenSaver();
            readDisplayPower();
            processPendingEvents();
        },
        Qt::QueuedConnection);
}

void X11Workspace::readScreenSaver() {
    if (screenSaverEvent_ == 0 || display_->failed()) return;
    xcb_connection_t* c = display_->connection();
    std::unique_ptr<xcb_screensaver_query_info_reply_t, FreeDeleter> info(
        xcb_screensaver_query_info_reply(c, xcb_screensaver_query_info(c, display_->root()),
                                         nullptr));
    if (info)
        sessions_->report(SessionWatcher::Source::xScreenSaver,
                          info->state == XCB_SCREENSAVER_STATE_ON);
}

void X11Workspace::readDisplayPower() {
    if (!hasDisplayPower_ || display_->failed()) return;
    xcb_connection_t* c = display_->connection();
    std::unique_ptr<xcb_dpms_info_reply_t, FreeDeleter> info(
        xcb_dpms_info_reply(c, xcb_dpms_info(c), nullptr));
    if (!info) return;
    displayOff_ = info->state && info->power_level != XCB_DPMS_DPMS_MODE_ON;
    sessions_->report(SessionWatcher::Source::displayOff, displayOff_);
    if (displayOff_ && !displayPower_->isActive()) displayPower_->start();
}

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

bool X11Workspace::wantsRefresh(const xcb_generic_event_t* event) {
    const std::uint8_t kind = event->response_type & 0x7f;
    if (screenSaverEvent_ != 0 && kind == screenSaverEvent_ + XCB_SCREENSAVER_NOTIFY) {
        const auto* e = reinterpret_cast<const xcb_screensaver_notify_event_t*>(event);
        sessions_->report(
            SessionWatcher::Source::xScreenSaver,
            e->state == XCB_SCREENSAVER_STATE_ON || e->state == XCB_SCREENSAVER_STATE_CYCLE);
        // The display's power often goes with it.
        readDisplayPower();
        return false;
    }
    switch (kind) {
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
        const WindowIdentity identity = identityOf(*display_, *active);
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

WindowIdentity X11Workspace::identityOf(const X11Display& display, xcb_window_t window) {
    return display.identity(window);
}

X11Workspace::Owner X11Workspace::ownerOf(const X11Display& display, xcb_window_t window) {
    const WindowIdentity identity = identityOf(display, window);
    return Owner{identity.pid, identity.wmInstance, identity.wmClass};
}

bool X11Workspace::sameApplication(const Owner& a, const Owner& b) {
    if (a.pid != 0 && b.pid != 0) return a.pid == b.pid;
    return !a.wmClass.isEmpty() && a.wmInstance == b.wmInstance && a.wmClass == b.wmClass;
}

}  // namespace tolvi
