#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "Shared/Engine/AppBundle.h"
#include "tests/Linux/Icons/IconsFixture.h"

namespace tolvi {
namespace {

using test::ManualClock;
using test::ReduceMotionSetting;

void saveShot(const QImage& image, const QString& name) {
    QDir().mkpath(TOLVI_BINARY_DIR "/shots");
    image.save(QStringLiteral(TOLVI_BINARY_DIR "/shots/") + name);
}

// ---- the tray animation ----

TEST(MenuBarWave, RunsFromFrameZeroWrapsAndTellsOnlyChanges) {
    ReduceMotionSetting motion(false);
    MenuBarWave wave;
    QSignalSpy told(&wave, &MenuBarWave::frameChanged);
    EXPECT_FALSE(wave.frame().has_value());

    wave.setActive(true);
    EXPECT_EQ(wave.frame(), 0);
    EXPECT_TRUE(wave.running());
    for (int i = 0; i < 63; ++i) wave.advance();
    EXPECT_EQ(wave.frame(), 63);
    wave.advance();
    EXPECT_EQ(wave.frame(), 0);
    EXPECT_EQ(told.count(), 1 + 64);

    // Starting again while frame 0 shows changes nothing anybody sees.
    wave.setActive(true);
    EXPECT_EQ(told.count(), 65);
    // A restart mid-beat goes back to frame 0.
    for (int i = 0; i < 5; ++i) wave.advance();
    wave.setActive(true);
    EXPECT_EQ(wave.frame(), 0);

    // The timer steps it, one frame per 50 ms.
    QTRY_VERIFY_WITH_TIMEOUT(wave.frame().value_or(0) >= 2, 2000);

    told.clear();
    wave.setActive(false);
    EXPECT_FALSE(wave.frame().has_value());
    EXPECT_FALSE(wave.running());
    wave.setActive(false);
    EXPECT_EQ(told.count(), 1);
}

// A viewer that shows every n-th frame gets a timer n times slower stepping n
// frames: the beat keeps 3.2 s. A step that does not divide 64 rounds down
// to one that does; a running beat goes on from the step's frame. Stepped,
// a frame too faint to see at tray size is left out and the one before it
// stays on show for its time too.
TEST(MenuBarWave, AFrameStepWakesLessAndKeepsTheBeat) {
    ReduceMotionSetting motion(false);
    MenuBarWave wave;
    EXPECT_EQ(wave.frameStep(), 1);
    wave.setActive(true);
    for (int i = 0; i < 5; ++i) wave.advance();
    wave.setFrameStep(4);
    EXPECT_EQ(wave.frame(), 4);
    EXPECT_TRUE(wave.running());
    const QList<MenuBarWave::Masks> masks = MenuBarWave::drawFrames(wave.pictureSize());
    const double rest = MenuBarWave::ink(masks[0]);
    const struct {
        int asked;
        int step;
    } cases[] = {{32, 32}, {3, 2}, {64, 64}, {100, 64}, {0, 1}, {16, 16}, {8, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        wave.setFrameStep(c.asked);
        EXPECT_EQ(wave.frameStep(), c.step);
        const QList<int> shown = wave.shownFrames();
        wave.setActive(true);
        QList<int> seen;
        for (int i = 0; i < shown.size(); ++i) {
            seen << *wave.frame();
            wave.advance();
        }
        // One beat: the shown frames in order, then frame 0 again.
        EXPECT_EQ(*wave.frame(), 0);
        EXPECT_EQ(seen, shown);
        QList<int> onStep;
        for (int frame = 0; frame < MenuBarWave::kFrameCount; frame += c.step) {
            const bool faint = MenuBarWave::ink(masks[frame]) < MenuBarWave::kVisibleInk * rest;
            if (c.step == 1 || frame == 0 || !faint) onStep << frame;
        }
        EXPECT_EQ(shown, onStep);
    }
    // Every frame drawn alone holds ink; the flat line between fall and rise
    // (frames 30 to 36) is what stepping leaves out.
    for (int frame : {30, 32, 34}) {
        EXPECT_LT(MenuBarWave::ink(masks[frame]), MenuBarWave::kVisibleInk * rest) << frame;
    }
    for (int frame : {0, 8, 16, 24, 40, 48, 56}) {
        EXPECT_GE(MenuBarWave::ink(masks[frame]), MenuBarWave::kVisibleInk * rest) << frame;
    }
    // The timer keeps time: frame 16 of a 16 step after 0.8 s; with frame
    // 32 left out, frame 16 stays for 1.6 s.
    wave.setFrameStep(16);
    wave.setActive(true);
    QElapsedTimer elapsed;
    elapsed.start();
    QTRY_VERIFY_WITH_TIMEOUT(wave.frame() == 16, 3000);
    EXPECT_GE(elapsed.elapsed(), 16 * MenuBarWave::kIntervalMs - 100);
    QTRY_VERIFY_WITH_TIMEOUT(wave.frame() == 48, 4000);
    EXPECT_GE(elapsed.elapsed(), 48 * MenuBarWave::kIntervalMs - 100);
}

// The ink of one tray picture's pixel: 0 (none) to 255.
int inkAt(const QImage& picture, int x, int y) {
    return qAlpha(picture.pixel(x, y));
}

TEST(MenuBarWave, FramesAreUprightAndFollowTheBeat) {
    ReduceMotionSetting motion(false);
    MenuBarWave wave;
    EXPECT_EQ(wave.pictureSize(), QSize(16, 18));
    wave.setActive(true);

    // Design (x, y) to a 2x picture's pixel: x 318–706 → 0–32, y 268–712 → 0–36.
    const auto at = [](double x, double y) {
        return QPoint(int((x - 318) * 32 / 388), int((y - 268) * 36 / 444));
    };
    const auto ink = [&](const QImage& p, double x, double y) {
        const QPoint px = at(x, y);
        return inkAt(p, px.x(), px.y());
    };

    // Frame 0: the dot at the top, the peak below it.
    const QImage f0 = wave.picture(2);
    ASSERT_EQ(f0.size(), QSize(32, 36));
    EXPECT_GT(ink(f0, 512, 330), 240);  // dot
    EXPECT_GT(ink(f0, 512, 620), 200);  // column
    EXPECT_EQ(ink(f0, 512, 410), 0);    // the gap between them
    EXPECT_EQ(ink(f0, 340, 330), 0);

    // Frame 20 (t 0.3125): flat line, the dot falling.
    for (int i = 0; i < 20; ++i) wave.advance();
    const QImage f20 = wave.picture(2);
    EXPECT_EQ(ink(f20, 512, 600), 0);  // no column
    EXPECT_GT(ink(f20, 512, 382), 240);
    EXPECT_GT(ink(f20, 512, 690), 100);  // the line

    // Frame 40 (t 0.625): the peak rising, no dot.
    for (int i = 0; i < 20; ++i) wave.advance();
    const QImage f40 = wave.picture(2);
    EXPECT_GT(ink(f40, 512, 600), 200);
    EXPECT_EQ(ink(f40, 512, 330), 0);
    EXPECT_EQ(ink(f40, 512, 382), 0);

    // Upright at 1x too: the top rows hold the dot, the bottom ones the line.
    wave.setActive(true);
    const QImage small = wave.picture(1);
    ASSERT_EQ(small.size(), QSize(16, 18));
    int topInk = 0, bottomInk = 0;
    for (int x = 0; x < 16; ++x) {
        for (int y = 0; y < 4; ++y) topInk = std::max(topInk, inkAt(small, x, y));
        for (int y = 14; y < 18; ++y) bottomInk = std::max(bottomInk, inkAt(small, x, y));
    }
    EXPECT_GT(topInk, 200);
    EXPECT_GT(bottomInk, 150);
    EXPECT_GT(inkAt(small, 8, 2), 200);  // the dot's middle
    EXPECT_EQ(inkAt(small, 1, 2), 0);
    EXPECT_EQ(inkAt(small, 8, 5), 0);  // between dot and tip
}

TEST(MenuBarWave, InkFollowsTheSchemeAndChangeIsToldOnce) {
    ReduceMotionSetting motion(false);
    MenuBarWave wave;
    wave.setActive(true);
    const QImage dark = wave.picture(2);
    EXPECT_EQ(dark.pixel(16, 5), qRgba(255, 255, 255, 255));

    QSignalSpy told(&wave, &MenuBarWave::frameChanged);
    wave.setPreferLight(true);
    wave.setPreferLight(true);
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(wave.frame(), 0);
    const QImage light = wave.picture(2);
    EXPECT_EQ(qRed(light.pixel(16, 5)), 0);
    EXPECT_NEAR(qAlpha(light.pixel(16, 5)), 0.85 * 255, 1);
    // Same shapes, other ink.
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_NEAR(qAlpha(light.pixel(x, y)), qAlpha(dark.pixel(x, y)) * 0.85, 1.5);

    // The static picture follows too.
    wave.setActive(false);
    EXPECT_EQ(qRed(wave.picture(2).pixel(16, 5)), 0);
    EXPECT_EQ(wave.image().availableSizes().size(), 2);

    // Every frame on a light and a dark bar, four times larger, to look at.
    const QList<MenuBarWave::Masks> frames = MenuBarWave::drawFrames(wave.pictureSize());
    QImage sheet(16 * 40, 2 * 4 * 48, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&sheet);
    painter.fillRect(0, 0, sheet.width(), 4 * 48, QColor(240, 240, 240));
    painter.fillRect(0, 4 * 48, sheet.width(), 4 * 48, QColor(36, 36, 38));
    for (int half = 0; half < 2; ++half) {
        const QColor inkColour = half == 0 ? QColor::fromRgbF(0, 0, 0, 0.85f) : QColor(Qt::white);
        for (int i = 0; i < frames.size(); ++i) {
            QImage tinted(frames[i].scale2.size(), QImage::Format_ARGB32_Premultiplied);
            tinted.fill(inkColour);
            QPainter tint(&tinted);
            tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            tint.drawImage(0, 0, frames[i].scale2);
            tint.end();
            const QRect cell((i % 16) * 40 + 2, half * 192 + (i / 16) * 48 + 4, 32, 36);
            painter.drawImage(cell, tinted);
        }
    }
    painter.end();
    saveShot(sheet.scaled(sheet.size() * 2), "tray-frames.png");
}

// Every picture the tray gets, at both scales and in both inks: the static
// picture (idle, paused, a break), every frame of the beat, and the static
// picture again under Reduce Motion. The "@2x" picture once loaded with a
// device pixel ratio of 2 and covered only a quarter of its tinted square.
TEST(MenuBarWave, EveryPictureHasInkOnlyInsideTheMark) {
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "dark ink" : "white ink");
        const QColor ink = light ? test::darkInk() : test::whiteInk();
        ReduceMotionSetting motion(false);
        MenuBarWave wave;
        wave.setPreferLight(light);
        const auto check = [&](std::optional<int> frame, const char* what) {
            for (const int scale : {1, 2}) {
                EXPECT_EQ(test::trayPictureFault(wave.picture(scale), frame, scale, ink), QString())
                    << what << " frame " << frame.value_or(-1) << " at " << scale << "x";
            }
        };
        check(std::nullopt, "idle");
        wave.setActive(true);
        for (int i = 0; i < MenuBarWave::kFrameCount; ++i) {
            check(i, "focus");
            wave.advance();
        }
        wave.setActive(false);
        check(std::nullopt, "stopped");
        ReduceMotionSetting reduce(true);
        wave.setActive(true);
        check(std::nullopt, "reduce motion");
    }
}

// A tray that shows its own background decides the ink; without one the
// colour scheme does.
TEST(MenuBarWave, TheTraysBackgroundOverridesTheScheme) {
    ReduceMotionSetting motion(false);
    MenuBarWave wave;
    QSignalSpy told(&wave, &MenuBarWave::frameChanged);
    const auto inkNow = [&] { return QColor::fromRgba(wave.picture(2).pixel(16, 5)); };
    struct Case {
        bool schemeLight;
        std::optional<bool> trayLight;
        bool darkInk;
    };
    const Case cases[] = {{false, std::nullopt, false}, {false, true, true},
                          {true, true, true},           {true, false, false},
                          {true, std::nullopt, true},   {false, std::nullopt, false}};
    bool before = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.schemeLight << " " << c.trayLight.value_or(-1));
        told.clear();
        wave.setPreferLight(c.schemeLight);
        wave.setTrayLight(c.trayLight);
        EXPECT_EQ(wave.darkInk(), c.darkInk);
        EXPECT_EQ(inkNow().red(), c.darkInk ? 0 : 255);
        // Told once when the ink changed, never when it stayed.
        EXPECT_EQ(told.count(), c.darkInk != before ? 1 : 0);
        before = c.darkInk;
    }
}

