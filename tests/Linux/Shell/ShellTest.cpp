// The application on fakes, offscreen: the launch, the windows by identifier,
// the requests of later launches, and what the studio window looks like.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QGraphicsEffect>
#include <QMenuBar>
#include <QSignalSpy>
#include <QToolBar>

#include "Core/AppLanguage.h"
#include "Linux/Shell/SettingsWindow.h"
#include "Linux/Updater/UpdateBanner.h"
#include "Shared/Design/NoticeBanner.h"
#include "Shared/Design/Shadow.h"
#include "Shared/Design/Symbols.h"
#include "Shared/Design/Typography.h"
#include "Shared/Sound/CoverCache.h"
#include "Shared/Sound/SoundPane.h"
#include "Shared/Design/Appearance.h"
#include "Shared/Studio/StudioView.h"
#include "tests/Linux/Shell/ShellFixture.h"
#include "tests/support/FontWarmUp.h"

using namespace tolvi;
using tolvi::test::ShellFixture;
using vorodudov::FocusPhase;
using vorodudov::FocusSession;

namespace {

class Shell : public ShellFixture {};

// How many font files the process maps (their faces are open).
int fontFilesMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return -1;
    int count = 0;
    for (const QByteArray& line : maps.readAll().split('\n'))
        count += int(line.endsWith(".ttf") || line.endsWith(".otf") || line.endsWith(".ttc"));
    return count;
}

// English and Korean in the interface's type, as a window draws them.
QImage drawnText() {
    QLabel label(QString::fromUtf8("Tolvi 25:00 집중 기록"));
    label.setFont(uiFont(15, FontWeight::bold));
    label.adjustSize();
    return label.grab().toImage();
}

TEST_F(Shell, TheLaunchStepsRunInOrderBeforeTheStudioWindowShows) {
    launch();
    EXPECT_EQ(steps,
              (QStringList{"appearance", "model", "screen access", "updater", "made studio"}));
    StudioWindow* studio = studioWindow();
    ASSERT_TRUE(studio);
    EXPECT_TRUE(studio->isVisible());
    EXPECT_EQ(studio->windowTitle(), "Tolvi");
    // The content starts 900 × 660; the bars add to the window.
    EXPECT_EQ(studio->view()->size(), QSize(900, 660));
    EXPECT_GT(studio->height(), 660);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(studio));
}

TEST_F(Shell, TheWindowIconFollowsARestoredSession) {
    struct Case {
        const char* name;
        FocusPhase phase;
        bool running;
        bool iconBefore;
        bool iconAfter;
        int refreshes;
    };
    const Case cases[] = {
        {"running focus", FocusPhase::focus, true, false, true, 1},
        {"running break", FocusPhase::rest, true, false, false, 0},
        {"idle focus", FocusPhase::focus, false, false, false, 0},
        {"running focus, icon already on", FocusPhase::focus, true, true, true, 0},
        {"idle, icon left on", FocusPhase::focus, false, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.reset();
        model.reset();
        initial = FocusSession();
        initial.configure(c.phase, 50);
        if (c.running) initial.start(clock.now());
        dockFocusing = c.iconBefore;
        dockRefreshes = 0;
        launch();
        EXPECT_EQ(dockFocusing, c.iconAfter);
        EXPECT_EQ(dockRefreshes, c.refreshes);
    }
    // After the launch the icon follows every change of the session.
    model->pause();
    EXPECT_FALSE(dockFocusing);
    model->start();
    EXPECT_TRUE(dockFocusing);
}

TEST_F(Shell, RunsAloneWithoutBusOrTrayAndActsOnItsOwnArguments) {
    LaunchRequest own;
    own.kind = LaunchRequest::Kind::open;
    own.addresses = QStringList{"tolvi://start"};
    // A request handed over before the launch is done waits for it.
    makeApp();
    LaunchRequest early;
    early.kind = LaunchRequest::Kind::action;
    early.action = "pause";
    app->handle(early);
    app->launch(own);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->launched(); }));
    EXPECT_FALSE(model->session().running());  // started, then the early pause
    EXPECT_TRUE(studioWindow());
    EXPECT_TRUE(app->menuBarShown());
}

