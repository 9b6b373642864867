#include <gtest/gtest.h>

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include "Core/AppLanguage.h"
#include "Core/DefaultsStore.h"
#include "Shared/Sound/PlayerButton.h"
#include "Shared/Sound/PressableStyle.h"
#include "Shared/Sound/ScrubBar.h"
#include "Shared/Design/DezedEdire.h"
#include "Shared/Design/ReduceMotion.h"
#include "tests/support/FontWarmUp.h"
#include "tests/support/Shots.h"
#include "tests/support/TempHome.h"

namespace tolvi {
namespace {

// The sound views' backdrop: white content on dark, whatever the appearance.
const QColor kBackdrop(28, 28, 30);

class SoundControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::warmUpFonts();
        use("en");
    }
    void TearDown() override {
        test::languageStore().remove(vorodudov::AppLanguage::key);
        qunsetenv(ReduceMotion::environmentVariable);
        ReduceMotion::setPortal(nullptr);
    }
    static void use(const char* language) {
        test::languageStore().setText(vorodudov::AppLanguage::key, language);
    }
    static void reduceMotion(bool on) {
        qputenv(ReduceMotion::environmentVariable, on ? "1" : "0");
        ReduceMotion::setPortal(nullptr);
    }
    static QColor brightestIn(const QImage& image, const QRectF& box) {
        QColor best = kBackdrop;
        for (int y = int(box.top()); y < int(box.bottom()); ++y)
            for (int x = int(box.left()); x < int(box.right()); ++x) {
                const QColor p = test::pixel(image, x, y);
                if (p.lightness() > best.lightness()) best = p;
            }
        return best;
    }
    static QColor over(const QColor& ink, qreal alpha) {
        return QColor::fromRgbF(kBackdrop.redF() + (ink.redF() - kBackdrop.redF()) * alpha,
                                kBackdrop.greenF() + (ink.greenF() - kBackdrop.greenF()) * alpha,
                                kBackdrop.blueF() + (ink.blueF() - kBackdrop.blueF()) * alpha);
    }
};

TEST_F(SoundControlsTest, PlayerButtonColoursAndDot) {
    struct Case {
        bool active;
        bool enabled;
        QColor ink;  // as drawn over the backdrop
    };
    const Case cases[] = {
        {false, true, over(Qt::white, 0.90)},
        {false, false, over(Qt::white, 0.35)},
        {true, true, DezedEdire::clayOnArt()},
        {true, false, DezedEdire::clayOnArt()},  // an active button keeps its colour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.active ? "active" : "inactive") +
                     (c.enabled ? "" : " disabled"));
        PlayerButton button("Shuffle", "shuffle", 15, c.active, nullptr);
        button.setEnabled(c.enabled);
        EXPECT_EQ(button.size(), QSize(44, 44));
        const QImage shot = test::grab(button, kBackdrop, 2);
        test::saveShot(shot,
                       QString("sound-player-button-%1%2")
                           .arg(c.active ? "active" : "inactive", c.enabled ? "" : "-disabled"));
        const QColor ink = brightestIn(shot, QRectF(22 - 7.5, 22 - 7.5, 15, 15));
        EXPECT_NEAR(ink.red(), c.ink.red(), 3);
        EXPECT_NEAR(ink.green(), c.ink.green(), 3);
        EXPECT_NEAR(ink.blue(), c.ink.blue(), 3);
        // The dot: 4 × 4, its centre 6 above the bottom, only while active.
        const QColor dot = test::pixel(shot, 22, 44 - 6);
        if (c.active) {
            EXPECT_NEAR(dot.red(), DezedEdire::clayOnArt().red(), 3);
            EXPECT_NEAR(dot.blue(), DezedEdire::clayOnArt().blue(), 3);
        } else {
            EXPECT_EQ(dot, kBackdrop);
        }
        EXPECT_EQ(test::pixel(shot, 22, 44 - 1), kBackdrop);
    }

    int presses = 0;
    PlayerButton button("Repeat", "repeat.1", 15, false, [&] { ++presses; });
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(0, 0));
    EXPECT_EQ(presses, 1);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&button);
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_EQ(a->text(QAccessible::Name), "Repeat");
    EXPECT_EQ(button.toolTip(), "Repeat");
}