TEST(MenuBarWave, ReduceMotionKeepsTheStaticPicture) {
    ReduceMotionSetting motion(true);
    MenuBarWave wave;
    const QImage still = wave.picture(2);
    wave.setActive(true);
    EXPECT_FALSE(wave.frame().has_value());
    EXPECT_FALSE(wave.running());
    EXPECT_EQ(wave.picture(2), still);
    // The static picture is the mark at rest.
    EXPECT_GT(inkAt(still, 16, 5), 240);
}

// ---- the window icon ----

TEST(FocusDockIcon, GlowGeometry) {
    const auto g = FocusDockIcon::glows(QRectF(0, 0, 1024, 1024), 0);
    EXPECT_DOUBLE_EQ(g.left.x(), 474.984375);
    EXPECT_DOUBLE_EQ(g.right.x(), 549.015625);
    EXPECT_DOUBLE_EQ(g.left.y(), 662.87890625);
    EXPECT_DOUBLE_EQ(g.right.y(), 662.87890625);
    EXPECT_DOUBLE_EQ(g.radius, 64.77734375);
    // Spread fully, on a tile placed elsewhere: d = 340, radius from 40.
    const auto wide = FocusDockIcon::glows(QRectF(10, 20, 64, 64), 1);
    const double s = 64.0 / 1024;
    EXPECT_DOUBLE_EQ(wide.left.x(), 10 + (100 + 824.0 / 1024 * (512 - 1.15 * 340)) * s);
    EXPECT_DOUBLE_EQ(wide.right.y(), 20 + 662.87890625 * s);
    EXPECT_DOUBLE_EQ(wide.radius, 40 * 1.15 * 824.0 / 1024 * s);
}

class DockIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(QImage(FocusDockIcon::iconPath()).isNull()) << "no icon in the data folder";
        // The window icon the application had before focusing.
        found = QIcon(QPixmap::fromImage(QImage(FocusDockIcon::iconPath())));
        QGuiApplication::setWindowIcon(found);
        // A window with a frame, where the window icon shows.
        window.resize(120, 80);
        window.show();
        ASSERT_TRUE(FocusDockIcon::windowShown());
    }
    void TearDown() override { window.hide(); }
    qint64 windowIconKey() const { return QGuiApplication::windowIcon().cacheKey(); }
    QImage windowPicture() const {
        return QGuiApplication::windowIcon().pixmap(64, 64).toImage().convertToFormat(
            QImage::Format_ARGB32_Premultiplied);
    }

    QIcon found;
    ManualClock time;
    MenuBarWave wave;
    QWidget window;
};

// The window icon shows only in a window's frame, a taskbar or a switcher:
// with no such window on screen nothing is drawn and the redraw timer
// sleeps; the first window shown gets the picture of the moment.
TEST_F(DockIconTest, NothingIsDrawnWhileNoWindowShowsTheIcon) {
    ReduceMotionSetting motion(false);
    window.hide();
    // Like the tray panel and the mini player: no frame, no icon.
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    QWidget floating(nullptr, Qt::Window | Qt::FramelessWindowHint);
    panel.show();
    floating.show();
    EXPECT_FALSE(FocusDockIcon::windowShown());

    FocusDockIcon dock(wave, time.clock());
    QSignalSpy sent(&dock, &FocusDockIcon::pictureSent);
    dock.setFocusing(true);
    EXPECT_TRUE(dock.animating());
    EXPECT_TRUE(wave.running());  // the tray still animates
    EXPECT_FALSE(dock.redrawing());
    time.now += 1.6;  // t = 0.5: the glow shows
    dock.display();
    EXPECT_EQ(sent.count(), 0);
    EXPECT_FALSE(dock.redrawing());

    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 1, 2000);
    EXPECT_EQ(windowPicture(), test::expectedPicture(0.5));
    EXPECT_TRUE(dock.redrawing());

    // The last window goes: the next redraw draws nothing and stops.
    window.hide();
    time.now += 0.1;
    dock.display();
    EXPECT_EQ(sent.count(), 1);
    EXPECT_FALSE(dock.redrawing());

    // Under Reduce Motion the still frame waits for a window too.
    dock.setFocusing(false);
    ReduceMotionSetting reduce(true);
    sent.clear();
    dock.setFocusing(true);
    EXPECT_EQ(sent.count(), 0);
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 1, 2000);
    EXPECT_EQ(windowPicture(), test::expectedPicture(FocusDockIcon::kStillT));
    EXPECT_FALSE(dock.redrawing());
}

