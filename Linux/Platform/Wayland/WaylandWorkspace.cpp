#include "Linux/Platform/Wayland/WaylandWorkspace.h"

#include <unistd.h>
#include <wayland-client.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTimer>

#include "Linux/Platform/Wayland/GnomeShellSource.h"
#include "Linux/Platform/Wayland/KWinScriptSource.h"
#include "Linux/Platform/Wayland/WlrToplevelSource.h"
#include "Linux/Platform/X11/SessionWatcher.h"

namespace tolvi {

Q_LOGGING_CATEGORY(lcWayland, "workspace.wayland")

namespace {

const QString kSuffix = QStringLiteral(".desktop");

QString withoutSuffix(QString id) {
    if (id.endsWith(kSuffix)) id.chop(kSuffix.size());
    return id;
}

// On X11 an application without a desktop entry goes by its window class.
// GTK makes that class of the program's name with its first letter
// upper-cased ("zenity" gives "Zenity"), as does a Qt program that names
// itself, while on Wayland the same program tells its name as it is: the same
// capital here keeps one name for it on both sessions, and leaves the names
// X11 histories hold as they are. (A Qt program that leaves its name to its
// executable keeps it in lower case on X11 too; nothing here tells the two
// apart.) An id with dots ("org.example.Notes") is a name as it stands.
QString asX11Class(QString name) {
    if (name.isEmpty() || name.contains(u'.') || !name.at(0).isLower()) return name;
    name[0] = name.at(0).toUpper();
    return name;
}

QString defaultOwnDesktopId() {
    return withoutSuffix(QGuiApplication::desktopFileName());
}

bool owned(const QDBusConnection& bus, const QString& name) {
    const QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    return names && names->isServiceRegistered(name).value();
}

}  // namespace

std::unique_ptr<FrontWindowSource> WaylandWorkspace::sourceForSession(const Options& options) {
    const QDBusConnection& session = options.session;
    // Only a session that names its compositor: libwayland's default socket
    // could belong to a compositor nested in an X11 session.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return nullptr;
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) return nullptr;
    if (auto wlr = WlrToplevelSource::create(display)) {
        qCInfo(lcWayland) << "front window from the foreign toplevel list";
        return wlr;
    }
    if (owned(session, KWinScriptSource::kwinService)) {
        qCInfo(lcWayland) << "front window from a KWin script";
        return std::make_unique<KWinScriptSource>(session, options.kwinScriptName);
    }
    if (owned(session, GnomeShellSource::shellService)) {
        qCInfo(lcWayland) << "front window from Tolvi's GNOME Shell extension";
        return std::make_unique<GnomeShellSource>(session);
    }
    qCInfo(lcWayland) << "this compositor does not tell which window is in front";
    return std::make_unique<SilentFrontWindowSource>();
}

std::unique_ptr<WaylandWorkspace> WaylandWorkspace::forSession() {
    return forSession(Options());
}

std::unique_ptr<WaylandWorkspace> WaylandWorkspace::forSession(Options options) {
    auto source = sourceForSession(options);
    if (!source) return nullptr;
    return std::make_unique<WaylandWorkspace>(std::move(source), std::move(options));
}

WaylandWorkspace::WaylandWorkspace(std::unique_ptr<FrontWindowSource> source, Options options,
                                   QObject* parent)
    : Workspace(parent),
      source_(std::move(source)),
      resolver_(options.applicationDirs, options.messagesLocale),
      ownDesktopId_(options.ownDesktopId ? *options.ownDesktopId : defaultOwnDesktopId()) {
    sessions_ = new SessionWatcher(options.system, options.session, this);
    connect(sessions_, &SessionWatcher::notified, this, &Workspace::notified);
    settle_ = new QTimer(this);
    settle_->setSingleShot(true);
    settle_->setInterval(kSettleMs);
    connect(settle_, &QTimer::timeout, this, [this] {
        settling_ = true;
        apply();
        settling_ = false;
    });
    coalesce_ = new QTimer(this);
    coalesce_->setSingleShot(true);
    connect(coalesce_, &QTimer::timeout, this, &WaylandWorkspace::apply);
    connect(source_.get(), &FrontWindowSource::frontChanged, this, &WaylandWorkspace::refresh);
    connect(source_.get(), &FrontWindowSource::reachChanged, this, [this] {
        emit reachChanged();
        // A source that stops seeing takes the window in front with it at once.
        settling_ = true;
        apply();
        settling_ = false;
    });
    // Titles are asked for when a reading will want them.
    source_->followTitles(false);
    apply();
}