TEST_F(SoundControlsTest, PressShrinksAndFadesOnASpring) {
    reduceMotion(false);
    PlayerButton button("Play", "play.fill", 20, false, nullptr);
    auto* style = button.findChild<PressableStyle*>();
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->scale(), 1.0);
    EXPECT_EQ(style->opacity(), 1.0);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(22, 22));
    EXPECT_LT(style->pressAmount(), 0.5);  // on its way
    EXPECT_TRUE(QTest::qWaitFor([&] { return style->pressAmount() == 1.0; }, 1000));
    EXPECT_DOUBLE_EQ(style->scale(), 0.94);
    EXPECT_DOUBLE_EQ(style->opacity(), 0.8);
    // Drawn smaller and fainter while held.
    const QImage held = test::grab(button, kBackdrop);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(22, 22));
    EXPECT_TRUE(QTest::qWaitFor([&] { return style->pressAmount() == 0.0; }, 1000));
    const QImage released = test::grab(button, kBackdrop);
    EXPECT_LT(brightestIn(held, QRectF(0, 0, 44, 44)).lightness(),
              brightestIn(released, QRectF(0, 0, 44, 44)).lightness());

    reduceMotion(true);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(22, 22));
    EXPECT_EQ(style->pressAmount(), 1.0);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(22, 22));
    EXPECT_EQ(style->pressAmount(), 0.0);
}

class ScrubBarTest : public SoundControlsTest {
protected:
    QList<double> chosen;
    std::unique_ptr<ScrubBar> bar;

    // A bar whose track is 200 wide (the widget 212: 6 on either side for the knob).
    ScrubBar& makeBar(double value) {
        bar = std::make_unique<ScrubBar>(value, "Playback Position",
                                         [this](double f) { chosen << f; });
        bar->resize(212, ScrubBar::kHeight);
        bar->show();
        return *bar;
    }
    QPoint at(double fraction) const { return QPoint(6 + qRound(200 * fraction), 7); }
};

TEST_F(ScrubBarTest, AClickChoosesAtReleaseAndDragsStopAtTheEnds) {
    makeBar(0.3);
    EXPECT_EQ(bar->trackRect().width(), 200);
    QTest::mousePress(bar.get(), Qt::LeftButton, {}, at(0.75));
    EXPECT_TRUE(chosen.isEmpty());  // not before the release
    EXPECT_DOUBLE_EQ(bar->shown(), 0.75);
    EXPECT_TRUE(bar->active());
    QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, at(0.75));
    ASSERT_EQ(chosen, QList<double>{0.75});
    EXPECT_DOUBLE_EQ(bar->shown(), 0.3);  // the host's value until it passes a new one

    struct Case {
        QPoint end;
        double chosen;
    };
    for (const Case c : {Case{QPoint(-50, 7), 0.0}, Case{QPoint(400, 30), 1.0},
                         Case{QPoint(0, 7), 0.0}, Case{QPoint(211, 7), 1.0}}) {
        chosen.clear();
        QTest::mousePress(bar.get(), Qt::LeftButton, {}, at(0.5));
        QMouseEvent move(QEvent::MouseMove, c.end, bar->mapToGlobal(c.end), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar.get(), &move);
        EXPECT_TRUE(chosen.isEmpty());  // nothing while dragging
        EXPECT_DOUBLE_EQ(*bar->dragging(), c.chosen);
        QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, c.end);
        EXPECT_EQ(chosen, QList<double>{c.chosen}) << c.end.x();
        EXPECT_FALSE(bar->dragging());
    }
}

