#include "Linux/Platform/PlatformServices.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>

#include "Core/DefaultsStore.h"
#include "Linux/Platform/Audio/AudioPlayerModule.h"
#include "Linux/Platform/Network/NetworkModule.h"
#include "Linux/Platform/Portal/DesktopPortalSettings.h"
#include "Linux/Platform/SingleInstance/SingleInstance.h"
#include "Linux/Platform/Tesseract/TextRecognizerModule.h"
#include "Linux/Platform/Wayland/WaylandAppIconSource.h"
#include "Linux/Platform/Wayland/WaylandScreenCapture.h"
#include "Linux/Platform/Wayland/WaylandScreenPermission.h"
#include "Linux/Platform/Wayland/WaylandWorkspace.h"
#include "Linux/Platform/X11/X11AppIconSource.h"
#include "Linux/Platform/X11/X11ScreenCapture.h"
#include "Linux/Platform/X11/X11ScreenPermission.h"
#include "Linux/Platform/X11/X11Workspace.h"
#include "Linux/Platform/Xdg/AutostartLoginItem.h"
#include "Linux/Platform/Xdg/DesktopNotificationSettings.h"
#include "Shared/Engine/ActivityRecorder.h"
#include "Shared/Engine/AppBundle.h"
#include "Shared/Engine/MprisNowPlaying.h"
#include "Shared/Engine/SystemCompletionNotifications.h"
#include "Shared/Engine/TolviModel.h"

namespace tolvi {

namespace {

// The workspace of a Wayland session, when this is one; decided once. On
// Wayland the desktop is watched through the compositor whatever platform the
// toolkit draws on, XWayland included.
WaylandWorkspace* waylandWorkspace() {
    static WaylandWorkspace* const workspace = WaylandWorkspace::forSession().release();
    return workspace;
}

X11Workspace& x11Workspace() {
    static X11Workspace workspace;
    return workspace;
}

}  // namespace

vorodudov::DefaultsStore& PlatformServices::store() {
    static auto* const store =
        new vorodudov::DefaultsStore(vorodudov::DefaultsStore::standardPath());
    return *store;
}

AppIconSource& PlatformServices::appIconSource() {
    if (WaylandWorkspace* wayland = waylandWorkspace()) {
        static WaylandAppIconSource source(*wayland);
        return source;
    }
    static X11AppIconSource source;
    return source;
}

LoginItem& PlatformServices::loginItem() {
    static AutostartLoginItem item(QCoreApplication::applicationFilePath());
    return item;
}

ScreenPermission& PlatformServices::screenPermission() {
    if (WaylandWorkspace* wayland = waylandWorkspace()) {
        static WaylandScreenPermission permission(*wayland);
        return permission;
    }
    static X11ScreenPermission permission;
    return permission;
}

std::function<void()> PlatformServices::notificationSettings() {
    if (!DesktopNotificationSettings::find()) return {};
    return [] { DesktopNotificationSettings::open(); };
}

PortalSettings& PlatformServices::portalSettings() {
    static auto* const portal = [] {
        auto* settings = new DesktopPortalSettings();
        // The first window paints with the stored or default appearance; the
        // portal's answers follow (it may first have to be started: 0.3 s).
        settings->readInBackground();
        return settings;
    }();
    return *portal;
}

vorodudov::Http& PlatformServices::network() {
    static NetworkModule network;
    return network;
}

SingleInstance& PlatformServices::singleInstance() {
    static auto* const instance = new SingleInstance(QDBusConnection::sessionBus());
    return *instance;
}

Workspace& PlatformServices::workspace() {
    if (WaylandWorkspace* wayland = waylandWorkspace()) return *wayland;
    return x11Workspace();
}

void PlatformServices::followActiveWindows(ActivityRecorder& recorder) {
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (gui == nullptr) {
        recorder.setForeground(false);
        return;
    }
    // On X11 the application is active while one of its windows has the focus.
    recorder.setForeground(QGuiApplication::applicationState() == Qt::ApplicationActive);
    QObject::connect(gui, &QGuiApplication::applicationStateChanged, &recorder,
                     [&recorder](Qt::ApplicationState state) {
                         recorder.setForeground(state == Qt::ApplicationActive);
                     });
}

TolviModel& TolviModel::shared() {
    static TolviModel* const model = [] {
        // The players come from a module loaded at the first sound.
        static AudioPlayerModule players;
        TolviModel::Services services;
        services.players = &players;
        static MprisNowPlaying nowPlaying;
        services.nowPlaying = &nowPlaying;
        auto notifications = std::make_shared<SystemCompletionNotifications>();
        services.notifications = notifications;
        services.clock = &vorodudov::SystemClock::shared();
        services.store = &PlatformServices::store();
        services.network = &PlatformServices::network();
        services.musicBaseAddress =
            AppBundle::info(QStringLiteral("VerizIroraZezeDIR")).value_or(QString());
        // The activity recorder's desktop; the recognizer's module is loaded
        // only while screen details are on, and only X11 gives it pictures.
        ScreenCapture* capture = nullptr;
        if (WaylandWorkspace* wayland = waylandWorkspace()) {
            static WaylandScreenCapture titles(*wayland);
            capture = &titles;
        } else {
            static X11ScreenCapture pictures(x11Workspace());
            capture = &pictures;
        }
        // Never destroyed: the module's own statics are gone by the time ours
        // are, also when the display's loss ends the process with `exit()`.
        // Stopped while the application still runs.
        static auto* const recognizer = new TextRecognizerModule();
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QObject::connect(app, &QCoreApplication::aboutToQuit, recognizer,
                             &TextRecognizerModule::stop);
        }
        services.workspace = &PlatformServices::workspace();
        services.capture = capture;
        services.recognizer = recognizer;
        auto* made = new TolviModel(services);
        // While a Tolvi window is in front, the chime marks a phase end and
        // a notification whose time comes stays unshown.
        PlatformServices::followActiveWindows(made->activityRecorder());
        notifications->setForeground([made] { return made->foreground(); });
        return made;
    }();
    return *model;
}

}  // namespace tolvi