WaylandWorkspace::~WaylandWorkspace() = default;

Workspace::Reach WaylandWorkspace::reach() const {
    return source_->reach();
}

std::optional<WaylandWorkspace::FrontTitle> WaylandWorkspace::frontTitle() const {
    const std::optional<FrontWindow> window = source_->front();
    if (!window || !front_) return std::nullopt;
    // The title goes with the application whose window it is, also while a
    // switch waits to be taken.
    const FrontApplication app = identify(*window);
    return FrontTitle{app.name, window->title};
}

void WaylandWorkspace::setFollowingTitles(bool follow) {
    source_->followTitles(follow);
}

void WaylandWorkspace::refresh() {
    if (coalesce_->isActive()) return;
    const qint64 since = sinceChange_.isValid() ? sinceChange_.elapsed() : kCoalesceMs;
    if (since < kCoalesceMs) {
        coalesce_->start(int(kCoalesceMs - since));
        return;
    }
    apply();
}

void WaylandWorkspace::apply() {
    coalesce_->stop();
    const std::optional<FrontWindow> window = source_->front();
    if (window) settle_->stop();
    std::optional<FrontApplication> front;
    if (window) front = identify(*window);
    // Compositors may pass through "no window" on the way from one window to
    // the next; only a lasting absence is a change.
    if (!front && front_ && !settling_) {
        if (!settle_->isActive()) settle_->start();
        return;
    }
    if (front != front_) {
        front_ = front;
        sinceChange_.start();
        emit notified(Event::didActivateApplication);
    }
}

FrontApplication WaylandWorkspace::identify(const FrontWindow& window) const {
    FrontWindow identity = window;
    identity.title.clear();
    if (named_ && *named_ == identity) return namedAs_;

    // An application id is what X11 windows carry as _GTK_APPLICATION_ID, and
    // for applications without an entry it stands in for WM_CLASS.
    WindowIdentity asX11;
    asX11.gtkApplicationId = withoutSuffix(window.appId);
    asX11.wmClass = window.wmClass.isEmpty() ? asX11.gtkApplicationId : window.wmClass;
    asX11.wmInstance = window.wmInstance.isEmpty() ? asX11.wmClass : window.wmInstance;
    asX11.pid = window.pid;
    const std::optional<DesktopEntry> entry = resolver_.resolve(asX11);

    FrontApplication app;
    app.name = DesktopEntryResolver::applicationName(entry, asX11);
    if ((!entry || entry->name.isEmpty()) && app.name == asX11.wmClass)
        app.name = asX11Class(app.name);
    const QString ownId = ownDesktopId_ + kSuffix;
    // Through XWayland (QT_QPA_PLATFORM=xcb) Tolvi's windows carry its X11
    // class, the application's name, and compositors may tell no process.
    const QString ownClass = QCoreApplication::applicationName();
    app.isSelf = (window.pid != 0 && window.pid == std::uint32_t(::getpid())) ||
                 (!ownDesktopId_.isEmpty() &&
                  ((entry && entry->id == ownId) || asX11.gtkApplicationId == ownDesktopId_)) ||
                 (!ownClass.isEmpty() && asX11.wmClass == ownClass);
    if (entry && !app.isSelf && !app.name.isEmpty() && !entry->icon.isEmpty() &&
        (icons_.contains(app.name) || icons_.size() < kMaxIcons)) {
        icons_.insert(app.name, entry->icon);
    }
    named_ = identity;
    namedAs_ = app;
    return app;
}

}  // namespace tolvi
