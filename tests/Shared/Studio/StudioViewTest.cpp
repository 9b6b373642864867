// The studio view on a model of fakes, offscreen: where the page and the sound
// pane go, the stored page, the notice's life, the window's ties to the model
// and the library dialog.
#include <gtest/gtest.h>

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QAccessible>
#include <QAction>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "Core/AppLanguage.h"
#include "Core/SettingKeys.h"
#include "Shared/Engine/ActivityRecorder.h"
#include "Shared/History/HistoryView.h"
#include "Shared/Sound/SoundPane.h"
#include "Shared/Design/CapsuleSegments.h"
#include "Shared/Design/NoticeBanner.h"
#include "Shared/Studio/FocusStudio.h"
#include "Shared/Studio/StudioView.h"
#include "tests/support/FontWarmUp.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/QtPrinters.h"

using namespace tolvi;
using tolvi::test::ModelHarness;

namespace {

// Accessibility alerts as a screen reader would get them.
class AlertLog {
public:
    AlertLog() {
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
        previous_ = QAccessible::installUpdateHandler(&AlertLog::record);
        texts().clear();
    }
    ~AlertLog() {
        QAccessible::installUpdateHandler(previous_);
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
    }
    static QStringList& texts() {
        static QStringList list;
        return list;
    }

private:
    static void record(QAccessibleEvent* event) {
        if (event->type() != QAccessible::Alert) return;
        auto* banner = qobject_cast<NoticeBanner*>(event->object());
        texts() << (banner ? banner->text() : QStringLiteral("<not the banner>"));
    }
    QAccessible::UpdateHandler previous_ = nullptr;
};

class StudioViewTest : public ::testing::Test {
protected:
    ModelHarness harness;
    std::unique_ptr<TolviModel> model = harness.makeModel();
    double noticeClock = 1000;
    int miniPlayerRequests = 0;

    void SetUp() override { test::warmUpFonts(); }

    std::unique_ptr<StudioView> makeView() {
        StudioView::Services services;
        services.store = harness.store.get();
        services.openMiniPlayer = [this] { ++miniPlayerRequests; };
        services.noticeClock = [this] { return noticeClock; };
        return std::make_unique<StudioView>(*model, services);
    }

    // The view shown as a window in front, with every event of the show handled.
    std::unique_ptr<StudioView> showView() {
        auto view = makeView();
        view->show();
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        return view;
    }

    // Whether the model stored its session since it was taken out of the store.
    bool storedSinceCleared() { return harness.store->contains("native.session"); }
    void clearStored() { harness.store->remove("native.session"); }
};

TEST_F(StudioViewTest, PageAndSidePaneFollowTheWorkspaceWidth) {
    struct Case {
        StudioPage page;
        int width;
        bool pane;
        int paneWidth;
        bool compact;
        bool chooseSoundButton;
    };
    const Case cases[] = {
        {StudioPage::focus, 719, false, 0, true, true},
        {StudioPage::focus, 720, true, 300, false, false},
        {StudioPage::focus, 800, true, 320, false, false},
        {StudioPage::focus, 950, true, 380, false, false},
        {StudioPage::history, 950, false, 0, false, true},
    };
    auto view = makeView();
    view->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << StudioPages::rawValue(c.page).toStdString() << " at " << c.width);
        view->setPage(c.page);
        view->resize(c.width, 660);
        ASSERT_EQ(view->sidePane() != nullptr, c.pane);
        EXPECT_EQ(view->chooseSoundAction()->isVisible(), c.chooseSoundButton);
        EXPECT_EQ(!view->chooseSoundButton()->isHidden(), c.chooseSoundButton);
        if (c.pane) {
            const QRect pane = view->sidePane()->geometry();
            EXPECT_EQ(pane.width(), c.paneWidth);
            EXPECT_EQ(pane.top(), 16);
            EXPECT_EQ(pane.right(), c.width - 16 - 1);
            EXPECT_EQ(pane.bottom(), 660 - 16 - 1);
            // The page takes the rest of the row, 16 short of the bottom.
            EXPECT_EQ(view->pageView()->geometry(), QRect(0, 0, pane.left(), 644));
            // Clipped to its rounded corners: a corner pixel is outside.
            EXPECT_FALSE(view->sidePane()->mask().contains(QPoint(0, 0)));
            EXPECT_TRUE(view->sidePane()->mask().contains(QPoint(26, 26)));
        } else {
            EXPECT_EQ(view->pageView()->geometry(), QRect(0, 0, c.width, 644));
        }
        if (c.page == StudioPage::focus) {
            auto* focus = qobject_cast<FocusStudio*>(view->pageView());
            ASSERT_TRUE(focus);
            EXPECT_EQ(focus->compact(), c.compact);
        } else {
            EXPECT_TRUE(qobject_cast<HistoryView*>(view->pageView()));
        }
    }
}

