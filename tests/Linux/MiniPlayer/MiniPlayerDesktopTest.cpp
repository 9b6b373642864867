#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "Core/AppLanguage.h"
#include "Core/DefaultsStore.h"
#include "Core/Setting.h"
#include "Core/SettingKeys.h"
#include "Linux/MiniPlayer/MiniButton.h"
#include "tests/Linux/MiniPlayer/MiniPlayerFixture.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Shots.h"

namespace tolvi {
namespace {

using namespace vorodudov;
using test::runProgram;

QString run(const QString& program, const QStringList& arguments) {
    return runProgram(program, arguments).out;
}

QString property(WId window, const char* name) {
    return run("xprop", {"-id", QString::number(window), name});
}

quint64 activeWindow() {
    const QString out = run("xprop", {"-root", "_NET_ACTIVE_WINDOW"});
    const QString id = out.section(QLatin1Char('#'), 1).trimmed().section(QLatin1Char(','), 0, 0);
    bool ok = false;
    const quint64 value = id.toULongLong(&ok, 16);
    return ok ? value : 0;
}

bool viewable(WId window) {
    return run("xwininfo", {"-id", QString::number(window)}).contains("IsViewable");
}

// The window under a real X server with openbox. Each test opens its own
// normal window first and keeps the focus there, as the user's front window.
class MiniPlayerDesktopTest : public test::MiniPlayerFixture {
protected:
    std::unique_ptr<QWidget> front;

    void SetUp() override {
        MiniPlayerFixture::SetUp();
        front = std::make_unique<QWidget>();
        front->setWindowTitle("front");
        front->setGeometry(20, 20, 200, 150);
        front->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(front.get()));
        run("xdotool", {"windowactivate", "--sync", QString::number(front->winId())});
        ASSERT_TRUE(QTest::qWaitFor([&] { return activeWindow() == front->winId(); }, 3000));
    }
    void TearDown() override {
        front.reset();
        MiniPlayerFixture::TearDown();
    }

    QWidget& shown(QSize size) {
        open(size);
        QWidget* w = panel->window();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        EXPECT_TRUE(QTest::qWaitFor([&] { return viewable(w->winId()); }, 3000));
        QTest::qWait(50);
        return *w;
    }

    void expectHints(WId id, const char* when) {
        const QString state = property(id, "_NET_WM_STATE");
        EXPECT_TRUE(state.contains("_NET_WM_STATE_SKIP_TASKBAR"))
            << when << ": " << state.toStdString();
        EXPECT_TRUE(state.contains("_NET_WM_STATE_SKIP_PAGER"))
            << when << ": " << state.toStdString();
        EXPECT_TRUE(state.contains("_NET_WM_STATE_ABOVE")) << when << ": " << state.toStdString();
        EXPECT_TRUE(property(id, "_NET_WM_DESKTOP").endsWith("= 4294967295")) << when;
        EXPECT_EQ(activeWindow(), front->winId()) << when << ": showing takes no focus";
    }

    void clickScreen(QPoint at) {
        run("xdotool", {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
        QTest::qWait(50);
        run("xdotool", {"click", "1"});
    }
};

TEST_F(MiniPlayerDesktopTest, ShownAboveOnEveryDesktopWithoutTakingTheFocusEveryTime) {
    QWidget& w = shown({300, 340});
    const WId id = w.winId();
    expectHints(id, "first show");

    panel->hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewable(id); }, 3000));
    panel->show({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewable(id); }, 3000));
    QTest::qWait(50);
    expectHints(id, "second show");

    run("xdotool", {"set_desktop", "1"});
    QTest::qWait(150);
    EXPECT_TRUE(viewable(id)) << "still there on another desktop";
    run("xdotool", {"set_desktop", "0"});
}

TEST_F(MiniPlayerDesktopTest, TheFirstClickActsOnThePlayButton) {
    QWidget& w = shown({300, 200});
    auto* play = child("play");
    const QPoint at = play->mapToGlobal(play->rect().center());
    ASSERT_FALSE(model->session().running());
    clickScreen(at);
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->session().running(); }, 3000));
    Q_UNUSED(w);
}