TEST_F(Shell, RequestsBringTheStudioUpAndOnlyExactCommandsAct) {
    launch();
    const struct {
        LaunchRequest::Kind kind;
        QStringList addresses;
        QString action;
        bool running;
    } cases[] = {
        {LaunchRequest::Kind::open, {"TOLVI://start"}, {}, false},
        {LaunchRequest::Kind::open, {"tolvi://start.evil"}, {}, false},
        {LaunchRequest::Kind::open, {"tolvi://" + QString(1 << 20, 'a')}, {}, false},
        {LaunchRequest::Kind::open, {"tolvi://start"}, {}, true},
        {LaunchRequest::Kind::action, {}, "pause", false},
        {LaunchRequest::Kind::action, {}, "start", true},
        {LaunchRequest::Kind::open, {"tolvi://toggle"}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.addresses.join(' ').left(40).toStdString() + c.action.toStdString());
        app->windows().dismiss(ZurozEdeZez::studioId);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !studioWindow(); }));
        LaunchRequest request;
        request.kind = c.kind;
        request.addresses = c.addresses;
        request.action = c.action;
        app->handle(request);
        ASSERT_TRUE(studioWindow());
        EXPECT_TRUE(studioWindow()->isVisible());
        EXPECT_EQ(model->session().running(), c.running);
    }
}

TEST_F(Shell, ClosingTheStudioLeavesTheApplicationAndActivateBringsItBack) {
    launch();
    QPointer<StudioWindow> first = studioWindow();
    first->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }));
    EXPECT_FALSE(app->studio());
    EXPECT_EQ(quits, 0);

    app->handle(LaunchRequest{});
    ASSERT_TRUE(studioWindow());
    EXPECT_TRUE(studioWindow()->isVisible());
    // Opened again while open: the same window, brought up.
    StudioWindow* again = studioWindow();
    again->showMinimized();
    app->handle(LaunchRequest{});
    EXPECT_EQ(studioWindow(), again);
    EXPECT_FALSE(again->isMinimized());
}

// Decoded covers, shadows, symbols and fonts are only drawn by windows: with
// none shown they are given back, but not while another window shows, and a
// read still under way when the studio goes keeps nothing (its picture
// arrived after the close and stayed for the whole run).
TEST_F(Shell, ClosingTheStudioGivesBackItsPicturesOnceNoWindowShows) {
    const QString shown = bundle.path() + "/shown.png";
    const QString coming = bundle.path() + "/coming.png";
    QImage small(64, 64, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    ASSERT_TRUE(small.save(shown));
    // Noise, so that its read is still under way when the studio has gone.
    QImage large(1200, 1200, QImage::Format_RGB32);
    quint32 seed = 1;
    for (int y = 0; y < large.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(large.scanLine(y));
        for (int x = 0; x < large.width(); ++x) line[x] = seed = seed * 1664525u + 1013904223u;
    }
    ASSERT_TRUE(large.save(coming));
    const auto closeStudio = [this] {
        QPointer<StudioWindow> studio = studioWindow();
        studio->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return studio.isNull(); }));
    };

    const QImage textBefore = drawnText();
    launch();
    ASSERT_TRUE(QTest::qWaitFor([] { return CoverCache::pending() == 0; }));
    ASSERT_FALSE(CoverCache::image(shown).isNull());
    // What the pages drew: their shadows and symbols.
    QPainterPath card;
    card.addRoundedRect(QRectF(0, 0, 120, 80), 16, 16);
    Shadow::image(card, Qt::black, 12);
    Symbols::pixmap(QStringLiteral("waveform"), 17, Qt::black);
    {
        // Standing for the mini player, which opens as the studio closes.
        QWidget other;
        other.show();
        closeStudio();
        QTest::qWait(50);
        EXPECT_TRUE(CoverCache::contains(shown));
        EXPECT_GT(Shadow::cachedCount(), 0);
        EXPECT_GT(Symbols::cachedCount(), 0);
        EXPECT_GT(fontFilesMapped(), 0);
    }

    app->handle(LaunchRequest{});
    ASSERT_TRUE(studioWindow());
    ASSERT_TRUE(CoverCache::load(coming));
    closeStudio();
    EXPECT_TRUE(QTest::qWaitFor([] { return CoverCache::pending() == 0; }));
    QTest::qWait(50);
    EXPECT_FALSE(CoverCache::contains(shown));
    EXPECT_FALSE(CoverCache::contains(coming));
    EXPECT_EQ(Shadow::cachedCount(), 0);
    EXPECT_EQ(Symbols::cachedCount(), 0);
    // The fonts' faces are closed too (a Korean one maps megabytes), and text
    // drawn afterwards opens them again and looks the same.
    EXPECT_EQ(fontFilesMapped(), 0);
    EXPECT_EQ(drawnText(), textBefore);
    EXPECT_GT(fontFilesMapped(), 0);
}

