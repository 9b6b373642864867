// The tolvi executable: one Tolvi per desktop session, its windows and menus.
#include <malloc.h>

#include <QApplication>
#include <QIcon>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>

#include "Brand/PngFile.h"
#include "Linux/Icons/MenuBarWave.h"
#include "Linux/Platform/PlatformServices.h"
#include "Linux/Platform/SingleInstance/SingleInstance.h"
#include "Linux/Shell/QuitOnSignals.h"
#include "Linux/Shell/ZurozEdeZez.h"
#include "Linux/Updater/AppUpdater.h"
#include "Shared/Engine/AppBundle.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/Engine/Workspace.h"
#include "Shared/History/AppIcons.h"
#include "Shared/Design/AppStyle.h"
#include "Shared/Design/Appearance.h"
#include "Shared/Design/PortalSettings.h"
#include "Shared/Design/ReduceMotion.h"
#include "Core/AppLanguage.h"
#include "Core/LocaleText.h"

using namespace tolvi;

namespace {

// The application icon's pictures from the data folder, in the sizes a window
// manager asks for (the window icon carries every size it is given).
QList<QImage> applicationIconPictures() {
    QList<QImage> pictures;
    for (int size : {16, 24, 32, 48, 64, 128}) {
        const QImage picture = readPng(
            AppBundle::root() +
            QStringLiteral("/assets/icons/hicolor/%1x%1/apps/app.tolvi.Tolvi.png").arg(size));
        if (!picture.isNull()) pictures << picture;
    }
    return pictures;
}

QIcon iconOf(const QList<QImage>& pictures) {
    QIcon icon;
    for (const QImage& picture : pictures) icon.addPixmap(QPixmap::fromImage(picture));
    return icon;
}

// Work the first frame waits for that needs no main thread, begun on threads
// of its own at once: the font configuration (the first text laid out reads
// every configuration file and font cache), the window icon's pictures, and
// ICU's duration wording (the time's spoken name) where the locale needs ICU
// for it; each is kept process-wide by its library, so the main thread finds
// it ready.
struct WarmUp {
    std::future<void> fonts = std::async(std::launch::async, [] { FcInit(); });
    std::future<QList<QImage>> icon = std::async(std::launch::async, applicationIconPictures);
    std::future<void> wording;

