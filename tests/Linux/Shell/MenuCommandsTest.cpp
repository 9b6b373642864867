// The menu commands on fakes, offscreen: titles and states from the session
// and the sound, the shortcuts from every window, the page items, Korean, and
// the update item.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>

#include "Core/AppLanguage.h"
#include "Linux/Shell/MenuCommands.h"
#include "Shared/Studio/StudioView.h"
#include "tests/Linux/Shell/ShellFixture.h"

using namespace tolvi;
using tolvi::test::FakeStreamPlayer;
using tolvi::test::ShellFixture;
using vorodudov::FocusPhase;

namespace {

class MenuCommandsTest : public ShellFixture {
protected:
    MenuCommands& commands() { return app->commands(); }

    QStringList menuTitles() {
        QStringList titles;
        for (QAction* menu : studioWindow()->menuBar()->actions()) titles << menu->text();
        return titles;
    }
    QMenu* menu(int index) { return studioWindow()->menuBar()->actions().value(index)->menu(); }
    static QStringList itemTitles(QMenu* menu) {
        QStringList titles;
        for (QAction* action : menu->actions())
            titles << (action->isSeparator() ? QStringLiteral("—") : action->text());
        return titles;
    }
};

TEST_F(MenuCommandsTest, TitlesAndStatesFollowTheSessionAndTheSound) {
    struct Row {
        const char* name;
        QString loop;
        std::optional<QString> track;
        std::function<void(TolviModel&)> setUp;
        QString startPause;
        QString playPause;
        bool nextTrack;
    };
    const auto none = [](TolviModel&) {};
    const Row rows[] = {
        {"idle, sound off", "none", std::nullopt, none, "Start Focus", "Play Sound", false},
        {"running focus", "jazz", "jazz_1", [](TolviModel& m) { m.start(); }, "Pause Focus",
         "Pause Sound", true},
        {"idle break", "jazz", "jazz_1", [](TolviModel& m) { m.configure(FocusPhase::rest); },
         "Start Focus", "Play Sound", true},
        {"local track playing", "jazz", "jazz_2", [](TolviModel& m) { m.playAudio(); },
         "Start Focus", "Pause Sound", true},
        {"stream asked, still buffering", "lofi", "lofi_2", [](TolviModel& m) { m.playAudio(); },
         "Start Focus", "Pause Sound", true},
        {"ambient group", "waves", "waves_1", none, "Start Focus", "Play Sound", false},
        {"unknown group", "nosuch", "odd_1", none, "Start Focus", "Play Sound", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        app.reset();
        model.reset();
        initial = vorodudov::FocusSession();
        initial.loop = row.loop;
        initial.trackID = row.track;
        launch();
        row.setUp(*model);
        settle();
        EXPECT_EQ(commands().startPause()->text(), row.startPause);
        EXPECT_EQ(commands().playPause()->text(), row.playPause);
        EXPECT_EQ(commands().nextTrack()->isEnabled(), row.nextTrack);
        for (QAction* always :
             {commands().startPause(), commands().startOver(), commands().playPause(),
              commands().chooseSound(), commands().openMiniPlayer(), commands().settings(),
              commands().quit()})
            EXPECT_TRUE(always->isEnabled()) << always->text().toStdString();
    }

    // The sound item pauses a stream that is only asked for; the idle break's
    // "Start Focus" starts the break.
    app.reset();
    model.reset();
    initial.loop = "lofi";
    initial.trackID = "lofi_2";
    launch();
    model->playAudio();
    settle();
    ASSERT_TRUE(model->streamRequested());
    ASSERT_FALSE(model->playing());
    commands().playPause()->trigger();
    EXPECT_FALSE(model->streamRequested());
    model->configure(FocusPhase::rest);
    commands().startPause()->trigger();
    EXPECT_TRUE(model->session().running());
    EXPECT_EQ(model->session().phase, FocusPhase::rest);
    EXPECT_EQ(commands().startPause()->text(), "Pause Focus");
}

TEST_F(MenuCommandsTest, NextTrackAndStartOverDoWhatTheySay) {
    initial.loop = "jazz";
    initial.trackID = "jazz_1";
    launch();
    // Next Track while the sound is paused: the next track is chosen, and
    // nothing starts to play.
    ASSERT_FALSE(model->playing());
    commands().nextTrack()->trigger();
    settle();
    EXPECT_EQ(model->session().trackID, std::optional<QString>("jazz_2"));
    EXPECT_FALSE(model->playing());
    EXPECT_FALSE(model->streamRequested());
    EXPECT_TRUE(players.localRequests.isEmpty());
    // While it plays, the next track plays on.
    model->playAudio();
    settle();
    commands().nextTrack()->trigger();
    settle();
    EXPECT_EQ(model->session().trackID, std::optional<QString>("jazz_3"));
    EXPECT_TRUE(model->playing());

    // Start Over on a phase that has run a while: untouched again, a new run.
    model->start();
    clock.advance(90);
    model->tick();
    const QString id = model->session().id;
    commands().startOver()->trigger();
    EXPECT_FALSE(model->session().running());
    EXPECT_EQ(model->session().left(clock.now()), model->session().duration);
    EXPECT_NE(model->session().id, id);
    EXPECT_EQ(commands().startPause()->text(), "Start Focus");
}

TEST_F(MenuCommandsTest, TheMenusInOrder) {
    launch();
    EXPECT_EQ(menuTitles(), (QStringList{"Tolvi", "View", "Focus"}));
    EXPECT_EQ(itemTitles(menu(0)), (QStringList{"Settings…", "—", "Quit Tolvi"}));
    EXPECT_EQ(itemTitles(menu(1)), (QStringList{"Focus", "History", "—"}));
    EXPECT_EQ(itemTitles(menu(2)),
              (QStringList{"Start Focus", "Start Over", "—", "Play Sound", "Next Track", "—",
                           "Choose a Sound", "Open Mini Player"}));
    const QList<std::pair<QAction*, QString>> shortcuts = {
        {commands().settings(), "Ctrl+,"},         {commands().quit(), "Ctrl+Q"},
        {commands().focusPage(), "Ctrl+1"},        {commands().historyPage(), "Ctrl+2"},
        {commands().startPause(), "Ctrl+Shift+S"}, {commands().startOver(), "Ctrl+Shift+R"},
        {commands().playPause(), "Ctrl+Shift+M"},  {commands().nextTrack(), "Ctrl+Right"},
        {commands().chooseSound(), "Ctrl+L"},      {commands().openMiniPlayer(), "Ctrl+Alt+M"},
    };
    for (const auto& [action, keys] : shortcuts) {
        EXPECT_EQ(action->shortcut().toString(QKeySequence::PortableText), keys);
        EXPECT_EQ(action->shortcutContext(), Qt::ApplicationShortcut);
    }
}

TEST_F(MenuCommandsTest, ShortcutsWorkFromTheStudioAndFromTheSettingsWindow) {
    launch();
    initial.loop = "jazz";
    StudioWindow* studio = studioWindow();
    ASSERT_TRUE(bringToFront(studio));
    QTest::keyClick(studio, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(model->session().running());

    commands().settings()->trigger();
    QWidget* settings = app->windows().window(ZurozEdeZez::settingsId);
    ASSERT_TRUE(bringToFront(settings));
    QTest::keyClick(settings, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(model->session().running());
    QTest::keyClick(settings, Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(model->showLibrary());
    model->setShowLibrary(false);
    QTest::keyClick(settings, Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(miniPlayerShows, 1);

    // The page items only while the studio window is in front.
    QTest::keyClick(settings, Qt::Key_2, Qt::ControlModifier);
    EXPECT_FALSE(commands().historyPage()->isEnabled());
    EXPECT_EQ(studio->view()->page(), StudioPage::focus);
    ASSERT_TRUE(bringToFront(studio));
    EXPECT_TRUE(commands().historyPage()->isEnabled());
    QTest::keyClick(studio, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(studio->view()->page(), StudioPage::history);
    QTest::keyClick(studio, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(studio->view()->page(), StudioPage::focus);

    QTest::keyClick(studio, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
}

TEST_F(MenuCommandsTest, EveryTitleFollowsTheLanguage) {
    launch();
    model->setLanguage(vorodudov::AppLanguage::ko);
    EXPECT_EQ(menuTitles(), (QStringList{"Tolvi", "보기", "집중"}));
    EXPECT_EQ(itemTitles(menu(0)), (QStringList{"설정…", "—", "Tolvi 종료"}));
    EXPECT_EQ(itemTitles(menu(1)), (QStringList{"집중", "기록", "—"}));
    EXPECT_EQ(itemTitles(menu(2)),
              (QStringList{"집중 시작", "처음부터 다시", "—", "사운드 재생", "다음 트랙", "—",
                           "사운드 선택", "미니 플레이어 열기"}));
    model->start();
    EXPECT_EQ(commands().startPause()->text(), "집중 일시정지");
    EXPECT_EQ(studioWindow()->windowTitle(), "Tolvi");
}

TEST_F(MenuCommandsTest, TheUpdateItemOnlyWithAController) {
    launch();
    EXPECT_FALSE(commands().checkForUpdates());
    EXPECT_FALSE(itemTitles(menu(0)).contains("Check for Updates…"));

    app.reset();
    withUpdateController();
    launch();
    ASSERT_TRUE(controller);
    QAction* item = commands().checkForUpdates();
    ASSERT_TRUE(item);
    EXPECT_EQ(itemTitles(menu(0)),
              (QStringList{"Check for Updates…", "—", "Settings…", "—", "Quit Tolvi"}));
    EXPECT_FALSE(item->isEnabled());
    controller->setCanCheck(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return item->isEnabled(); }));
    item->trigger();
    EXPECT_EQ(controller->checks, 1);
    model->setLanguage(vorodudov::AppLanguage::ko);
    EXPECT_EQ(item->text(), "업데이트 확인…");
}

}  // namespace

// A sheet belongs to its window: with the library open over the studio, the
// page items stay on and the window's shortcuts reach it.
namespace {
TEST_F(MenuCommandsTest, TheStudiosCommandsWorkWithItsSheetOpen) {
    launch();
    StudioWindow* studio = studioWindow();
    ASSERT_TRUE(bringToFront(studio));
    model->setShowLibrary(true);
    QDialog* library = studio->view()->library();
    ASSERT_TRUE(library);
    // The sheet takes the keyboard, as a window manager gives it.
    library->activateWindow();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == library->windowHandle(); }));
    EXPECT_TRUE(commands().historyPage()->isEnabled());
    EXPECT_TRUE(library->actions().contains(commands().historyPage()));
    QTest::keyClick(library, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(studio->view()->page(), StudioPage::history);
    QTest::keyClick(library, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(studio->view()->page(), StudioPage::focus);
    QTest::keyClick(library, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(model->session().running());
    model->setShowLibrary(false);
}
}  // namespace
