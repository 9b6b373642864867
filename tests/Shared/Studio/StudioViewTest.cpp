// The studio view on a model of fakes, offscreen: where the page and the sound
// pane go, the stored page, the notice's life, the window's ties to the model
// and the library dialog.
#include <gtest/gtest.h>

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QGraphicsEffect>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <qpa/qwindowsysteminterface.h>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "Core/AppLanguage.h"
#include "Core/SettingKeys.h"
#include "Core/SoundGroup.h"
#include "Shared/Engine/ActivityRecorder.h"
#include "Shared/History/HistoryView.h"
#include "Shared/Sound/SoundPane.h"
#include "Shared/Design/CapsuleSegments.h"
#include "Shared/Design/NoticeBanner.h"
#include "Shared/Studio/FocusStudio.h"
#include "Shared/Design/Appearance.h"
#include "Shared/Engine/AppBundle.h"
#include "Shared/Studio/StudioView.h"
#include "tests/support/FakeNotificationService.h"
#include "tests/support/FontWarmUp.h"
#include "tests/support/Shots.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/QtPrinters.h"

using namespace tolvi;
using tolvi::test::ModelHarness;
using tolvi::test::grab;
using tolvi::test::saveShot;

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

    // Another window in front: the view is behind (inactive), the recorder
    // not in front, and the model stored.
    void expectBehindAnotherWindow(const StudioView& view) {
        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        EXPECT_EQ(view.scenePhase(), ScenePhase::inactive);
        EXPECT_FALSE(model->activityRecorder().foreground());
        EXPECT_TRUE(storedSinceCleared());
    }

    // Whether the model stored its session since it was taken out of the store.
    bool storedSinceCleared() { return harness.store->contains("native.session"); }
    void clearStored() { harness.store->remove("native.session"); }
};

// The page and pane of the first frame are built once, at the view's first
// size; a size given while hidden reaches the page, and the area banners
// centre over, only when the view shows.
TEST_F(StudioViewTest, TheFirstSizeIsLaidOutOnceAndAHiddenResizeWaitsForTheShow) {
    auto view = makeView();
    QPointer<QWidget> page = view->pageView();
    QPointer<SoundPane> pane = view->sidePane();
    ASSERT_TRUE(pane);
    auto* focus = qobject_cast<FocusStudio*>(page.data());
    ASSERT_TRUE(focus);
    EXPECT_FALSE(focus->compact());
    const QRect beside(0, 0, pane->geometry().left(), StudioView::kFirstSize.height());
    EXPECT_EQ(view->contentArea(), beside);

    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_EQ(view->pageView(), page.data());
    EXPECT_EQ(view->sidePane(), pane.data());

    view->hide();
    QSignalSpy changed(view.get(), &StudioView::contentAreaChanged);
    view->resize(400, 660);
    EXPECT_EQ(view->contentArea(), beside);
    EXPECT_TRUE(changed.isEmpty());
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_FALSE(view->sidePane());
    EXPECT_EQ(view->contentArea(), QRect(0, 0, 400, 660));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().first().toRect(), QRect(0, 0, 400, 660));
}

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

    expectBehindAnotherWindow(*view);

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
    // The sheet is placed once the window manager has put the window on screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->library() != nullptr; }));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view->library()));
    EXPECT_TRUE(model->showLibrary());

    // Hidden, the window closes it; asked again meanwhile, it comes back with the window.
    view->hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->library(); }));
    model->setShowLibrary(true);
    EXPECT_FALSE(view->library());
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->library() != nullptr; }));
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

// On Wayland a compositor may put a dialog anywhere (Sway centres it on the
// screen): the library is drawn inside the studio window instead, over it.
TEST_F(StudioViewTest, OnWaylandTheLibraryHangsInsideTheWindow) {
    auto view = makeView();
    view->setSheetsInWindow(true);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->chooseSoundAction()->trigger();
    QPointer<QDialog> library = view->library();
    ASSERT_TRUE(library);
    EXPECT_FALSE(library->isWindow());
    EXPECT_EQ(library->window(), view->window());
    EXPECT_TRUE(library->isVisible());
    const QRect onView(library->mapTo(view.get(), QPoint()), library->size());
    EXPECT_TRUE(view->rect().contains(onView)) << onView.x() << "," << onView.y();
    EXPECT_NEAR(onView.center().x(), view->rect().center().x(), 1);
    EXPECT_EQ(library->width(), 400);
    // The page beneath takes no click while it shows.
    QWidget* beneath = view->childAt(QPoint(5, view->height() - 5));
    ASSERT_TRUE(beneath);
    EXPECT_EQ(beneath->objectName(), "sheetShade");

    QTest::keyClick(library, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model->showLibrary(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return library.isNull(); }));
    EXPECT_FALSE(view->findChild<QWidget*>("sheetShade"));
}