TEST_F(DockIconTest, FocusingTheSameTwiceRefreshesOnceAndFalseRestoresBoth) {
    ReduceMotionSetting motion(false);
    FocusDockIcon dock(wave, time.clock());
    dock.setFocusing(true);
    EXPECT_TRUE(dock.animating());
    EXPECT_EQ(wave.frame(), 0);
    wave.advance();
    wave.advance();
    time.now += 1.0;
    dock.setFocusing(true);  // no refresh: the beat goes on
    EXPECT_EQ(wave.frame(), 2);
    EXPECT_TRUE(dock.animating());

    time.now += 0.6;  // t = 0.5: a glow goes out
    dock.display();
    EXPECT_NE(windowIconKey(), found.cacheKey());

    dock.setFocusing(false);
    EXPECT_FALSE(dock.animating());
    EXPECT_FALSE(wave.frame().has_value());
    EXPECT_FALSE(wave.running());
    EXPECT_EQ(windowIconKey(), found.cacheKey());
}

TEST_F(DockIconTest, GlowAtHalfBeatOnlyChangesAreSent) {
    ReduceMotionSetting motion(false);
    FocusDockIcon dock(wave, time.clock());
    QSignalSpy sent(&dock, &FocusDockIcon::pictureSent);
    const double start = time.now;
    dock.setFocusing(true);
    // t = 0: no glow, the window keeps its icon and nothing is written, and
    // nothing is drawn until the glow begins.
    EXPECT_EQ(sent.count(), 0);
    EXPECT_NEAR(dock.redrawIntervalMs(), 0.46 * 3200, 1);
    EXPECT_EQ(windowIconKey(), found.cacheKey());

    time.now = start + 1.6;  // t = 0.5
    dock.display();
    ASSERT_EQ(sent.count(), 1);
    const QImage glowing = windowPicture();
    EXPECT_EQ(glowing, test::expectedPicture(0.5));
    dock.display();  // the same moment again: the same picture, not sent
    EXPECT_EQ(sent.count(), 1);

    // Warmer where the glow sits, untouched away from it.
    const QImage plain = test::expectedPicture(0);
    const QPoint glow = test::leftGlowAtHalfBeat();
    EXPECT_GT(qGreen(glowing.pixel(glow)), qGreen(plain.pixel(glow)) + 20);
    EXPECT_GT(qBlue(glowing.pixel(glow)), qBlue(plain.pixel(glow)) + 15);
    EXPECT_EQ(glowing.pixel(32, 10), plain.pixel(32, 10));
    EXPECT_EQ(glowing.pixel(4, 4), plain.pixel(4, 4));

    QImage shot(3 * 72, 72, QImage::Format_ARGB32_Premultiplied);
    shot.fill(QColor(236, 236, 236));
    QPainter painter(&shot);
    painter.drawImage(4, 4, plain);
    painter.drawImage(76, 4, glowing);
    painter.drawImage(148, 4, test::expectedPicture(FocusDockIcon::kStillT));
    painter.end();
    saveShot(shot.scaled(shot.size() * 3), "window-icon-plain-half-still.png");

    // A whole beat at the redraw rate: pictures go out only while the glow
    // changes, plus one plain picture when it ends.
    time.now = start + 3.2;  // the next beat's start: plain again
    dock.display();
    EXPECT_EQ(windowIconKey(), found.cacheKey());
    sent.clear();
    int glowFrames = 0;
    int quietSends = 0;  // sends on a tick without glow after one without glow
    bool glowedBefore = false;
    for (int tick = 1; tick < 39; ++tick) {
        time.now = start + 3.2 + tick / 12.0;
        const qsizetype before = sent.count();
        dock.display();
        const bool glows = MarkBeat::pose(tick / 12.0 / 3.2).glow > 0;
        if (glows) {
            ++glowFrames;
            EXPECT_EQ(dock.redrawIntervalMs(), FocusDockIcon::kIntervalMs);
        }
        if (!glows && !glowedBefore && sent.count() != before) ++quietSends;
        glowedBefore = glows;
    }
    EXPECT_EQ(quietSends, 0);
    // Past the glow the timer sleeps until it returns, at 0.46 of the next beat.
    EXPECT_NEAR(dock.redrawIntervalMs(), (1.46 - 38 / 12.0 / 3.2) * 3200, 2);
    // Each glowing tick changes the picture, save the faintest at either end.
    EXPECT_GE(sent.count(), glowFrames - 2);
    EXPECT_LE(sent.count(), glowFrames + 1);
    EXPECT_EQ(windowIconKey(), found.cacheKey());
    EXPECT_LT(glowFrames, 38 / 2);
}

