#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Core/AppLanguage.h"
#include "Core/DefaultsStore.h"
#include "Linux/MiniPlayer/MiniPlayerRules.h"
#include "tests/support/TempHome.h"

namespace tolvi {
namespace {

using namespace MiniPlayerRules;
using vorodudov::FocusPhase;
using vorodudov::FocusSession;
using vorodudov::Instant;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

class MiniPlayerRulesTest : public ::testing::Test {
protected:
    void SetUp() override { test::languageStore().setText(vorodudov::AppLanguage::key, "en"); }
    void TearDown() override { test::languageStore().remove(vorodudov::AppLanguage::key); }
};

TEST_F(MiniPlayerRulesTest, MoveFollowsThePointerWithoutClamping) {
    const DragStart start{DragKind::move, {500, 400}, {100, 100, 300, 340}};
    EXPECT_EQ(draggedFrame(start, {530, 380}, {280, 56}, {420, 480}), QRect(130, 80, 300, 340));
    // Far off every screen: the window goes where the pointer takes it.
    EXPECT_EQ(draggedFrame(start, {-900, -900}, {280, 56}, {420, 480}),
              QRect(-1300, -1200, 300, 340));
}

TEST_F(MiniPlayerRulesTest, ResizeKeepsTheTopLeftAndStaysWithinTheLimits) {
    const DragStart start{DragKind::resize, {400, 440}, {100, 100, 300, 340}};
    struct Case {
        QPoint pointer;
        QSize size;
    } cases[] = {
        {{420, 480}, {320, 380}},    // down makes it taller (y grows downwards)
        {{0, 0}, {280, 56}},         // past the minimum
        {{2000, 2000}, {420, 480}},  // past the maximum
        {{380, 2000}, {280, 480}},   // each side on its own
    };
    for (const Case& c : cases) {
        const QRect frame = draggedFrame(start, c.pointer, {280, 56}, {420, 480});
        EXPECT_EQ(frame.topLeft(), QPoint(100, 100));
        EXPECT_EQ(frame.size(), c.size) << c.pointer.x() << "," << c.pointer.y();
    }
}

TEST_F(MiniPlayerRulesTest, LayoutAndRadiusFollowTheHeight) {
    struct Case {
        int height;
        Layout layout;
        qreal radius;
    } cases[] = {{56, Layout::bar, 16},   {139, Layout::bar, 16},   {140, Layout::card, 20},
                 {259, Layout::card, 20}, {260, Layout::cover, 20}, {480, Layout::cover, 20}};
    for (const Case& c : cases) {
        EXPECT_EQ(layoutFor(c.height), c.layout) << c.height;
        EXPECT_EQ(radius(layoutFor(c.height)), c.radius) << c.height;
    }
}

TEST_F(MiniPlayerRulesTest, StartedAndTheRoundButtonsLabel) {
    const Instant now(1000);
    FocusSession fresh;
    fresh.duration = fresh.remaining = 1500;
    FocusSession freshBreak = fresh;
    freshBreak.phase = FocusPhase::rest;
    FocusSession paused = fresh;
    paused.remaining = 1499;
    FocusSession running = fresh;
    running.ends =
        Instant(now.secondsSinceReference() + 1500);  // not a second gone yet, but running
    struct Case {
        const char* name;
        FocusSession session;
        bool started;
        QString label;
    } cases[] = {{"fresh", fresh, false, "Start Focus"},
                 {"fresh break", freshBreak, false, "Start Break"},
                 {"paused after a second", paused, true, "Resume"},
                 {"running", running, true, "Pause"}};
    for (const Case& c : cases) {
        EXPECT_EQ(started(c.session, now), c.started) << c.name;
        EXPECT_EQ(startLabelKey(c.session, now), c.label) << c.name;
    }
}

TEST_F(MiniPlayerRulesTest, SoundButtonCases) {
    struct Case {
        bool track, playing, stream;
        SoundAction action;
        QString title, symbol;
    } cases[] = {
        {false, true, true, SoundAction::chooseSound, "Choose a Sound", "waveform"},
        {true, true, false, SoundAction::pauseSound, "Pause Sound", "speaker.wave.2.fill"},
        // Asked to stream, not audible yet: already offers the pause.
        {true, false, true, SoundAction::pauseSound, "Pause Sound", "speaker.wave.2.fill"},
        {true, false, false, SoundAction::playSound, "Play Sound", "speaker.slash.fill"},
    };
    for (const Case& c : cases) {
        const SoundAction a = soundAction(c.track, c.playing, c.stream);
        EXPECT_EQ(a, c.action);
        EXPECT_EQ(soundTitleKey(a), c.title);
        EXPECT_EQ(soundSymbol(a), c.symbol);
    }
}

TEST_F(MiniPlayerRulesTest, SubtitleAndItsSize) {
    FocusSession s;
    vorodudov::LoopTrack t;
    t.id = "jazz_2";
    t.title = "Blue Hour";
    EXPECT_EQ(subtitle(s, t), QString("Focus \u00B7 Blue Hour"));
    EXPECT_EQ(subtitle(s, std::nullopt), QString("Focus \u00B7 No Sound"));
    test::languageStore().setText(vorodudov::AppLanguage::key, "ko");
    EXPECT_TRUE(subtitle(s, std::nullopt).endsWith(QString::fromUtf8("사운드 없음")));
    EXPECT_EQ(subtitleSize(17), 11);
    EXPECT_EQ(subtitleSize(20), 11);
    EXPECT_EQ(subtitleSize(21), 13);
    EXPECT_EQ(subtitleSize(28), 13);
}

TEST_F(MiniPlayerRulesTest, TimesOfTheReadout) {
    EXPECT_EQ(clockText(3725), "62:05");
    EXPECT_EQ(clockText(0), "0:00");
    EXPECT_EQ(clockText(-5), "0:00");
    FocusSession s;
    s.duration = s.remaining = 1500;
    const Times fresh = times(s, Instant(0));
    EXPECT_EQ(fresh.elapsed, "0:00");
    EXPECT_EQ(fresh.total, "25:00");
    s.duration = 3725;
    s.remaining = 0;
    EXPECT_EQ(times(s, Instant(0)).elapsed, "62:05");
    // A stored remainder above the duration never reads negative.
    s.remaining = 4000;
    EXPECT_EQ(times(s, Instant(0)).elapsed, "0:00");
}

TEST_F(MiniPlayerRulesTest, FillAndPercent) {
    struct Case {
        double progress;
        double fill;
        QString percent;
    } cases[] = {{nan, 0, "0%"},      {inf, 1, "0%"},       {-inf, 0, "0%"},
                 {-1, 0, "0%"},       {2, 1, "100%"},       {0.125, 0.125, "13%"},
                 {0.42, 0.42, "42%"}, {0.005, 0.005, "1%"}, {1e300, 1, "100%"},
                 {0, 0, "0%"}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(fill(c.progress), c.fill) << c.progress;
        EXPECT_EQ(percentText(c.progress), c.percent) << c.progress;
    }
}

}  // namespace
}  // namespace tolvi