// Showing takes no focus; once clicked, Tab walks through all seven buttons,
// each shown (the pointer gone) and ringed as it holds the keyboard. The timer
// has run, so Reset Timer is enabled: at the start it has nothing to reset,
// and a disabled button takes no keyboard.
TEST_F(MiniPlayerDesktopTest, AfterAClickTabReachesEveryButton) {
    QWidget& w = shown({300, 340});
    model->start();
    clock.advance(60);
    model->pause();
    ASSERT_TRUE(QTest::qWaitFor([&] { return child("reset")->isEnabled(); }, 3000));
    EXPECT_EQ(activeWindow(), front->winId());
    auto* titles = child<QWidget>("titles");
    clickScreen(titles->mapToGlobal(titles->rect().center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeWindow() == w.winId(); }, 3000));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    run("xdotool", {"mousemove", "--sync", "2", "2"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view().hovering(); }, 3000));

    QSet<QString> reached;
    for (int i = 0; i < 8; ++i) {
        run("xdotool", {"key", "Tab"});
        QWidget* focus = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                focus = QApplication::focusWidget();
                return focus && !reached.contains(focus->objectName()) &&
                       qobject_cast<MiniPressable*>(focus) &&
                       qobject_cast<MiniPressable*>(focus)->showsFocusRing();
            },
            3000))
            << "after " << QStringList(reached.values()).join(' ').toStdString()
            << ", the keyboard is on "
            << (focus ? focus->objectName().toStdString() + " (" +
                            focus->metaObject()->className() + ")"
                      : std::string("nothing"));
        reached << focus->objectName();
        view().finishAnimations();
        EXPECT_GT(qobject_cast<MiniPressable*>(focus)->fade(), 0)
            << focus->objectName().toStdString();
        if (reached.size() == 7) break;
    }
    EXPECT_EQ(reached,
              (QSet<QString>{"close", "openChrome", "sound", "previous", "play", "next", "reset"}));
    // Space presses the one with the keyboard.
    child("play")->setFocus(Qt::TabFocusReason);
    ASSERT_FALSE(model->session().running());
    run("xdotool", {"key", "space"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->session().running(); }, 3000));
}

TEST_F(MiniPlayerDesktopTest, DraggingTheGripStopsAtTheMinimumWithTheTopLeftFixed) {
    QWidget& w = shown({300, 340});
    const QPoint topLeft = w.geometry().topLeft();
    const QPoint grip = view().mapToGlobal(view().gripRect().center());
    run("xdotool", {"mousemove", "--sync", QString::number(grip.x()), QString::number(grip.y())});
    ASSERT_TRUE(QTest::qWaitFor([&] { return view().hovering(); }, 3000));
    view().finishAnimations();
    run("xdotool", {"mousedown", "1"});
    QTest::qWait(50);
    for (int step = 1; step <= 4; ++step) {
        run("xdotool", {"mousemove", "--sync", QString::number(grip.x() - 100 * step),
                        QString::number(grip.y() - 100 * step)});
        QTest::qWait(30);
    }
    run("xdotool", {"mouseup", "1"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.size() == QSize(280, 56); }, 3000))
        << w.width() << "x" << w.height();
    EXPECT_EQ(w.geometry().topLeft(), topLeft);
    EXPECT_EQ(view().layout(), MiniPlayer::Layout::bar);
    EXPECT_FALSE(panel->dragStart().has_value());
}