TEST_F(StudioViewTest, ThePageComesFromTheStoreAndGoesBackThere) {
    const struct {
        QString stored;
        StudioPage page;
    } cases[] = {
        {"history", StudioPage::history}, {"focus", StudioPage::focus},
        {"History", StudioPage::focus},   {"", StudioPage::focus},
        {"history ", StudioPage::focus},  {"settings", StudioPage::focus},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        harness.store->setText("studio.page", c.stored);
        auto view = makeView();
        EXPECT_EQ(view->page(), c.page);
        EXPECT_EQ(view->pagePicker()->selected(), c.page == StudioPage::history ? 1 : 0);
    }
    harness.store->setInteger("studio.page", 1);
    EXPECT_EQ(makeView()->page(), StudioPage::focus);

    auto view = makeView();
    view->pagePicker()->segmentPressed(1);
    EXPECT_EQ(view->page(), StudioPage::history);
    EXPECT_EQ(harness.store->text("studio.page"), "history");
}

TEST_F(StudioViewTest, ALanguageChangeRebuildsTheWorkspaceAndKeepsThePage) {
    auto view = makeView();
    view->resize(900, 660);
    view->setPage(StudioPage::history);
    // Marked, not compared by address: a new page may take the old one's memory.
    QPointer<QWidget> before = view->pageView();
    before->setProperty("builtFor", "en");
    model->setLanguage(vorodudov::AppLanguage::ko);
    EXPECT_EQ(view->page(), StudioPage::history);
    EXPECT_TRUE(before.isNull());
    EXPECT_FALSE(view->pageView()->property("builtFor").isValid());
    EXPECT_TRUE(qobject_cast<HistoryView*>(view->pageView()));
    EXPECT_EQ(view->pagePicker()->segment(0)->text(), "집중");
    EXPECT_EQ(view->pagePicker()->segment(1)->text(), "기록");
    EXPECT_EQ(view->pagePicker()->accessibleName(), "페이지");
    EXPECT_EQ(view->chooseSoundAction()->toolTip(), "사운드 선택 · Ctrl+L");
    EXPECT_EQ(view->openMiniPlayerAction()->toolTip(), "미니 플레이어 열기 · Ctrl+Alt+M");
}

TEST_F(StudioViewTest, TheNoticeLastsSixSecondsFromItsLastChange) {
    AlertLog alerts;
    auto view = showView();

    model->setNotice("One");
    ASSERT_TRUE(view->noticeBanner());
    EXPECT_EQ(view->noticeBanner()->text(), "One");
    EXPECT_EQ(alerts.texts(), QStringList{"One"});

    // The same text again: no new start, no new alert.
    noticeClock += 4;
    model->setNotice("One");
    EXPECT_EQ(alerts.texts(), QStringList{"One"});
    noticeClock += 2;
    view->checkNoticeTime();
    EXPECT_EQ(model->notice(), "");

    // A different text within the six seconds starts them again.
    model->setNotice("Two");
    noticeClock += 4;
    model->setNotice("Three");
    EXPECT_EQ(alerts.texts(), (QStringList{"One", "Two", "Three"}));
    noticeClock += 4;
    view->checkNoticeTime();
    EXPECT_EQ(model->notice(), "Three");
    noticeClock += 2;
    view->checkNoticeTime();
    EXPECT_EQ(model->notice(), "");

    // Dismissed: gone at once, and the waiting ends with it.
    model->setNotice("Four");
    view->noticeBanner()->dismissButton()->click();
    EXPECT_EQ(model->notice(), "");
    EXPECT_FALSE(view->noticeTimer().running());
    model->setNotice("Five");
    noticeClock += 100;  // asleep far past the end: cleared at once on waking
    view->checkNoticeTime();
    EXPECT_EQ(model->notice(), "");
}

