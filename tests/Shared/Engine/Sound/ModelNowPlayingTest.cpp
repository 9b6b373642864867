// What the model publishes to the desktop's now-playing display and how it
// answers the remote commands, against a fake display.
#include <limits>

#include "tests/support/SoundFixture.h"

using namespace vorodudov;
using namespace tolvi;
using tolvi::test::SoundFixture;
using TimeControl = tolvi::StreamPlayer::TimeControlStatus;

namespace {

using ModelNowPlaying = SoundFixture;

TEST_F(ModelNowPlaying, PublishesTheCurrentTrack) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        QString loop;
        QString track;
        // Where the player stands; none for no player.
        std::optional<double> position;
        bool pause;
        bool repeatOne;
        NowPlayingInfo info;
        bool playing;
        bool offersNext;
    };
    const Case cases[] = {
        {"music, playing",
         "jazz",
         "jazz_2",
         12.5,
         false,
         false,
         {"jazz_2", "Second Line", "Jazz", "Tolvi", 90, 12.5, {}},
         true,
         true},
        {"music, paused at its position",
         "jazz",
         "jazz_1",
         42,
         true,
         true,
         {"jazz_1", "Blue Hour", "Jazz", "Tolvi", 120, 42, {}},
         false,
         true},
        {"ambience",
         "rain",
         "rain_1",
         3,
         false,
         false,
         {"rain_1", "Rain on the Roof", "Rain", "Tolvi", 20, 3, {}},
         true,
         false},
        {"a position that is no number",
         "japan",
         "japan_1",
         nan,
         false,
         false,
         {"japan_1", "Hillside", "Japanese folk", "Tolvi", 80, 0, {}},
         true,
         true},
        {"a position before the start",
         "mix",
         "lr_nocturne",
         -4,
         false,
         false,
         {"lr_nocturne", "Nocturne", "Random mix", "Tolvi", 200, 0, {}},
         true,
         true},
        {"not started",
         "lateromantic",
         "lr_nocturne",
         {},
         false,
         false,
         {"lr_nocturne", "Nocturne", "Late Romantic", "Tolvi", 200, 0, {}},
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        players = {};
        resetCenter();
        store->setBoolean("native.repeatOne", c.repeatOne);
        // The player has not measured the length yet: the catalog's stands in.
        players.localDuration = 0;
        auto model = build(c.loop, c.track);
        if (c.position) {
            model->playAudio();
            players.local()->time = *c.position;
        }
        if (c.pause) {
            model->pauseAudio();
        } else {
            model->updateNowPlaying();
        }
        ASSERT_TRUE(center.info);
        EXPECT_EQ(center.info->trackID, c.info.trackID);
        EXPECT_EQ(center.info->title, c.info.title);
        EXPECT_EQ(center.info->artist, c.info.artist);
        EXPECT_EQ(center.info->album, c.info.album);
        EXPECT_EQ(center.info->duration, c.info.duration);
        EXPECT_EQ(center.info->elapsed, c.info.elapsed);
        EXPECT_TRUE(center.info->artwork.isEmpty());
        EXPECT_EQ(center.playing, c.playing);
        EXPECT_EQ(center.nextTrackEnabled, c.offersNext);
        EXPECT_EQ(center.repeatModeEnabled, c.offersNext);
        EXPECT_EQ(center.repeatOne, c.repeatOne);
    }
}

TEST_F(ModelNowPlaying, SoundOffClearsTheDisplayAndKeepsTheCommands) {
    auto model = build("rain", "rain_1");
    model->playAudio();
    EXPECT_FALSE(center.nextTrackEnabled);
    model->selectGroup(SoundGroup::jazz);
    EXPECT_TRUE(center.nextTrackEnabled);
    ASSERT_TRUE(center.info);

    model->selectGroup(SoundGroup::none);
    EXPECT_FALSE(center.info);
    EXPECT_TRUE(center.nextTrackEnabled);
    EXPECT_TRUE(center.repeatModeEnabled);
    EXPECT_FALSE(model->playing());
}

TEST_F(ModelNowPlaying, AStreamIsShownPlayingOnlyOnceAudible) {
    auto model = build("lofi", "lofi_2");
    model->playAudio();
    settle();
    ASSERT_TRUE(center.info);
    EXPECT_EQ(center.info->trackID, "lofi_2");
    EXPECT_FALSE(center.playing);
    // Not measured yet: the catalog's length.
    EXPECT_EQ(center.info->duration, 110);

    players.stream()->time = 5;
    players.stream()->setTimeControlStatus(TimeControl::playing);
    settle();
    EXPECT_TRUE(center.playing);
    EXPECT_EQ(center.info->elapsed, 5);
}

// The length shown is the one heard once the player has measured it, for a
// file far longer than the catalog says and for a stream, and the display is
// told as soon as it is known.
TEST_F(ModelNowPlaying, TheMeasuredLengthIsShownOnceKnown) {
    auto model = build("lofi", "lofi_1");
    model->playAudio();
    test::FakeLocalPlayer* player = players.local();
    ASSERT_TRUE(player);
    ASSERT_TRUE(center.info);
    EXPECT_EQ(center.info->duration, 100);
    player->durationValue = 7200;
    player->time = 3600;
    emit player->durationChanged();
    settle();
    EXPECT_EQ(center.info->duration, 7200);
    EXPECT_EQ(center.info->elapsed, 3600);

    model->selectGroup(SoundGroup::lofi, QStringLiteral("lofi_2"));
    settle();
    test::FakeStreamPlayer* stream = players.stream();
    ASSERT_TRUE(stream);
    EXPECT_EQ(center.info->duration, 110);
    stream->durationValue = 151;
    emit stream->durationChanged();
    settle();
    EXPECT_EQ(center.info->duration, 151);
}