TEST_F(MiniPlayerDesktopTest, TheFrameIsRestoredByANewPanelAndAFrameOffEveryScreenIsCentred) {
    QWidget& w = shown({300, 340});
    w.setGeometry(110, 90, 320, 260);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.geometry() == QRect(110, 90, 320, 260); }, 3000));
    panel->hide();

    MiniPlayerPanel again(*model, *store, artwork.get());
    again.show({});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(again.window()));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return again.window()->geometry() == QRect(110, 90, 320, 260); }, 3000))
        << again.window()->x() << "," << again.window()->y();
    again.hide();

    // A frame kept on a screen that is gone.
    QWidget far;
    far.setGeometry(-6000, -6000, 300, 340);
    Setting<QByteArray>(*store, keys::miniPlayerFrame).set(far.saveGeometry());
    MiniPlayerPanel centred(*model, *store, artwork.get());
    centred.show({});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(centred.window()));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return (centred.window()->geometry().center() - screen.center()).manhattanLength() <= 2;
        },
        3000));
    EXPECT_EQ(centred.window()->size(), QSize(300, 340));
    centred.hide();
}

TEST_F(MiniPlayerDesktopTest, ALanguageChangeRenewsTheTextsButNotTheWindowName) {
    QWidget& w = shown({300, 340});
    EXPECT_TRUE(property(w.winId(), "_NET_WM_NAME").contains("\"Mini Player\""));
    model->setLanguage(AppLanguage::ko);
    QTest::qWait(50);
    EXPECT_EQ(child("close")->accessibleName(), QString::fromUtf8("미니 플레이어 닫기"));
    EXPECT_TRUE(property(w.winId(), "_NET_WM_NAME").contains("\"Mini Player\""));
}

TEST_F(MiniPlayerDesktopTest, TheCornersShowWhatLiesBehind) {
    QScreen* screen = QGuiApplication::primaryScreen();
    open({300, 340});
    QWidget* w = panel->window();
    const QRect frame = w->geometry();
    panel->hide();
    QTest::qWait(100);
    const QImage behind =
        screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
    panel->show({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewable(w->winId()); }, 3000));
    QTest::qWait(150);
    const QImage over =
        screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
    test::saveShot(over, "miniplayer-desktop-cover");
    EXPECT_EQ(over.pixelColor(0, 0), behind.pixelColor(0, 0)) << "the corner is cut away";
    EXPECT_EQ(over.pixelColor(frame.width() - 1, frame.height() - 1),
              behind.pixelColor(frame.width() - 1, frame.height() - 1));
    EXPECT_NE(over.pixelColor(frame.width() / 2, 20), behind.pixelColor(frame.width() / 2, 20));
}

// Without a compositor the window is cut to its rounded shape: the resize
// grip's strokes lie inside the cut, where the pointer over the tile shows them.
TEST_F(MiniPlayerDesktopTest, TheResizeGripShowsInsideTheCutCorner) {
    QScreen* screen = QGuiApplication::primaryScreen();
    for (const QSize size : {QSize(300, 340), QSize(300, 100)}) {
        SCOPED_TRACE(size.height());
        QWidget& w = shown(size);
        ASSERT_TRUE(view().cutToShape());
        const QRect frame = w.geometry();
        const QPoint inside = view().mapToGlobal(QPoint(view().width() / 2, view().height() / 2));
        run("xdotool",
            {"mousemove", "--sync", QString::number(inside.x()), QString::number(inside.y())});
        ASSERT_TRUE(QTest::qWaitFor([&] { return view().hovering(); }, 3000));
        view().finishAnimations();
        QTest::qWait(150);
        const QImage over =
            screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
        test::saveShot(over, QStringLiteral("miniplayer-desktop-grip-%1").arg(size.height()));
        // Every stroke's middle is lighter than the backdrop beside the grip.
        const QColor ground = over.pixelColor(frame.width() - 24, frame.height() - 24);
        for (const QLineF& stroke : view().gripStrokes()) {
            // The pixel whose square the stroke's middle crosses.
            const QPointF centre = stroke.center();
            const QPoint mid = view().mapTo(&w, QPoint(int(centre.x()), int(centre.y())));
            EXPECT_GT(over.pixelColor(mid).lightness(), ground.lightness() + 25)
                << mid.x() << "," << mid.y() << " " << over.pixelColor(mid).name().toStdString()
                << " on " << ground.name().toStdString();
        }
        run("xdotool", {"mousemove", "--sync", "5", "5"});
        panel->hide();
    }
}

}  // namespace
}  // namespace tolvi
