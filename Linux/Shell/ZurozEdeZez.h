#pragma once

#include <QList>
#include <QObject>
#include <functional>
#include <memory>

#include "Linux/Platform/SingleInstance/SingleInstance.h"
#include "Linux/Shell/AppDelegate.h"
#include "Linux/Shell/MenuCommands.h"
#include "Linux/Shell/WindowRegistry.h"
#include "Shared/Studio/NoticeTimer.h"

namespace vorodudov {
class DefaultsStore;
}

namespace tolvi {

class AppUpdater;
class StudioView;
class TolviModel;

// The application: its delegate, the one model (read lazily), the updater
// (made at once), the stored "native.menuBarShown", and its windows ("studio",
// opened at every launch; "settings", on request) with the menu commands.
// It answers the requests of later launches handed over the bus: Activate
// brings the studio window up, Open does that and hands each address to the
// model, and the actions "start" and "pause" do that and start or pause.
class ZurozEdeZez : public QObject {
    Q_OBJECT
public:
    struct Services {
        AppDelegate::Services delegate;
        std::function<TolviModel&()> model;
        std::function<AppUpdater&()> updater;
        // The store the model keeps its settings in, for the views' own keys.
        vorodudov::DefaultsStore* store = nullptr;
        // The mini player: show it with the way back to the studio, and
        // whether it has a window yet.
        std::function<void(std::function<void()> openStudio)> showMiniPlayer;
        std::function<bool()> miniPlayerHasPanel;
        std::function<void()> quit;
        NoticeTimer::Clock noticeClock;
        // Before a window is brought up for a request, and after an already
        // shown one was (X11 startup notification and focus stealing).
        std::function<void(const QByteArray& startupId)> prepareActivation;
        std::function<void(const QByteArray& startupId)> completeStartup;
        // The tray item and its panel, made once the launch steps ran; it
        // follows "native.menuBarShown" itself. None in tests that need no tray.
        std::function<std::unique_ptr<QObject>(ZurozEdeZez& shell)> makeTray;
        // Hides the mini player's window when it has one.
        std::function<void()> closeMiniPlayer;
        // A desktop notification, for what no window of Tolvi can show.
        std::function<void(const QString& title, const QString& body)> notify;
    };

    // The services of this desktop (the shared model, the user's store, ...).
    static Services standard();

    explicit ZurozEdeZez(Services services, QObject* parent = nullptr);
    ~ZurozEdeZez() override;

    AppDelegate& delegate() { return *delegate_; }
    // The model, made by the first read.
    TolviModel& model();
    AppUpdater& updater() { return updater_; }
    bool menuBarShown() const { return menuBarShown_; }

    WindowRegistry& windows() { return windows_; }
    MenuCommands& commands();
    // The studio window's view while the window is open.
    StudioView* studio() const;

    static const QString studioId;
    static const QString settingsId;

    // What the tray panel's "Open Tolvi" does: the mini player's window
    // closes, the model is stored, the studio comes up.
    void openStudioFromTray();

    // In a task of its own once the event loop runs: the launch steps, the
    // studio window, then what this launch's own arguments ask.
    void launch(const LaunchRequest& own = {});
    bool launched() const { return launched_; }
    // A request handed over by a later launch; kept until the launch is done.
    void handle(const LaunchRequest& request);

    // "Open Mini Player": shows it, then closes the studio window (only once
    // the mini player has a window, so there is always one).
    void openMiniPlayer();
    // The computer woke: a notice past its time goes at once.
    void computerWoke();

signals:
    void menuBarShownChanged(bool shown);
    // The launch steps ran and the studio window is open.
    void launchFinished();

private:
    void bringUpStudio(const QByteArray& startupId);
    void act(const LaunchRequest& request);
    QWidget* makeStudio();
    QWidget* makeSettings();
    void followLanguage();
    // Gives back what only shown windows need (after the studio window closes).
    void releaseIdleMemory();
    // After the studio window closes: with no window and no tray item left,
    // the first time ever, says that Tolvi keeps running and how to come back.
    void tellIfRunningUnseen();

    Services services_;
    // In the order of the application description.
    std::unique_ptr<AppDelegate> delegate_;
    TolviModel* model_ = nullptr;
    AppUpdater& updater_;
    bool menuBarShown_ = true;

    WindowRegistry windows_;
    std::unique_ptr<MenuCommands> commands_;
    bool launched_ = false;
    QList<LaunchRequest> pending_;
    std::unique_ptr<QObject> tray_;
};

}  // namespace tolvi