// A repeat moves the position back to the start without any call of the
// model's: the display is given the real position again, so the desktop
// neither counts on past the end nor misses the jump.
TEST_F(ModelNowPlaying, ARepeatPublishesThePositionAgain) {
    auto model = build("rain", "rain_1");
    model->playAudio();
    test::FakeLocalPlayer* player = players.local();
    ASSERT_TRUE(player);
    const int updates = center.infoUpdates;
    player->time = 0.4;
    emit player->repeated();
    settle();
    EXPECT_EQ(center.infoUpdates, updates + 1);
    ASSERT_TRUE(center.info);
    EXPECT_EQ(center.info->elapsed, 0.4);

    // A repeat told just before its player was dropped is not shown.
    emit player->repeated();
    model->selectGroup(SoundGroup::fire);
    const int later = center.infoUpdates;
    settle();
    EXPECT_EQ(center.infoUpdates, later);
}

TEST_F(ModelNowPlaying, TheVolumeIsShownAndSetFromTheDesktop) {
    vorodudov::FocusSession s;
    s.loop = "jazz";
    s.volume = 0.6;
    store->setData("native.session", s.encode());
    auto model = makeModel([&](TolviModel::Services& services) { services.workspace = nullptr; });
    EXPECT_EQ(center.volume, 0.6);
    model->playAudio();
    ASSERT_TRUE(players.local());

    struct Case {
        double asked;
        double taken;
    };
    for (const Case c : {Case{0.3, 0.3}, Case{-0.5, 0.0}, Case{2.5, 1.0}}) {
        SCOPED_TRACE(c.asked);
        const double before = model->session().volume;
        emit center.changeVolumeCommand(c.asked);
        EXPECT_EQ(model->session().volume, before) << "the command acts in a task of its own";
        settle();
        EXPECT_EQ(model->session().volume, c.taken);
        EXPECT_FLOAT_EQ(players.local()->volumeValue, float(c.taken));
        EXPECT_EQ(center.volume, c.taken);
    }
    // The volume is stored with the session.
    EXPECT_EQ(vorodudov::FocusSession::decode(*store->data("native.session"))->volume, 1.0);
}

TEST_F(ModelNowPlaying, LanguageChangePublishesAgain) {
    auto model = build("jazz", "jazz_1");
    model->playAudio();
    EXPECT_EQ(center.info->album, "Tolvi");
    const int updates = center.infoUpdates;
    model->setLanguage(AppLanguage::ko);
    EXPECT_EQ(center.infoUpdates, updates + 1);
    EXPECT_EQ(center.info->album, QStringLiteral("Tolvi"));
    EXPECT_EQ(center.info->title, QString::fromUtf8("푸른 시간"));
    EXPECT_EQ(center.info->artist, QString::fromUtf8("재즈"));
    EXPECT_TRUE(center.playing);
}

TEST_F(ModelNowPlaying, RemoteCommandsActInAMainThreadTask) {
    auto model = build("jazz", "jazz_1");

    emit center.playCommand();
    EXPECT_FALSE(model->playing());  // not yet: the task runs after the call
    settle();
    EXPECT_TRUE(model->playing());

    emit center.pauseCommand();
    settle();
    EXPECT_FALSE(model->playing());

    emit center.togglePlayPauseCommand();
    settle();
    EXPECT_TRUE(model->playing());
    emit center.togglePlayPauseCommand();
    settle();
    EXPECT_FALSE(model->playing());

    // Next while paused: the display shows the next track and nothing starts.
    emit center.nextTrackCommand();
    settle();
    EXPECT_EQ(model->session().trackID, "jazz_2");
    EXPECT_EQ(center.info->title, "Second Line");
    EXPECT_FALSE(model->playing());
    EXPECT_EQ(players.localRequests.size(), 1);

    emit center.changeRepeatModeCommand(true);
    settle();
    EXPECT_TRUE(model->repeatOne());
    EXPECT_TRUE(center.repeatOne);
    // Asking for "all" or "off" turns the repeat off; the display shows "all".
    emit center.changeRepeatModeCommand(false);
    settle();
    EXPECT_FALSE(model->repeatOne());
    EXPECT_FALSE(center.repeatOne);
    EXPECT_EQ(store->boolean("native.repeatOne"), false);

    // A toggle while a stream buffers pauses it.
    model->selectGroup(SoundGroup::lofi, "lofi_2");
    model->playAudio();
    ASSERT_TRUE(model->streamRequested());
    emit center.togglePlayPauseCommand();
    settle();
    EXPECT_FALSE(model->streamRequested());

    // Next in an ambience finds nothing to do.
    model->selectGroup(SoundGroup::waves);
    emit center.nextTrackCommand();
    settle();
    EXPECT_EQ(model->session().trackID, "waves_1");

    // Commands that arrive after the model is gone do nothing.
    emit center.playCommand();
    model.reset();
    settle();
}

}  // namespace
