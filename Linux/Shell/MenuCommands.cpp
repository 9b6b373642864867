#include "Linux/Shell/MenuCommands.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

#include "Core/AppLanguage.h"
#include "Core/SoundGroup.h"
#include "Linux/Updater/AppUpdater.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/Design/Sheets.h"
#include "Shared/Studio/StudioPage.h"
#include "Shared/Studio/StudioView.h"

namespace tolvi {

using vorodudov::appText;

namespace {
QString text(const char* key) {
    return appText(QString::fromUtf8(key));
}
}  // namespace

MenuCommands::MenuCommands(TolviModel& model, AppUpdater& updater, Actions actions, QObject* parent)
    : QObject(parent), model_(model), updater_(updater), actions_(std::move(actions)) {
    // The controller is made with the updater and never changes afterwards.
    if (updater_.controller()) {
        checkForUpdates_ = make({}, [this] { updater_.checkForUpdates(); });
        // Placed after the application's information items in menus that have them.
        checkForUpdates_->setMenuRole(QAction::ApplicationSpecificRole);
    }
    settings_ = make(QKeySequence(Qt::CTRL | Qt::Key_Comma), [this] {
        if (actions_.openSettings) actions_.openSettings();
    });
    quit_ = make(QKeySequence(Qt::CTRL | Qt::Key_Q), [this] {
        if (actions_.quit) actions_.quit();
    });
    const auto showPage = [this](StudioPage page) {
        if (StudioView* studio = actions_.activeStudio ? actions_.activeStudio() : nullptr)
            studio->setPage(page);
    };
    focusPage_ =
        make(QKeySequence(Qt::CTRL | Qt::Key_1), [showPage] { showPage(StudioPage::focus); });
    historyPage_ =
        make(QKeySequence(Qt::CTRL | Qt::Key_2), [showPage] { showPage(StudioPage::history); });
    // The title follows `running` alone: an idle break reads "Start Focus" and
    // choosing it starts the break.
    startPause_ = make(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] {
        if (model_.session().running()) {
            model_.pause();
        } else {
            model_.start();
        }
    });
    startOver_ = make(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), [this] { model_.reset(); });
    playPause_ = make(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M), [this] {
        if (model_.playing() || model_.streamRequested()) {
            model_.pauseAudio();
        } else {
            model_.playAudio();
        }
    });
    nextTrack_ = make(QKeySequence(Qt::CTRL | Qt::Key_Right), [this] { model_.nextTrack(false); });
    chooseSound_ =
        make(QKeySequence(Qt::CTRL | Qt::Key_L), [this] { model_.setShowLibrary(true); });
    openMiniPlayer_ = make(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M), [this] {
        if (actions_.openMiniPlayer) actions_.openMiniPlayer();
    });

    retitle();
    followSession();
    followSound();
    followUpdater();
    followActiveWindow();
    connect(&model_, &TolviModel::languageChanged, this, &MenuCommands::retitle);
    connect(&model_, &TolviModel::runningChanged, this, &MenuCommands::followSession);
    connect(&model_, &TolviModel::soundSelectionChanged, this, &MenuCommands::followSound);
    connect(&model_, &TolviModel::playingChanged, this, &MenuCommands::followSound);
    connect(&model_, &TolviModel::streamRequestedChanged, this, &MenuCommands::followSound);
    connect(&updater_, &AppUpdater::canCheckChanged, this, &MenuCommands::followUpdater);
    connect(qApp, &QApplication::focusWindowChanged, this, &MenuCommands::followActiveWindow);
}

QAction* MenuCommands::make(const QKeySequence& shortcut, std::function<void()> run) {
    auto* action = new QAction(this);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::ApplicationShortcut);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    return action;
}

QList<QAction*> MenuCommands::actions() const {
    QList<QAction*> all;
    if (checkForUpdates_) all << checkForUpdates_;
    all << settings_ << quit_ << focusPage_ << historyPage_ << startPause_ << startOver_
        << playPause_ << nextTrack_ << chooseSound_ << openMiniPlayer_;
    return all;
}

QMenuBar* MenuCommands::makeMenuBar(QWidget* parent) {
    auto* bar = new QMenuBar(parent);
    Menus menus;
    menus.app = bar->addMenu(QString());
    if (checkForUpdates_) {
        menus.app->addAction(checkForUpdates_);
        menus.app->addSeparator();
    }
    menus.app->addAction(settings_);
    menus.app->addSeparator();
    menus.app->addAction(quit_);

    menus.view = bar->addMenu(QString());
    menus.view->addAction(focusPage_);
    menus.view->addAction(historyPage_);
    menus.view->addSeparator();

    menus.focus = bar->addMenu(QString());
    menus.focus->addAction(startPause_);
    menus.focus->addAction(startOver_);
    menus.focus->addSeparator();
    menus.focus->addAction(playPause_);
    menus.focus->addAction(nextTrack_);
    menus.focus->addSeparator();
    menus.focus->addAction(chooseSound_);
    menus.focus->addAction(openMiniPlayer_);

    menus_.removeIf([](const Menus& m) { return !m.app; });
    menus_ << menus;
    retitle();
    return bar;
}

void MenuCommands::attach(QWidget* window) {
    window->addActions(actions());
}

void MenuCommands::retitle() {
    const auto language = model_.language();
    for (const Menus& menus : std::as_const(menus_)) {
        if (menus.app) menus.app->setTitle(text("Tolvi"));
        if (menus.view) menus.view->setTitle(text("View"));
        if (menus.focus) menus.focus->setTitle(text("Focus"));
    }
    if (checkForUpdates_) checkForUpdates_->setText(text("Check for Updates…"));
    settings_->setText(text("Settings…"));
    quit_->setText(text("Quit Tolvi"));
    focusPage_->setText(StudioPages::title(StudioPage::focus, language));
    historyPage_->setText(StudioPages::title(StudioPage::history, language));
    startOver_->setText(text("Start Over"));
    nextTrack_->setText(text("Next Track"));
    chooseSound_->setText(text("Choose a Sound"));
    openMiniPlayer_->setText(text("Open Mini Player"));
    followSession();
    followSound();
}

void MenuCommands::followSession() {
    startPause_->setText(model_.session().running() ? text("Pause Focus") : text("Start Focus"));
}

void MenuCommands::followSound() {
    const bool audible = model_.playing() || model_.streamRequested();
    playPause_->setText(audible ? text("Pause Sound") : text("Play Sound"));
    const auto group = vorodudov::SoundGroup::fromRawValue(model_.session().loop);
    nextTrack_->setEnabled(group && *group != vorodudov::SoundGroup::none && !group->isASMR());
}

void MenuCommands::followUpdater() {
    if (checkForUpdates_) checkForUpdates_->setEnabled(updater_.canCheck());
}

void MenuCommands::followActiveWindow() {
    // A sheet belongs to its window: the window's commands reach it too
    // (a window-modal sheet blocks the window's own shortcuts).
    QWidget* active = Sheets::activeWindow();
    QWidget* owner = Sheets::owner(active);
    if (active && owner != active && owner->actions().contains(focusPage_)) {
        for (QAction* action : actions()) {
            if (!active->actions().contains(action)) active->addAction(action);
        }
    }
    const bool studioInFront = actions_.activeStudio && actions_.activeStudio();
    focusPage_->setEnabled(studioInFront);
    historyPage_->setEnabled(studioInFront);
}

}  // namespace tolvi