    void startWording(const QLocale& locale) {
        // English and Korean durations come from Tolvi's own table, with no
        // ICU data to load; any other locale still has ICU build its formatter.
        if (vorodudov::ownDurationText(0, vorodudov::DurationUnits::seconds,
                                       vorodudov::UnitWidth::wide, locale))
            return;
        wording = std::async(std::launch::async, [locale] {
            for (auto width : {vorodudov::UnitWidth::wide, vorodudov::UnitWidth::abbreviated})
                vorodudov::durationText(0, vorodudov::DurationUnits::minutesAndSeconds, width,
                                        locale);
        });
    }
};

// Calls `then` once, as the first window is about to show (before it is
// mapped and painted).
class BeforeFirstShow : public QObject {
public:
    explicit BeforeFirstShow(std::function<void()> then) : then_(std::move(then)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            qApp->removeEventFilter(this);
            then_();
        }
        return false;
    }

private:
    std::function<void()> then_;
};

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // A fixed threshold, glibc's own default: freed memory at the top of a
    // thread's heap goes back to the system. Left dynamic, the threshold
    // grows with every large block freed, and the megabytes the store's
    // writer and the cover decoder once used stayed resident for good.
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
#endif
    // On a Wayland session Tolvi draws natively (crisp at fractional scales),
    // falling back to XWayland when the compositor does not answer; elsewhere
    // X11. QT_QPA_PLATFORM chooses otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Without a desktop the toolkit would abort with a page about platform
        // plugins: one line says what is wrong.
        if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("DISPLAY")) {
            std::fprintf(stderr, "tolvi: there is no desktop to show Tolvi on (neither DISPLAY nor "
                                 "WAYLAND_DISPLAY is set): start it from a desktop session.\n");
            return 1;
        }
        qputenv("QT_QPA_PLATFORM",
                qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? "xcb" : "wayland;xcb");
    }
    // Read before the toolkit takes it from the environment.
    const QByteArray startupId = qgetenv("DESKTOP_STARTUP_ID");

    QApplication::setDesktopFileName(QStringLiteral("app.tolvi.Tolvi"));
    QApplication app(argc, argv);
    // SIGTERM and SIGINT are taken from the start: a desktop that ends Tolvi
    // while it starts (its name taken, its KWin script loading) gets the same
    // clean quit as later. A signal handled before the event loop runs (by a
    // nested loop) is acted on once it does.
    bool running = false;
    bool quitOnStart = false;
    QuitOnSignals signals_([&running, &quitOnStart] {
        if (running)
            QCoreApplication::quit();
        else
            quitOnStart = true;
    });
    QApplication::setQuitOnLastWindowClosed(
        AppDelegate::applicationShouldTerminateAfterLastWindowClosed());

    // One Tolvi per session: a later launch hands its request over and ends.
    const LaunchRequest own = LaunchRequest::fromArguments(app.arguments().mid(1), startupId);
    SingleInstance& instance = PlatformServices::singleInstance();
    switch (instance.claim(own)) {
        case SingleInstance::Claim::handedOver:
            std::fflush(nullptr);
            std::_Exit(0);
        case SingleInstance::Claim::failed:
            std::fprintf(stderr, "tolvi: the running Tolvi did not answer.\n");
            std::fflush(nullptr);
            std::_Exit(1);
        case SingleInstance::Claim::first:
        case SingleInstance::Claim::alone:
            break;
    }
    WarmUp warmUp;

    QApplication::setStyle(new AppStyle);

    // The desktop's settings: the stored appearance and, for "system", the
    // colour scheme; Reduce Motion; the tray icon's ink follows the scheme.
    PortalSettings& portal = PlatformServices::portalSettings();
    Appearance::setStore(&PlatformServices::store());
    vorodudov::AppLanguage::bindDefaults(&PlatformServices::store());
    Appearance::setPortal(&portal);
    // The portal is read in the background; an answer that arrived while the
    // first window was built still goes into its first frame.
    BeforeFirstShow portalAnswers([&portal] { portal.takeArrivedAnswers(); });
    ReduceMotion::setPortal(&portal);
    const auto inkFollowsScheme = [] {
        MenuBarWave::shared().setPreferLight(Appearance::colorScheme() == Appearance::preferLight);
    };
    inkFollowsScheme();
    QObject::connect(&Appearance::instance(), &Appearance::colorSchemeChanged, &app,
                     inkFollowsScheme);
    AppIcons::shared().setSource(&PlatformServices::appIconSource());
    warmUp.startWording(vorodudov::AppLanguage::current().locale());

    AppUpdater::ShellActions shell;
    shell.persist = [] { TolviModel::shared().persist(); };
    shell.release = [&instance] { instance.release(); };
    shell.startDetached = [](const QString& program) { return QProcess::startDetached(program); };
    shell.quit = [] { QCoreApplication::quit(); };
    ZurozEdeZez* application = nullptr;
    shell.studioWindow = [&application]() -> QWidget* {
        return application ? application->windows().window(ZurozEdeZez::studioId) : nullptr;
    };
    AppUpdater::setShellActions(std::move(shell));

    QApplication::setWindowIcon(iconOf(warmUp.icon.get()));
    ZurozEdeZez description(ZurozEdeZez::standard());
    application = &description;
    QObject::connect(&instance, &SingleInstance::requested, &description, &ZurozEdeZez::handle);
    QObject::connect(&PlatformServices::workspace(), &Workspace::notified, &description,
                     [&description](Workspace::Event event) {
                         if (event == Workspace::Event::didWake) description.computerWoke();
                     });
    description.launch(own);

    running = true;
    if (quitOnStart) QTimer::singleShot(0, &app, &QCoreApplication::quit);
    const int rc = app.exec();
    // The store is written at every change. Leaving without the libraries'
    // teardown avoids the sound server's main loop, which aborts about one
    // exit in 300.
    std::fflush(nullptr);
    std::_Exit(rc);
}