// On a screen lower than the sheet, it takes the height there is and its
// pane scrolls; back on a taller one it has its size again.
TEST_F(StudioViewTest, TheLibraryBowsToALowScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect before = screen->geometry();
    const auto resize = [&](QSize size) {
        const QRect rect(QPoint(0, 0), size);
        QWindowSystemInterface::handleScreenGeometryChange(screen, rect, rect);
        QWindowSystemInterface::flushWindowSystemEvents();
    };
    resize(QSize(1280, 600));
    auto view = showView();
    model->setShowLibrary(true);
    QPointer<QDialog> library = view->library();
    ASSERT_TRUE(library);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(library));
    // Its frame, decorations and all, takes the height there is.
    EXPECT_EQ(library->width(), 400);
    EXPECT_LE(library->frameGeometry().height(), 600);
    EXPECT_GE(library->frameGeometry().height(), 590);
    auto* pane = library->findChild<SoundPane*>();
    auto* scroll = library->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    // Its full height, as wide as the room beside the scroll bar: nothing sideways.
    EXPECT_EQ(pane->height(), 620);
    EXPECT_EQ(pane->width(), scroll->viewport()->width());
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_GE(scroll->verticalScrollBar()->maximum(), 20) << "the rest is a scroll away";
    resize(QSize(1280, 900));
    EXPECT_TRUE(QTest::qWaitFor([&] { return library->size() == QSize(400, 620); }));
    model->setShowLibrary(false);
    resize(before.size());
}

TEST_F(StudioViewTest, TheMiniPlayerButtonAsksTheShell) {
    auto view = makeView();
    view->openMiniPlayerAction()->trigger();
    EXPECT_EQ(miniPlayerRequests, 1);
}

// The relative luminance of a colour (WCAG), and the contrast of two.
double luminance(const QColor& c) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The pixels of `shot` under `widget` (a part of `view`), and what lies beside them.
struct Ink {
    QColor strongest;  // the pixel farthest in lightness from the one at the top left
    QColor ground;     // the pixel at the top left
};
Ink inkIn(const QImage& shot, QWidget& view, QWidget* widget, QRect inWidget = {}) {
    const QRect r = (inWidget.isNull() ? widget->rect() : inWidget)
                        .translated(widget->mapTo(&view, QPoint(0, 0)));
    Ink ink{shot.pixelColor(r.topLeft()), shot.pixelColor(r.topLeft())};
    int farthest = -1;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            const int d = std::abs(c.lightness() - ink.ground.lightness());
            if (d > farthest) {
                farthest = d;
                ink.strongest = c;
            }
        }
    }
    return ink;
}

// The notice banner stands over the page beside the dark side pane, never
// over the pane: its text and its × keep their contrast on the page's glass.
TEST_F(StudioViewTest, TheNoticeCentresOverThePageBesideTheSidePane) {
    test::warmUpFonts();
    for (const char* language : {"en", "ko"}) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(
                QStringLiteral("%1 %2").arg(language, dark ? "dark" : "light").toStdString());
            harness.store->setText(vorodudov::AppLanguage::key, QString::fromLatin1(language));
            auto view = makeView();
            view->setPalette(Appearance::palette(dark));
            view->resize(900, 660);
            view->show();
            ASSERT_TRUE(view->sidePane());
            model->setNotice(vorodudov::appText(
                QStringLiteral("Screen recording is off, so only app names are recorded.")));
            ASSERT_TRUE(view->noticeBanner());
            NoticeBanner* banner = view->noticeBanner();
            // The banner at rest, come down from the top edge.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return banner->y() == StudioView::kBannerTop &&
                           !banner->graphicsEffect()->isEnabled();
                },
                5000));
            const QRect pane = view->sidePane()->geometry();
            const QRect area = view->contentArea();
            EXPECT_EQ(area,
                      QRect(0, 0, view->layout(StudioPage::focus, view->size()).page.width(), 660));
            EXPECT_LT(banner->geometry().right(), pane.left());
            EXPECT_NEAR(banner->geometry().center().x(), area.center().x(), 1);
            const QImage shot = grab(*view, Appearance::palette(dark).color(QPalette::Base));
            saveShot(
                shot,
                QStringLiteral("studio-notice-pane-%1-%2").arg(language, dark ? "dark" : "light"));
            // The × lies on the banner's glass over the page, as its leading
            // end does: the pane does not show through it.
            QAbstractButton* close = banner->dismissButton();
            const Ink x = inkIn(shot, *view, close, close->rect().adjusted(5, 5, -5, -5));
            const QPoint lead = banner->mapTo(view.get(), QPoint(6, banner->height() / 2));
            const QColor glass = shot.pixelColor(lead);
            EXPECT_LE(std::abs(x.ground.lightness() - glass.lightness()), 4)
                << x.ground.name().toStdString() << " beside " << glass.name().toStdString();
            EXPECT_GE(contrast(x.strongest, x.ground), 2.0);
            // The text, in the primary colour, keeps its contrast on that glass.
            const Ink words =
                inkIn(shot, *view, banner, QRect(40, 4, close->x() - 44, banner->height() - 8));
            EXPECT_GE(contrast(words.strongest, glass), 4.5)
                << words.strongest.name().toStdString() << " on " << glass.name().toStdString();
            model->setNotice(QString());
        }
    }
    harness.store->setText(vorodudov::AppLanguage::key, QStringLiteral("en"));
}