TEST_F(ScrubBarTest, AccessibleSliderValueAndSteps) {
    struct Case {
        double value;
        const char* text;
        double up;
        double down;
    };
    const Case cases[] = {
        {0.125, "13%", 0.175, 0.075},  // halves round away from zero
        {0.98, "98%", 1.0, 0.93},      // an increment from 0.98 gives exactly 1
        {0.02, "2%", 0.07, 0.0},
        {1.7, "100%", 1.0, 0.95},  // values outside 0...1 count as their end
        {-3, "0%", 0.05, 0.0},
        {std::nan(""), "0%", 0.05, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        makeBar(c.value);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(bar.get());
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::Slider);
        EXPECT_EQ(a->text(QAccessible::Name), "Playback Position");
        EXPECT_EQ(a->text(QAccessible::Value), c.text);
        EXPECT_EQ(a->childCount(), 0);
        QAccessibleActionInterface* actions = a->actionInterface();
        ASSERT_NE(actions, nullptr);
        chosen.clear();
        actions->doAction(QAccessibleActionInterface::increaseAction());
        actions->doAction(QAccessibleActionInterface::decreaseAction());
        QTest::keyClick(bar.get(), Qt::Key_Right);
        QTest::keyClick(bar.get(), Qt::Key_Left);
        ASSERT_EQ(chosen.size(), 4);
        EXPECT_DOUBLE_EQ(chosen[0], c.up);
        EXPECT_DOUBLE_EQ(chosen[1], c.down);
        EXPECT_DOUBLE_EQ(chosen[2], c.up);
        EXPECT_DOUBLE_EQ(chosen[3], c.down);
        ASSERT_NE(a->valueInterface(), nullptr);
        EXPECT_DOUBLE_EQ(a->valueInterface()->minimumStepSize().toDouble(), 0.05);
    }
    // Steps start from the value, not from a drag in progress.
    makeBar(0.5);
    QTest::mousePress(bar.get(), Qt::LeftButton, {}, at(0.9));
    chosen.clear();
    bar->increment();
    EXPECT_EQ(chosen, QList<double>{0.55});
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar.get())->text(QAccessible::Value), "90%");

    use("ko");
    makeBar(0.125);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar.get())->text(QAccessible::Name),
              QString::fromUtf8("재생 위치"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar.get())->text(QAccessible::Value), "13%");
}

TEST_F(ScrubBarTest, LooksIdleAndActive) {
    reduceMotion(true);
    makeBar(0.5);
    const QImage idle = test::grab(*bar, kBackdrop, 2);
    test::saveShot(idle, "sound-scrub-bar-idle");
    // Track 4 px (rows 5 and 8 of 14 inside it): fill white left of the
    // middle, the track white at 22 % right of it; no knob.
    EXPECT_EQ(test::pixel(idle, 50, 6), QColor(Qt::white));
    EXPECT_EQ(test::pixel(idle, 50, 8), QColor(Qt::white));
    const QColor track = over(Qt::white, 0.22);
    EXPECT_NEAR(test::pixel(idle, 160, 7).red(), track.red(), 2);
    EXPECT_EQ(test::pixel(idle, 160, 3), kBackdrop);
    EXPECT_EQ(test::pixel(idle, 106, 2), kBackdrop);  // where the knob would be

    QEnterEvent enter(QPointF(100, 7), QPointF(100, 7), bar->mapToGlobal(QPointF(100, 7)));
    QApplication::sendEvent(bar.get(), &enter);
    EXPECT_TRUE(bar->hovering());
    EXPECT_EQ(bar->activeAmount(), 1.0);
    const QImage active = test::grab(*bar, kBackdrop, 2);
    test::saveShot(active, "sound-scrub-bar-active");
    // The knob, 12 px, centred on the fill's end at x 106; the track 5 thick.
    EXPECT_EQ(test::pixel(active, 106, 2), QColor(Qt::white));
    EXPECT_EQ(test::pixel(active, 106, 12), QColor(Qt::white));
    EXPECT_EQ(test::pixel(active, 160, 4.75).red(), track.red());
    // Its shadow darkens the backdrop just above it.
    EXPECT_LT(test::pixel(active, 106, 0.25).lightness(), kBackdrop.lightness());

    // The knob is never cut at either end.
    for (double value : {0.0, 1.0}) {
        makeBar(value);
        QApplication::sendEvent(bar.get(), &enter);
        const QImage end = test::grab(*bar, kBackdrop, 2);
        const qreal x = value == 0 ? 6 : 206;
        EXPECT_EQ(test::pixel(end, x - 5, 7), QColor(Qt::white)) << value;
        EXPECT_EQ(test::pixel(end, x + 5, 7), QColor(Qt::white)) << value;
    }
}

}  // namespace
}  // namespace tolvi