TEST_F(DockIconTest, ReduceMotionShowsTheStillFrameAndTheStaticTray) {
    ReduceMotionSetting motion(true);
    FocusDockIcon dock(wave, time.clock());
    QSignalSpy sent(&dock, &FocusDockIcon::pictureSent);
    dock.setFocusing(true);
    EXPECT_FALSE(dock.animating());
    EXPECT_FALSE(wave.frame().has_value());
    EXPECT_FALSE(wave.running());
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(windowPicture(), test::expectedPicture(0.5800000000000001));
    time.now += 1.3;
    dock.display();
    EXPECT_EQ(sent.count(), 1);
    // The environment wins over the desktop's setting.
    motion.setDesktop(false);
    EXPECT_FALSE(dock.animating());
}

TEST_F(DockIconTest, ReduceMotionOffMidFocusRestartsBothFromTheBeatsStart) {
    ReduceMotionSetting motion(std::nullopt);
    motion.setDesktop(true);
    FocusDockIcon dock(wave, time.clock());
    dock.setFocusing(true);
    EXPECT_FALSE(dock.animating());
    EXPECT_NE(windowIconKey(), found.cacheKey());  // the still frame

    time.now += 7.7;
    motion.setDesktop(false);
    EXPECT_TRUE(dock.animating());
    EXPECT_EQ(wave.frame(), 0);
    EXPECT_TRUE(wave.running());
    // t = 0 again: plain.
    EXPECT_EQ(windowIconKey(), found.cacheKey());
    time.now += 1.6;
    dock.display();
    EXPECT_EQ(windowPicture(), test::expectedPicture(0.5));

    // And on again: the still frame, no timers.
    motion.setDesktop(true);
    EXPECT_FALSE(dock.animating());
    EXPECT_FALSE(wave.running());
    EXPECT_EQ(windowPicture(), test::expectedPicture(FocusDockIcon::kStillT));
}

TEST_F(DockIconTest, WithoutAnIconFileTheWindowIconIsNeverReplaced) {
    ReduceMotionSetting motion(false);
    QTemporaryDir bundle;
    AppBundle::setRoot(bundle.path());
    FocusDockIcon dock(wave, time.clock());
    AppBundle::setRoot(QString());
    QSignalSpy sent(&dock, &FocusDockIcon::pictureSent);
    EXPECT_FALSE(dock.hasIcon());

    dock.setFocusing(true);
    EXPECT_TRUE(wave.running());  // the tray still animates
    EXPECT_EQ(wave.frame(), 0);
    for (const double t : {1.6, 2.0, 2.5}) {
        time.now += t;
        dock.display();
    }
    motion.setDesktop(true);
    dock.setFocusing(false);
    EXPECT_EQ(sent.count(), 0);
    EXPECT_EQ(windowIconKey(), found.cacheKey());
}

}  // namespace
}  // namespace tolvi
