#include "Linux/Shell/ZurozEdeZez.h"

#include <malloc.h>

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QPixmapCache>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "Core/AppLanguage.h"
#include "Core/Setting.h"
#include "Core/SettingKeys.h"
#include "Linux/Icons/FocusDockIcon.h"
#include "Linux/Icons/MenuBarWave.h"
#include "Linux/MiniPlayer/MiniPlayerPanel.h"
#include "Linux/Platform/PlatformServices.h"
#include "Linux/Platform/X11/XcbActivation.h"
#include "Linux/ScreenAccess/ScreenAccess.h"
#include "Linux/Shell/DesktopNotice.h"
#include "Linux/Shell/SettingsWindow.h"
#include "Linux/Shell/StudioWindow.h"
#include "Linux/Tray/StatusItem.h"
#include "Linux/Tray/TrayActions.h"
#include "Linux/Updater/AppUpdater.h"
#include "Linux/Updater/UpdateBanner.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/Design/Appearance.h"
#include "Shared/Design/Shadow.h"
#include "Shared/Design/Sheets.h"
#include "Shared/Design/Symbols.h"
#include "Shared/Sound/CoverCache.h"

namespace tolvi {

const QString ZurozEdeZez::studioId = QStringLiteral("studio");
const QString ZurozEdeZez::settingsId = QStringLiteral("settings");

ZurozEdeZez::Services ZurozEdeZez::standard() {
    Services s;
    s.model = []() -> TolviModel& { return TolviModel::shared(); };
    s.updater = []() -> AppUpdater& { return AppUpdater::shared(); };
    s.store = &PlatformServices::store();
    s.delegate.applyAppearance = [] { Appearance::apply(); };
    s.delegate.model = s.model;
    s.delegate.dockFocusing = [] { return FocusDockIcon::shared().focusing(); };
    s.delegate.setDockFocusing = [](bool focusing) {
        FocusDockIcon::shared().setFocusing(focusing);
    };
    s.delegate.resumeScreenAccess = [](TolviModel& model) {
        ScreenAccess::resumeAfterRelaunch(model, PlatformServices::store(),
                                          PlatformServices::screenPermission());
    };
    s.delegate.touchUpdater = [] { AppUpdater::shared(); };
    s.showMiniPlayer = [](std::function<void()> openStudio) {
        MiniPlayerPanel::shared().show(std::move(openStudio));
    };
    s.miniPlayerHasPanel = [] { return MiniPlayerPanel::shared().panel() != nullptr; };
    s.closeMiniPlayer = [] {
        if (QWidget* panel = MiniPlayerPanel::shared().panel()) panel->hide();
    };
    s.quit = [] { QCoreApplication::quit(); };
    s.makeTray = [](ZurozEdeZez& shell) -> std::unique_ptr<QObject> {
        TrayActions actions;
        actions.openStudio = [&shell] { shell.openStudioFromTray(); };
        actions.closeMiniPlayer = shell.services_.closeMiniPlayer;
        actions.openMiniPlayer = [&shell] { shell.openMiniPlayer(); };
        actions.openSettings = [&shell] { shell.windows().open(settingsId); };
        actions.quit = [] { QCoreApplication::quit(); };
        actions.persist = [&shell] { shell.model().persist(); };
        return std::make_unique<StatusItem>(shell.model(), PlatformServices::store(),
                                            std::move(actions), MenuBarWave::shared());
    };
    s.notify = [](const QString& title, const QString& body) { postDesktopNotice(title, body); };
    s.prepareActivation = &XcbActivation::prepare;
    s.completeStartup = &XcbActivation::completeStartup;
    return s;
}

ZurozEdeZez::ZurozEdeZez(Services services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      delegate_(std::make_unique<AppDelegate>(services_.delegate)),
      updater_(services_.updater()) {
    if (services_.store) {
        const vorodudov::Setting<bool> shown(*services_.store, vorodudov::keys::menuBarShown);
        menuBarShown_ = shown.value();
        // Followed through the store, so a change shows or hides the tray item at once.
        shown.onChange(this, [this, shown] {
            const bool value = shown.value();
            if (value == menuBarShown_) return;
            menuBarShown_ = value;
            emit menuBarShownChanged(value);
        });
    }
    windows_.declare(studioId, [this] { return makeStudio(); });
    windows_.declare(settingsId, [this] { return makeSettings(); });
}

ZurozEdeZez::~ZurozEdeZez() = default;

TolviModel& ZurozEdeZez::model() {
    if (!model_) {
        model_ = &services_.model();
        connect(model_, &TolviModel::languageChanged, this, &ZurozEdeZez::followLanguage);
        // After every change of the session, as at launch: the window icon
        // animates while a focus phase runs.
        if (services_.delegate.setDockFocusing) {
            connect(model_, &TolviModel::focusingChanged, this,
                    [this] { services_.delegate.setDockFocusing(model_->focusing()); });
        }
    }
    return *model_;
}

MenuCommands& ZurozEdeZez::commands() {
    if (!commands_) {
        MenuCommands::Actions actions;
        actions.openSettings = [this] { windows_.open(settingsId); };
        actions.quit = [this] {
            if (services_.quit) services_.quit();
        };
        actions.openMiniPlayer = [this] { openMiniPlayer(); };
        actions.activeStudio = [this]() -> StudioView* {
            auto* window = qobject_cast<StudioWindow*>(windows_.window(studioId));
            return window && Sheets::inFront(window) ? window->view() : nullptr;
        };
        commands_ = std::make_unique<MenuCommands>(model(), updater_, std::move(actions));
    }
    return *commands_;
}

StudioView* ZurozEdeZez::studio() const {
    auto* window = qobject_cast<StudioWindow*>(windows_.window(studioId));
    return window ? window->view() : nullptr;
}

QWidget* ZurozEdeZez::makeStudio() {
    StudioView::Services view;
    view.store = services_.store;
    view.openMiniPlayer = [this] { openMiniPlayer(); };
    view.openSettings = [this] { windows_.open(settingsId); };
    view.noticeClock = services_.noticeClock;
    auto* window = new StudioWindow(model(), std::move(view), commands());
    auto* banner = new UpdateBanner(model(), updater_, window->view());
    banner->setArea(window->view()->contentArea());
    connect(window->view(), &StudioView::contentAreaChanged, banner, &UpdateBanner::setArea);
    window->view()->setBottomOverlay(banner);
    connect(window, &QObject::destroyed, this, [this] {
        QTimer::singleShot(0, this, [this] {
            releaseIdleMemory();
            tellIfRunningUnseen();
        });
    });
    window->setLocale(model().language().locale());
    return window;
}

QWidget* ZurozEdeZez::makeSettings() {
    auto* window = new SettingsWindow(model(), *services_.store, commands());
    window->setLocale(model().language().locale());
    return window;
}

// A closed studio window gives its memory back to the system, not only to
// the allocator. With no window shown, the decoded covers and their blurs go
// too, and so do the pictures drawn for the pages seen and the fonts' open
// faces (a Korean face keeps megabytes of its file mapped): only windows draw
// them, and one that shows again reads and draws them anew (a read still
// under way then keeps nothing either).
void ZurozEdeZez::releaseIdleMemory() {
    const QList<QWindow*> windows = QGuiApplication::topLevelWindows();
    if (std::none_of(windows.cbegin(), windows.cend(),
                     [](const QWindow* window) { return window->isVisible(); })) {
        CoverCache::clear();
        Shadow::clearCache();
        Symbols::clearCache();
        // The style's cached bevels and scroll bars of the pages seen.
        QPixmapCache::clear();
        // Qt's font cache, with the engines and faces only it still holds;
        // fonts in use find new ones as they next draw.
        QFont::cleanup();
    }
    malloc_trim(0);
}

void ZurozEdeZez::tellIfRunningUnseen() {
    if (!services_.store || !services_.notify || QCoreApplication::closingDown()) return;
    vorodudov::Setting<bool> told(*services_.store, vorodudov::keys::runningUnseenTold);
    if (told.value()) return;
    // The tray item, where there is one, is the way back; so is any window.
    if (tray_ && tray_->property("inTray").toBool()) return;
    const QList<QWindow*> windows = QGuiApplication::topLevelWindows();
    if (std::any_of(windows.cbegin(), windows.cend(),
                    [](const QWindow* window) { return window->isVisible(); })) {
        return;
    }
    told.set(true);
    services_.notify(vorodudov::appText(QStringLiteral("Tolvi is still running")),
                     vorodudov::appText(QStringLiteral(
                         "Open Tolvi again from your applications to bring its window back.")));
}

void ZurozEdeZez::followLanguage() {
    const QLocale locale = model_->language().locale();
    for (QWidget* window : windows_.openWindows()) window->setLocale(locale);
}

void ZurozEdeZez::launch(const LaunchRequest& own) {
    QTimer::singleShot(0, this, [this, own] {
        delegate_->applicationDidFinishLaunching();
        if (services_.makeTray) tray_ = services_.makeTray(*this);
        windows_.open(studioId);
        launched_ = true;
        // This launch's own startup notification ends when the window first shows.
        act(own);
        const QList<LaunchRequest> waiting = std::exchange(pending_, {});
        for (const LaunchRequest& request : waiting) handle(request);
        emit launchFinished();
    });
}

void ZurozEdeZez::handle(const LaunchRequest& request) {
    if (!launched_) {
        pending_.append(request);
        return;
    }
    bringUpStudio(request.startupId);
    act(request);
}

void ZurozEdeZez::bringUpStudio(const QByteArray& startupId) {
    const QWidget* before = windows_.window(studioId);
    const bool shown = before && before->isVisible();
    if (services_.prepareActivation) services_.prepareActivation(startupId);
    windows_.open(studioId);
    // The toolkit ends a launcher's startup feedback when it shows a window;
    // a window that was up already is not shown again, so it is ended here.
    if (shown && !startupId.isEmpty() && services_.completeStartup)
        services_.completeStartup(startupId);
}

void ZurozEdeZez::act(const LaunchRequest& request) {
    switch (request.kind) {
        case LaunchRequest::Kind::open:
            for (const QString& address : request.addresses) model().handleURL(address);
            break;
        case LaunchRequest::Kind::action:
            if (request.action == QLatin1String("start")) {
                model().start();
            } else if (request.action == QLatin1String("pause")) {
                model().pause();
            }
            break;
        case LaunchRequest::Kind::activate:
            break;
    }
}

void ZurozEdeZez::openStudioFromTray() {
    if (services_.closeMiniPlayer) services_.closeMiniPlayer();
    model().persist();
    windows_.open(studioId);
}

void ZurozEdeZez::openMiniPlayer() {
    if (services_.showMiniPlayer) services_.showMiniPlayer([this] { windows_.open(studioId); });
    // Without a mini player window the studio stays: the user keeps a window.
    if (services_.miniPlayerHasPanel && services_.miniPlayerHasPanel()) windows_.dismiss(studioId);
}

void ZurozEdeZez::computerWoke() {
    if (StudioView* view = studio()) view->checkNoticeTime();
}

}  // namespace tolvi