// The side pane's dimmed texts keep their opacity beside the page as in the
// library: "Available Offline" white at 75 %, "Focus in quiet…" at 65 %.
TEST_F(StudioViewTest, TheSidePanesDimmedTextsKeepTheirOpacity) {
    test::warmUpFonts();
    const auto probe = [](QWidget& host, SoundPane& pane, const QString& text, double alpha) {
        QLabel* label = nullptr;
        for (QLabel* l : pane.findChildren<QLabel*>()) {
            if (l->text() == text && l->isVisibleTo(&pane)) label = l;
        }
        ASSERT_NE(label, nullptr) << text.toStdString();
        const QImage shot = grab(host, Qt::black);
        const Ink ink = inkIn(shot, host, label);
        // White at `alpha` over the pane's backdrop beside the text.
        const double expected = alpha * 255 + (1 - alpha) * ink.ground.lightness();
        EXPECT_NEAR(ink.strongest.lightness(), expected, 14)
            << text.toStdString() << " over " << ink.ground.name().toStdString();
    };
    auto view = makeView();
    view->resize(900, 660);
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    ASSERT_TRUE(view->sidePane());
    model->selectGroup(vorodudov::SoundGroup::waves);
    probe(*view, *view->sidePane(), "Available Offline", 0.75);
    model->selectGroup(vorodudov::SoundGroup::none);
    probe(*view, *view->sidePane(), "Focus in quiet. Choose a sound above to start listening.",
          0.65);
    model->setShowLibrary(true);
    ASSERT_TRUE(view->library());
    auto* sheetPane = view->library()->findChild<SoundPane*>();
    probe(*view->library(), *sheetPane, "Focus in quiet. Choose a sound above to start listening.",
          0.65);
    model->setShowLibrary(false);
}

// The library sheet takes the keyboard, and the window stays in front: the
// recorder's foreground, no storing on opening, and a phase ending meanwhile
// is marked by the chime, not by a notification.
TEST_F(StudioViewTest, TheWindowStaysInFrontWhileItsOwnSheetIsOpen) {
    QTemporaryDir bundle;
    QDir().mkpath(bundle.path() + "/assets/audio");
    const QString chime = bundle.path() + "/assets/audio/complete.wav";
    {
        QFile file(chime);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
    }
    AppBundle::setRoot(bundle.path());
    auto service = std::make_shared<test::FakeNotificationService>();
    model.reset();
    model = harness.makeModel([&](TolviModel::Services& s) { s.notifications = service; });

    auto view = showView();
    ActivityRecorder& recorder = model->activityRecorder();
    model->start();
    QCoreApplication::sendPostedEvents();
    service->answerAuthorizations(vorodudov::CompletionAuthorization::authorized);
    service->answerAdds();
    clearStored();

    model->setShowLibrary(true);
    QPointer<QDialog> library = view->library();
    ASSERT_TRUE(library);
    // The sheet takes the keyboard, as a window manager gives it.
    library->activateWindow();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == library->windowHandle(); }));
    EXPECT_FALSE(view->isActiveWindow());
    QApplication::processEvents();
    EXPECT_EQ(view->scenePhase(), ScenePhase::active);
    EXPECT_TRUE(recorder.foreground());
    EXPECT_FALSE(storedSinceCleared());

    harness.clock.set(*model->session().ends);
    model->tick();
    EXPECT_EQ(harness.players.localRequests.count(QUrl::fromLocalFile(chime)), 1);

    // Another application's window in front: now the window is behind.
    expectBehindAnotherWindow(*view);
    library->close();
    AppBundle::setRoot(QString());
}

}  // namespace
