#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QTest>

#include "Shared/Sound/ScrubBar.h"
#include "Shared/Sound/TrackProgress.h"
#include "tests/support/FontWarmUp.h"
#include "tests/support/Shots.h"
#include "tests/support/SoundFixture.h"

namespace tolvi {
namespace {

using vorodudov::SoundGroup;

TEST(TrackProgressClock, CutsTowardZeroAndStaysInRange) {
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {
        {65.9, "1:05"},
        {3725, "62:05"},
        {0, "0:00"},
        {59.999, "0:59"},
        {std::nan(""), "0:00"},
        {-5, "0:00"},
        {-0.5, "0:00"},
        {1e300, "35791394:07"},
        {std::numeric_limits<double>::infinity(), "35791394:07"},
    };
    for (const Case& c : cases) EXPECT_EQ(TrackProgress::clock(c.seconds), c.text) << c.seconds;
}

class TrackProgressTest : public test::SoundFixture {
protected:
    const QColor backdrop{28, 28, 30};

    void SetUp() override {
        SoundFixture::SetUp();
        test::warmUpFonts();
    }

    // A position view 224 wide: its track is 212.
    std::unique_ptr<TrackProgress> view(TolviModel& model) {
        auto progress = std::make_unique<TrackProgress>(model);
        progress->resize(224, progress->sizeHint().height());
        progress->show();
        return progress;
    }
    void clickBar(TrackProgress& progress, double fraction) {
        ScrubBar* bar = progress.bar();
        const QPoint point(6 + qRound(bar->trackRect().width() * fraction), 7);
        QTest::mouseClick(bar, Qt::LeftButton, {}, point);
    }
};

TEST_F(TrackProgressTest, ShowsTheLocalPlayersPositionAndSeeksIt) {
    auto model = build("jazz", "jazz_1");  // 120 s in the catalog
    model->playAudio();
    test::FakeLocalPlayer* player = players.local();
    ASSERT_NE(player, nullptr);
    player->time = 30.4;
    auto progress = view(*model);
    EXPECT_TRUE(progress->ticking());
    QTest::qWait(300);  // one redraw of the 0.25 s schedule
    EXPECT_DOUBLE_EQ(progress->bar()->value(), 30.4 / 120);
    EXPECT_EQ(progress->elapsedLabel()->text(), "0:30");
    EXPECT_EQ(progress->remainingLabel()->text(), "-1:29");

    clickBar(*progress, 0.5);
    EXPECT_DOUBLE_EQ(player->time, 60);

    // Past its length the time left stays at "-0:00".
    player->time = 130;
    progress->refresh();
    EXPECT_EQ(progress->remainingLabel()->text(), "-0:00");
    EXPECT_EQ(progress->bar()->shown(), 1.0);
    // A position that is no number reads as the start.
    player->time = std::nan("");
    progress->refresh();
    EXPECT_EQ(progress->elapsedLabel()->text(), "0:00");

    // Paused: no more redraws until something else asks.
    model->pauseAudio();
    EXPECT_FALSE(progress->ticking());
    player->time = 90;
    QTest::qWait(300);
    EXPECT_EQ(progress->elapsedLabel()->text(), "0:00");
}

// While only sound runs, nothing on screen needs the position: a closed or
// hidden window must not wake the process four times a second. (A minimised
// one is told by the same hide event; the offscreen platform keeps it exposed.)
TEST_F(TrackProgressTest, TicksOnlyWhileOnScreen) {
    auto model = build("jazz", "jazz_1");  // 120 s in the catalog
    model->playAudio();
    test::FakeLocalPlayer* player = players.local();
    ASSERT_NE(player, nullptr);
    player->time = 10;

    QWidget window;
    auto* progress = new TrackProgress(*model, &window);
    EXPECT_FALSE(progress->ticking()) << "made inside a window not shown yet";
    window.resize(224, progress->sizeHint().height());
    window.show();
    EXPECT_TRUE(progress->ticking());
    EXPECT_EQ(progress->elapsedLabel()->text(), "0:10");

    window.hide();
    EXPECT_FALSE(progress->ticking());
    player->time = 20;
    QTest::qWait(300);
    EXPECT_EQ(progress->elapsedLabel()->text(), "0:10") << "read while hidden";

    // Shown again: what was missed is there at once, and it ticks on.
    window.show();
    EXPECT_TRUE(progress->ticking());
    EXPECT_EQ(progress->elapsedLabel()->text(), "0:20");

    // Playing again while hidden does not start it either.
    model->pauseAudio();
    window.hide();
    model->playAudio();
    EXPECT_FALSE(progress->ticking());
    window.show();
    EXPECT_TRUE(progress->ticking());
}

TEST_F(TrackProgressTest, TheStreamWinsOverTheLocalPlayer) {
    auto model = build("lofi", "lofi_2");  // streams
    model->playAudio();
    test::FakeStreamPlayer* stream = players.stream();
    ASSERT_NE(stream, nullptr);
    stream->durationValue = 200;
    stream->time = 50;
    auto progress = view(*model);
    progress->refresh();
    EXPECT_DOUBLE_EQ(progress->bar()->value(), 0.25);
    EXPECT_EQ(progress->remainingLabel()->text(), "-2:30");
    clickBar(*progress, 0.75);
    ASSERT_FALSE(stream->seeks.isEmpty());
    EXPECT_DOUBLE_EQ(stream->seeks.last(), 150);
}

TEST_F(TrackProgressTest, NoTrackShowsAnEmptyBarAndSeeksNothing) {
    auto model = build("none", std::nullopt);
    auto progress = view(*model);
    EXPECT_FALSE(progress->ticking());
    EXPECT_EQ(progress->bar()->value(), 0);
    EXPECT_EQ(progress->elapsedLabel()->text(), "0:00");
    EXPECT_EQ(progress->remainingLabel()->text(), "-0:00");
    clickBar(*progress, 0.6);
    EXPECT_TRUE(players.localRequests.isEmpty());
    EXPECT_TRUE(players.streamRequests.isEmpty());

    const QImage shot = test::grab(*progress, backdrop, 2);
    test::saveShot(shot, "sound-track-progress-empty");
    // Nothing filled: the track is white at 22 % from end to end.
    const QColor track = test::pixel(shot, 8, 7);
    EXPECT_LT(track.lightness(), 90);
    EXPECT_EQ(test::pixel(shot, 100, 7), track);
}

TEST_F(TrackProgressTest, LayoutAndLook) {
    auto model = build("jazz", "jazz_2");  // 90 s
    model->playAudio();
    players.local()->time = 45;
    auto progress = view(*model);
    progress->refresh();
    // The bar over the readouts, 6 apart; the readouts line up with the
    // track's ends, inside the knob's overhang.
    ScrubBar* bar = progress->bar();
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 224, 14));
    EXPECT_EQ(progress->elapsedLabel()->geometry().top(), 14 + 6);
    EXPECT_EQ(progress->elapsedLabel()->geometry().left(), 6);
    EXPECT_EQ(progress->remainingLabel()->geometry().right(), 224 - 6 - 1);
    EXPECT_EQ(progress->elapsedLabel()->font().pixelSize(), 10);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(bar);
    EXPECT_EQ(a->text(QAccessible::Name), "Playback Position");
    EXPECT_EQ(a->text(QAccessible::Value), "50%");

    const QImage shot = test::grab(*progress, backdrop, 2);
    test::saveShot(shot, "sound-track-progress");
    // Half filled.
    EXPECT_EQ(test::pixel(shot, 60, 7), QColor(Qt::white));
    EXPECT_LT(test::pixel(shot, 170, 7).lightness(), 90);
    // The readouts' brightest ink is white at 55 % over the backdrop.
    int brightest = 0;
    const QRect text = progress->elapsedLabel()->geometry();
    for (int y = text.top(); y < text.bottom(); ++y)
        for (int x = text.left(); x < text.right(); ++x)
            brightest = std::max(brightest, test::pixel(shot, x, y).red());
    EXPECT_NEAR(brightest, qRound(backdrop.red() + (255 - backdrop.red()) * 0.55), 6);
}

}  // namespace
}  // namespace tolvi