TEST_F(StudioViewTest, ANoticeSetWhileTheWindowIsClosedWaitsForTheNextShow) {
    AlertLog alerts;
    auto view = makeView();
    model->setNotice("While away");
    EXPECT_FALSE(view->noticeTimer().running());
    noticeClock += 60;
    view->checkNoticeTime();
    EXPECT_EQ(model->notice(), "While away");
    EXPECT_TRUE(alerts.texts().isEmpty());

    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_EQ(alerts.texts(), QStringList{"While away"});
    noticeClock += 5;
    view->checkNoticeTime();
    EXPECT_EQ(model->notice(), "While away");
    view->hide();
    EXPECT_FALSE(view->noticeTimer().running());
    view->show();
    noticeClock += 6;
    view->checkNoticeTime();
    EXPECT_EQ(model->notice(), "");
}

TEST_F(StudioViewTest, TheWindowInFrontRunsTheActivateStepAndLeavingItStores) {
    ActivityRecorder& recorder = model->activityRecorder();
    clearStored();
    harness.clock.advance(30);
    auto view = showView();
    // Once in front: the clock step of the activate step ran.
    EXPECT_EQ(model->now(), harness.clock.now());
    EXPECT_TRUE(recorder.foreground());
    EXPECT_EQ(view->scenePhase(), ScenePhase::active);

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(view->scenePhase(), ScenePhase::inactive);
    EXPECT_FALSE(recorder.foreground());
    EXPECT_TRUE(storedSinceCleared());

    clearStored();
    view->hide();
    EXPECT_EQ(view->scenePhase(), ScenePhase::background);
    EXPECT_TRUE(storedSinceCleared());

    clearStored();
    harness.clock.advance(30);
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    EXPECT_EQ(view->scenePhase(), ScenePhase::active);
    EXPECT_EQ(model->now(), harness.clock.now());
    EXPECT_TRUE(recorder.foreground());
}

// "Choose" in the tray card or the mini player asks for the library while no
// studio window is open; the window shows it as soon as it opens.
TEST_F(StudioViewTest, ALibraryAskedForWhileClosedShowsWhenTheWindowOpens) {
    model->setShowLibrary(true);
    auto view = showView();
    ASSERT_TRUE(view->library());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view->library()));
    EXPECT_TRUE(model->showLibrary());

    // Hidden, the window closes it; asked again meanwhile, it comes back with the window.
    view->hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->library(); }));
    model->setShowLibrary(true);
    EXPECT_FALSE(view->library());
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_TRUE(view->library());
}

TEST_F(StudioViewTest, TheLibraryShowsWhileAskedAndAnyCloseEndsTheAsking) {
    auto view = showView();
    view->chooseSoundAction()->trigger();
    EXPECT_TRUE(model->showLibrary());
    QPointer<QDialog> library = view->library();
    ASSERT_TRUE(library);
    EXPECT_EQ(library->size(), QSize(400, 620));
    EXPECT_EQ(library->windowTitle(), "Choose a Sound");
    EXPECT_EQ(library->windowModality(), Qt::WindowModal);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(library));

    QTest::keyClick(library, Qt::Key_Escape);
    // The close button shows its press before it acts.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model->showLibrary(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return library.isNull(); }));

    // Its close button, and the model's flag turned off from elsewhere.
    model->setShowLibrary(true);
    ASSERT_TRUE(view->library());
    auto* pane = view->library()->findChild<SoundPane*>();
    ASSERT_TRUE(pane && pane->closeButton());
    pane->closeButton()->click();
    EXPECT_FALSE(model->showLibrary());
    EXPECT_FALSE(view->library());
    model->setShowLibrary(true);
    model->setShowLibrary(false);
    EXPECT_FALSE(view->library());
}

TEST_F(StudioViewTest, TheMiniPlayerButtonAsksTheShell) {
    auto view = makeView();
    view->openMiniPlayerAction()->trigger();
    EXPECT_EQ(miniPlayerRequests, 1);
}

}  // namespace