TEST_F(Shell, TheMiniPlayerWithoutItsWindowLeavesTheStudioOpen) {
    launch();
    studioWindow()->view()->openMiniPlayerAction()->trigger();
    EXPECT_EQ(miniPlayerShows, 1);
    EXPECT_TRUE(studioWindow());
}

TEST_F(Shell, TheSettingsWindowOpensOnRequest) {
    launch();
    EXPECT_FALSE(app->windows().window(ZurozEdeZez::settingsId));
    app->commands().settings()->trigger();
    QWidget* settings = app->windows().window(ZurozEdeZez::settingsId);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->width(), 460);
    EXPECT_GE(settings->height(), 640);
    EXPECT_EQ(settings->minimumHeight(), 640);
    EXPECT_EQ(settings->windowTitle(), "Settings");
    model->setLanguage(vorodudov::AppLanguage::ko);
    EXPECT_EQ(settings->windowTitle(), QString::fromUtf8("설정"));
    EXPECT_EQ(settings->locale().language(), QLocale::Korean);
    EXPECT_EQ(studioWindow()->locale().language(), QLocale::Korean);
}

TEST_F(Shell, TheMenuBarFlagFollowsTheStore) {
    store->setBoolean("native.menuBarShown", false);
    makeApp();
    EXPECT_FALSE(app->menuBarShown());
    QSignalSpy changes(app.get(), &ZurozEdeZez::menuBarShownChanged);
    store->setBoolean("native.menuBarShown", true);
    store->setBoolean("native.menuBarShown", true);
    EXPECT_TRUE(app->menuBarShown());
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(Shell, TheStudioWindowInEnglishAndKoreanLightAndDark) {
    test::warmUpFonts();
    const struct {
        vorodudov::AppLanguage language;
        const char* appearance;
    } looks[] = {{vorodudov::AppLanguage::en, "light"},
                 {vorodudov::AppLanguage::en, "dark"},
                 {vorodudov::AppLanguage::ko, "light"},
                 {vorodudov::AppLanguage::ko, "dark"}};
    launch();
    // The update prompt at the bottom, too.
    updater->willInstallUpdateOnQuit([] {});
    for (const auto& look : looks) {
        const QString name =
            QStringLiteral("shell-studio-%1-%2").arg(look.language.rawValue(), look.appearance);
        SCOPED_TRACE(name.toStdString());
        Appearance::apply(QString::fromLatin1(look.appearance));
        model->setLanguage(look.language);
        model->setNotice(look.language == vorodudov::AppLanguage::ko
                             ? QString::fromUtf8("잘했어요. 다음은 휴식 시간이에요.")
                             : QStringLiteral("Nicely done. Next up: Break."));
        StudioWindow* studio = studioWindow();
        studio->resize(studio->size());
        QTest::qWait(400);  // the banner's spring settles
        // The update prompt at rest, come up from the bottom edge.
        QWidget* resting = studio->view()->findChild<UpdateBanner*>()->prompt();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return resting->isVisible() && !resting->graphicsEffect()->isEnabled(); }, 5000));
        const QImage shot = studio->grab().toImage();
        const QString folder = QStringLiteral(TOLVI_BINARY_DIR "/shots");
        QDir().mkpath(folder);
        shot.save(folder + "/" + name + ".png");
        // The page lies on the text background of the appearance.
        const QPoint inPage = studio->view()->mapTo(studio, QPoint(20, 600));
        const QColor page = shot.pixelColor(inPage);
        if (QLatin1String(look.appearance) == QLatin1String("dark")) {
            EXPECT_LT(page.lightness(), 80);
        } else {
            EXPECT_GT(page.lightness(), 230);
        }
        // The notice and the update prompt stand over the page, off the dark side pane.
        StudioView* view = studio->view();
        ASSERT_TRUE(view->sidePane());
        const int paneLeft = view->sidePane()->geometry().left();
        ASSERT_TRUE(view->noticeBanner());
        EXPECT_LT(view->noticeBanner()->geometry().right(), paneLeft);
        auto* update = view->findChild<UpdateBanner*>();
        ASSERT_TRUE(update && update->prompt()->isVisible());
        const QRect prompt(update->prompt()->mapTo(view, QPoint(0, 0)), update->prompt()->size());
        EXPECT_LT(prompt.right(), paneLeft);
        EXPECT_NEAR(prompt.center().x(), view->contentArea().center().x(), 1);
    }
    Appearance::apply(QStringLiteral("light"));
}

}  // namespace
