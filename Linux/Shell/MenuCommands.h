#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace tolvi {

class AppUpdater;
class StudioView;
class TolviModel;

// The application's menu commands: one set of application-wide actions,
// shown in the studio window's menu bar and added to every window, so their
// shortcuts work whichever window is in front. Titles and states follow the
// model's language, the session, the sound and the updater.
//
//   Tolvi:  Check for Updates… (only with an update controller), Settings… Ctrl+,,
//           Quit Tolvi Ctrl+Q
//   View:   Focus Ctrl+1, History Ctrl+2 (only while the studio window is active)
//   Focus:  Start Focus / Pause Focus Ctrl+Shift+S, Start Over Ctrl+Shift+R,
//           Play Sound / Pause Sound Ctrl+Shift+M, Next Track Ctrl+Right,
//           Choose a Sound Ctrl+L, Open Mini Player Ctrl+Alt+M
class MenuCommands : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openSettings;
        std::function<void()> quit;
        // Shows the mini player, then closes the studio window.
        std::function<void()> openMiniPlayer;
        // The studio window's view while that window is the active one, else none.
        std::function<StudioView*()> activeStudio;
    };

    MenuCommands(TolviModel& model, AppUpdater& updater, Actions actions,
                 QObject* parent = nullptr);

    // A menu bar holding the three menus, for the studio window.
    QMenuBar* makeMenuBar(QWidget* parent);
    // Adds every action to a top-level window.
    void attach(QWidget* window);

    // Every action, in menu order (the update item only with a controller).
    QList<QAction*> actions() const;

    QAction* checkForUpdates() const { return checkForUpdates_; }
    QAction* settings() const { return settings_; }
    QAction* quit() const { return quit_; }
    QAction* focusPage() const { return focusPage_; }
    QAction* historyPage() const { return historyPage_; }
    QAction* startPause() const { return startPause_; }
    QAction* startOver() const { return startOver_; }
    QAction* playPause() const { return playPause_; }
    QAction* nextTrack() const { return nextTrack_; }
    QAction* chooseSound() const { return chooseSound_; }
    QAction* openMiniPlayer() const { return openMiniPlayer_; }

    // Brings the page items into line with the window in front.
    void followActiveWindow();

private:
    QAction* make(const QKeySequence& shortcut, std::function<void()> run);
    void retitle();
    void followSession();
    void followSound();
    void followUpdater();

    TolviModel& model_;
    AppUpdater& updater_;
    Actions actions_;
    QAction* checkForUpdates_ = nullptr;
    QAction* settings_;
    QAction* quit_;
    QAction* focusPage_;
    QAction* historyPage_;
    QAction* startPause_;
    QAction* startOver_;
    QAction* playPause_;
    QAction* nextTrack_;
    QAction* chooseSound_;
    QAction* openMiniPlayer_;
    struct Menus {
        QPointer<QMenu> app;
        QPointer<QMenu> view;
        QPointer<QMenu> focus;
    };
    QList<Menus> menus_;
};

}  // namespace tolvi
