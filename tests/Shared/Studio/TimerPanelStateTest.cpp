#include <gtest/gtest.h>

#include "Core/AppLanguage.h"
#include "Core/DefaultsStore.h"
#include "Shared/Studio/TimerPanelState.h"
#include "tests/support/TempHome.h"

using namespace vorodudov;
using namespace tolvi;
using Label = TimerPanelState::StartLabel;
using Sound = TimerPanelState::Sound;

namespace {

const Instant t0(800000000.0);

class TimerPanelRules : public ::testing::Test {
protected:
    void use(const char* code) { tolvi::test::languageStore().setText(AppLanguage::key, code); }
    void SetUp() override { use("en"); }
    void TearDown() override { tolvi::test::languageStore().remove(AppLanguage::key); }
};

FocusSession fresh(FocusPhase phase) {
    FocusSession s;
    s.configure(phase, phase == FocusPhase::rest ? 5 : 25);
    return s;
}

}  // namespace

TEST_F(TimerPanelRules, DialSideFollowsThePanel) {
    struct Case {
        bool compact;
        int width, height, side;
    };
    for (const Case& c : {
             Case{false, 900, 660, 280},  // capped
             Case{true, 700, 660, 260},   // capped lower when compact
             Case{false, 300, 300, 140},  // 300 high: min(260, 70) is raised to the minimum
             Case{true, 300, 300, 140},
             Case{false, 240, 800, 200},  // the width decides
             Case{false, 900, 450, 220},  // the height decides
             Case{false, 0, 0, 140},
         }) {
        EXPECT_EQ(TimerPanelState::dialSide(c.compact, c.width, c.height), c.side)
            << c.compact << " " << c.width << "x" << c.height;
    }
}

TEST_F(TimerPanelRules, StartLabelAndResetSlotReadTheTimeLeft) {
    struct Case {
        const char* name;
        FocusPhase phase;
        bool running;
        double used;  // seconds run before the state is read
        Label label;
        bool reset;
    };
    const Case cases[] = {
        {"untouched focus", FocusPhase::focus, false, 0, Label::startFocus, false},
        {"untouched break", FocusPhase::rest, false, 0, Label::startBreak, false},
        {"just started", FocusPhase::focus, true, 0, Label::pause, true},
        {"running break", FocusPhase::rest, true, 30, Label::pause, true},
        {"paused focus", FocusPhase::focus, false, 1, Label::resume, true},
        {"paused break", FocusPhase::rest, false, 1, Label::resume, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FocusSession s = fresh(c.phase);
        if (c.running || c.used > 0) s.start(t0);
        if (!c.running && c.used > 0) s.pause(t0 + c.used);
        const Instant now = t0 + c.used;
        const auto state = TimerPanelState::of(s, now, std::nullopt, true, false);
        EXPECT_EQ(state.start, c.label);
        EXPECT_EQ(state.resetShown, c.reset);
        EXPECT_EQ(state.running, c.running);
        EXPECT_EQ(state.rest, c.phase == FocusPhase::rest);
    }
}

TEST_F(TimerPanelRules, APreviewMovesTheNumbersButNotTheTitles) {
    const FocusSession s = fresh(FocusPhase::focus);  // 25:00, never started
    const auto state = TimerPanelState::of(s, t0, 37 * 60, true, false);
    EXPECT_EQ(state.seconds, 2220);
    EXPECT_EQ(TimerPanelState::timeText(state.seconds), "37:00");
    EXPECT_EQ(state.start, Label::startFocus);  // not "Resume": 37:00 is not less than 25:00
    EXPECT_FALSE(state.resetShown);

    // A preview at the top disables "5 Minutes More", though the session has room.
    const auto top = TimerPanelState::of(s, t0, 7200, true, false);
    EXPECT_FALSE(top.plusEnabled);
    EXPECT_TRUE(top.minusEnabled);
}

TEST_F(TimerPanelRules, FiveMinuteButtonsAtTheirEdges) {
    struct Case {
        std::int64_t seconds;
        bool minus, plus;
    };
    for (const Case& c : {Case{60, false, true}, Case{61, true, true}, Case{7199, true, true},
                          Case{7200, true, false}, Case{0, false, true}}) {
        FocusSession s;
        s.duration = s.remaining = c.seconds;
        const auto state = TimerPanelState::of(s, t0, std::nullopt, false, false);
        EXPECT_EQ(state.minusEnabled, c.minus) << c.seconds;
        EXPECT_EQ(state.plusEnabled, c.plus) << c.seconds;
    }
}

TEST_F(TimerPanelRules, SoundButtonFollowsTheTrackAndPlayback) {
    const FocusSession s;
    EXPECT_EQ(TimerPanelState::of(s, t0, {}, false, false).sound, Sound::choose);
    EXPECT_EQ(TimerPanelState::of(s, t0, {}, false, true).sound, Sound::choose);
    EXPECT_EQ(TimerPanelState::of(s, t0, {}, true, true).sound, Sound::pause);
    EXPECT_EQ(TimerPanelState::of(s, t0, {}, true, false).sound, Sound::play);
    EXPECT_EQ(TimerPanelState::key(Sound::choose), "Choose a Sound");
    EXPECT_EQ(TimerPanelState::symbol(Sound::choose), "waveform");
    EXPECT_EQ(TimerPanelState::symbol(Sound::pause), "speaker.wave.2");
    EXPECT_EQ(TimerPanelState::symbol(Sound::play), "speaker.slash");
}

TEST_F(TimerPanelRules, TimeTextAndItsSpokenName) {
    struct Case {
        std::int64_t seconds;
        const char* text;
        const char* en;
        const char* ko;
    };
    const Case cases[] = {
        {1499, "24:59", "Time left: 24 minutes, 59 seconds", "남은 시간: 24분 59초"},
        {7200, "120:00", "Time left: 120 minutes", "남은 시간: 120분"},
        {61, "01:01", "Time left: 1 minute, 1 second", "남은 시간: 1분 1초"},
        {0, "00:00", "Time left: 0 seconds", "남은 시간: 0초"},
        // A damaged stored time never reads as negative.
        {-90, "00:00", "Time left: 0 seconds", "남은 시간: 0초"},
        {6000000, "100000:00", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimerPanelState::timeText(c.seconds), c.text);
        if (!c.en) continue;
        use("en");
        EXPECT_EQ(TimerPanelState::timeAccessibleName(c.seconds), c.en);
        use("ko");
        EXPECT_EQ(TimerPanelState::timeAccessibleName(c.seconds), QString::fromUtf8(c.ko));
    }
}
