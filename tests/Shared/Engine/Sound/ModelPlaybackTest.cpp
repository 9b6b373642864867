// Playback of shipped files, stored copies and streams, its failures and the
// timer's sound steps, on fake players.
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <limits>

#include "Core/MusicLibrary.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/SoundFixture.h"

using namespace vorodudov;
using namespace tolvi;
using tolvi::test::FakeLocalPlayer;
using tolvi::test::FakeStreamPlayer;
using tolvi::test::SoundFixture;
using TimeControl = tolvi::StreamPlayer::TimeControlStatus;
using ItemStatus = tolvi::StreamPlayer::ItemStatus;

namespace {

const QString kNotFound = QStringLiteral("Couldn't find the audio file.");
const QString kCannotPlay = QStringLiteral("Couldn't play the sound.");
const QString kCannotStream =
    QStringLiteral("Couldn't stream this track. Check your connection and try again.");
const QString kCannotRemove = QStringLiteral("Couldn't remove the download. Please try again.");

QString korean(const QString& english) {
    if (english == kNotFound) return QString::fromUtf8("오디오 파일을 찾을 수 없어요.");
    if (english == kCannotPlay) return QString::fromUtf8("소리를 재생할 수 없어요.");
    if (english == kCannotStream)
        return QString::fromUtf8(
            "이 트랙을 스트리밍할 수 없어요. 연결 상태를 확인하고 다시 시도해 주세요.");
    if (english == kCannotRemove)
        return QString::fromUtf8("다운로드한 파일을 삭제할 수 없어요. 다시 시도해 주세요.");
    return english;
}

using ModelPlayback = SoundFixture;

TEST_F(ModelPlayback, PlaysFromTheFirstSourceThatHasTheTrack) {
    struct Case {
        const char* name;
        QString loop;
        QString track;
        std::function<void(SoundFixture&)> setUp;
        // Exactly one of these is expected.
        QUrl local;
        QUrl stream;
        QString notice;
    };
    const QString one = "audio/raraza/lofi/one.m4a";
    const QString two = "audio/raraza/lofi/two.m4a";
    const Case cases[] = {
        {"shipped", "jazz", "jazz_1", {}, shipped("jazz/one.wav"), {}, {}},
        {"shipped wins over a stored copy and the store",
         "lofi",
         "lofi_1",
         [&](SoundFixture& f) { writeFile(f.shippedPath("raraza/lofi/one.m4a"), "RIFF"); },
         shipped("raraza/lofi/one.m4a"),
         {},
         {}},
        {"stored copy wins over the store", "lofi", "lofi_1", {}, storedCopy(one), {}, {}},
        {"the store", "lofi", "lofi_2", {}, {}, remote(two), {}},
        {"not in the manifest", "lofi", "lofi_3", {}, {}, {}, kNotFound},
        {"no base address",
         "lofi",
         "lofi_2",
         [](SoundFixture& f) { f.musicBase.clear(); },
         {},
         {},
         kNotFound},
        {"a plain http base is refused",
         "lofi",
         "lofi_2",
         [](SoundFixture& f) { f.musicBase = "http://127.0.0.1:9/store/"; },
         {},
         {},
         kNotFound},
        {"a stored copy that vanished streams",
         "lofi",
         "lofi_1",
         [&](SoundFixture& f) { QFile::remove(f.copyPath(one)); },
         {},
         remote(one),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        players = {};
        musicBase = "https://music.example/store/";
        QDir(shippedPath("raraza")).removeRecursively();
        writeBundle();
        if (c.setUp) c.setUp(*this);
        auto model = build(c.loop, c.track);
        model->playAudio();

        EXPECT_EQ(model->notice(), c.notice);
        if (!c.local.isEmpty()) {
            EXPECT_EQ(players.localRequests, QList<QUrl>{c.local});
            EXPECT_TRUE(model->playing());
            ASSERT_TRUE(model->player());
            EXPECT_EQ(model->player()->volume(), float(model->session().volume));
        } else {
            EXPECT_TRUE(players.localRequests.isEmpty());
        }
        if (!c.stream.isEmpty()) {
            EXPECT_EQ(players.streamRequests, QList<QUrl>{c.stream});
            // Requested but not audible until the stream says it plays.
            EXPECT_TRUE(model->streamRequested());
            EXPECT_FALSE(model->playing());
            EXPECT_TRUE(players.stream()->requested);
        } else {
            EXPECT_TRUE(players.streamRequests.isEmpty());
            EXPECT_FALSE(model->streamRequested());
        }
        if (!c.notice.isEmpty()) {
            EXPECT_FALSE(model->playing());
        }
    }
}

// Every failure ends in a consistent state and at most one line, in English and Korean.
TEST_F(ModelPlayback, EveryFailureEndsInItsNotice) {
    enum class After { idle, localKept, streamKept };
    struct Case {
        const char* name;
        QString loop;
        QString track;
        std::function<void(SoundFixture&, TolviModel&)> act;
        QString notice;
        After after;
    };
    const Case cases[] = {
        {"empty list",
         "none",
         "",
         [](SoundFixture&, TolviModel& m) { m.playAudio(); },
         {},
         After::idle},
        {"no address", "lofi", "lofi_3", [](SoundFixture&, TolviModel& m) { m.playAudio(); },
         kNotFound, After::idle},
        {"no player for the file", "jazz", "jazz_1",
         [](SoundFixture& f, TolviModel& m) {
             f.players.unopenable.insert(f.shipped("jazz/one.wav"));
             m.playAudio();
         },
         kCannotPlay, After::idle},
        {"the player does not start", "jazz", "jazz_1",
         [](SoundFixture& f, TolviModel& m) {
             f.players.localStartsSucceed = false;
             m.playAudio();
         },
         kCannotPlay, After::localKept},
        {"a play-through ends unsuccessfully", "jazz", "jazz_1",
         [](SoundFixture& f, TolviModel& m) {
             m.playAudio();
             f.players.local()->finishPlayThrough(false);
             settle();
         },
         kCannotPlay, After::localKept},
        {"the stream item fails while requested", "lofi", "lofi_2",
         [](SoundFixture& f, TolviModel& m) {
             m.playAudio();
             settle();
             f.players.stream()->setStatus(ItemStatus::failed);
             settle();
         },
         kCannotStream, After::idle},
        {"the stream breaks off while playing", "lofi", "lofi_2",
         [](SoundFixture& f, TolviModel& m) {
             m.playAudio();
             f.players.stream()->setStatus(ItemStatus::readyToPlay);
             f.players.stream()->setTimeControlStatus(TimeControl::playing);
             settle();
             f.players.stream()->failBeforeEnd();
             settle();
         },
         kCannotStream, After::idle},
        {"the stream fails while paused",
         "lofi",
         "lofi_2",
         [](SoundFixture& f, TolviModel& m) {
             m.playAudio();
             m.pauseAudio();
             f.players.stream()->setStatus(ItemStatus::failed);
             settle();
         },
         {},
         After::idle},
        {"removing the download fails", "lofi", "lofi_1",
         [](SoundFixture& f, TolviModel& m) {
             m.playAudio();
             // A folder in the copy's place cannot be deleted as a file.
             const QString copy = f.copyPath("audio/raraza/lofi/one.m4a");
             QFile::remove(copy);
             writeFile(copy + "/inside", "x");
             m.removePlaylist();
         },
         kCannotRemove, After::idle},
    };
    for (const char* language : {"en", "ko"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(language) + ": " + c.name);
            store->setText(AppLanguage::key, language);
            players = {};
            resetCenter();
            QDir(musicFolder()).removeRecursively();
            writeBundle();
            auto model = build(c.loop, c.track);
            c.act(*this, *model);

            const QString expected =
                c.notice.isEmpty() || QString(language) == "en" ? c.notice : korean(c.notice);
            EXPECT_EQ(model->notice(), expected);
            EXPECT_FALSE(model->playing());
            EXPECT_FALSE(model->streamRequested());
            EXPECT_EQ(model->player() != nullptr, c.after == After::localKept);
            EXPECT_EQ(model->stream() != nullptr, c.after == After::streamKept);
            // The desktop does not go on showing sound that stopped.
            EXPECT_FALSE(center.playing);
        }
    }
}

TEST_F(ModelPlayback, TheEndOfALocalTrackMovesOnOnlyWhileItPlays) {
    auto model = build("jazz", "jazz_1");
    model->playAudio();
    QPointer<FakeLocalPlayer> first = players.local();
    first->finishPlayThrough(true);
    // The end is handled in a main-thread task of its own.
    EXPECT_EQ(model->session().trackID, "jazz_1");
    settle();
    EXPECT_EQ(model->session().trackID, "jazz_2");
    EXPECT_TRUE(first.isNull());
    ASSERT_TRUE(players.local());
    EXPECT_EQ(players.local()->url(), shipped("jazz/two.wav"));
    EXPECT_TRUE(model->playing());
    EXPECT_EQ(storedSession()->trackID, "jazz_2");

    // Paused in the instant between the end and its task: the track stays.
    players.local()->finishPlayThrough(true);
    model->pauseAudio();
    settle();
    EXPECT_EQ(model->session().trackID, "jazz_2");
    EXPECT_FALSE(model->playing());

    // The end of a player that was dropped meanwhile is ignored.
    model->playAudio();
    QPointer<FakeLocalPlayer> second = players.local();
    second->finishPlayThrough(false);
    model->nextTrack(false);  // drops it before the task runs
    settle();
    EXPECT_EQ(model->session().trackID, "jazz_3");
    EXPECT_TRUE(model->playing());
    EXPECT_TRUE(model->notice().isEmpty());
}

// A local track whose sound server went away is not said to play while it
// waits for the server; it is again once the server is back, and a failure
// that ends the wait is said, although the model had it paused meanwhile.
TEST_F(ModelPlayback, ALocalTrackFollowsItsSoundServer) {
    auto model = build("waves", "waves_1");
    model->playAudio();
    FakeLocalPlayer* player = players.local();
    ASSERT_TRUE(player);
    ASSERT_TRUE(model->playing());

    player->setServerThere(false);
    settle();
    EXPECT_FALSE(model->playing());
    EXPECT_FALSE(center.playing);
    EXPECT_TRUE(player->playing);
    // A play meanwhile asks the player again, and still says nothing plays.
    model->playAudio();
    EXPECT_EQ(player->playCalls, 2);
    EXPECT_FALSE(model->playing());

    player->setServerThere(true);
    settle();
    EXPECT_TRUE(model->playing());
    EXPECT_TRUE(center.playing);
    EXPECT_TRUE(model->notice().isEmpty());

    // Away again, and for good this time.
    player->setServerThere(false);
    settle();
    player->finishPlayThrough(false);
    settle();
    EXPECT_FALSE(model->playing());
    EXPECT_EQ(model->notice(), kCannotPlay);
    EXPECT_EQ(model->player(), player);

    // Paused by the user, the server's return starts nothing.
    model->pauseAudio();
    player->setServerThere(true);
    settle();
    EXPECT_FALSE(model->playing());
}

TEST_F(ModelPlayback, LoopingByGroupAndRepeatSwitch) {
    struct Case {
        const char* name;
        QString loop;
        QString track;
        bool repeatOne;
        int loops;  // of the player; 1 stands for no player at all
    };
    const Case cases[] = {
        {"ambience", "waves", "waves_1", false, -1},
        {"ambience, repeat on", "rain", "rain_1", true, -1},
        {"music", "jazz", "jazz_1", false, 0},
        {"music, repeat on", "jazz", "jazz_1", true, -1},
        {"sound off, repeat on", "none", "", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        players = {};
        store->setBoolean("native.repeatOne", c.repeatOne);
        auto model = build(c.loop, c.track);
        EXPECT_EQ(model->repeatOne(), c.repeatOne);
        EXPECT_EQ(model->loopsForever(), c.loops == -1);
        model->playAudio();
        if (c.loops == 1) {
            EXPECT_FALSE(players.local());
        } else {
            ASSERT_TRUE(players.local());
            EXPECT_EQ(players.local()->loops, c.loops);
        }
    }
}

TEST_F(ModelPlayback, RepeatSwitchActsOnTheTrackThatPlays) {
    auto model = build("jazz", "jazz_1");
    model->playAudio();
    const QPointer<FakeLocalPlayer> player = players.local();
    QSignalSpy repeatChanged(model.get(), &TolviModel::repeatOneChanged);

    model->setRepeatOne(true);
    EXPECT_EQ(player->loops, -1);
    EXPECT_EQ(player->playCalls, 1);  // no restart
    EXPECT_EQ(store->boolean("native.repeatOne"), true);
    EXPECT_TRUE(center.repeatOne);
    EXPECT_EQ(repeatChanged.count(), 1);

    // The same value again: written again, nobody told.
    store->setBoolean("native.repeatOne", false);
    model->setRepeatOne(true);
    EXPECT_EQ(store->boolean("native.repeatOne"), true);
    EXPECT_EQ(repeatChanged.count(), 1);

    // Off again: the track ends and the next one follows.
    model->setRepeatOne(false);
    EXPECT_EQ(player->loops, 0);
    EXPECT_FALSE(center.repeatOne);
    player->finishPlayThrough(true);
    settle();
    EXPECT_EQ(model->session().trackID, "jazz_2");
}

TEST_F(ModelPlayback, StreamBuffersPlaysPausesAndResumes) {
    auto model = build("lofi", "lofi_2");
    QSignalSpy playingChanged(model.get(), &TolviModel::playingChanged);
    model->playAudio();
    FakeStreamPlayer* stream = players.stream();
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->volumeValue, float(model->session().volume));
    settle();
    EXPECT_TRUE(model->streamRequested());
    EXPECT_FALSE(model->playing());

    stream->setTimeControlStatus(TimeControl::waitingToPlay);
    settle();
    EXPECT_FALSE(model->playing());
    stream->setTimeControlStatus(TimeControl::playing);
    EXPECT_FALSE(model->playing());  // told in a main-thread task
    settle();
    EXPECT_TRUE(model->playing());
    EXPECT_TRUE(center.playing);
    EXPECT_EQ(playingChanged.count(), 1);

    // The stream waits for data again: still requested, not audible.
    stream->setTimeControlStatus(TimeControl::waitingToPlay);
    settle();
    EXPECT_FALSE(model->playing());
    EXPECT_TRUE(model->streamRequested());

    // "tolvi://music" pauses a stream that still buffers.
    model->handleURL("tolvi://music");
    EXPECT_FALSE(model->streamRequested());
    EXPECT_FALSE(stream->requested);
    stream->setTimeControlStatus(TimeControl::playing);  // a late report while paused
    settle();
    EXPECT_FALSE(model->playing());

    // Playing again resumes the same stream where it stopped.
    stream->time = 33;
    model->handleURL("tolvi://music");
    EXPECT_EQ(players.stream(), stream);
    EXPECT_EQ(players.streamRequests.size(), 1);
    EXPECT_TRUE(stream->requested);
    EXPECT_EQ(stream->time, 33);
}

TEST_F(ModelPlayback, TheEndOfAStream) {
    struct Case {
        const char* name;
        bool repeatOne;
        bool paused;
        QString after;
        bool restarts;
    };
    const Case cases[] = {
        {"moves on", false, false, "lofi_3", false},
        {"repeat on: from time zero", true, false, "lofi_2", true},
        {"paused: nothing", false, true, "lofi_2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        players = {};
        store->setBoolean("native.repeatOne", c.repeatOne);
        auto model = build("lofi", "lofi_2");
        model->playAudio();
        QPointer<FakeStreamPlayer> stream = players.stream();
        stream->setTimeControlStatus(TimeControl::playing);
        settle();
        stream->time = 110;
        if (c.paused) model->pauseAudio();
        const int plays = stream->playCalls;

        stream->reachEnd();
        settle();

        EXPECT_EQ(model->session().trackID, c.after);
        if (c.restarts) {
            EXPECT_EQ(stream->seeks, QList<double>{0.0});
            EXPECT_EQ(stream->playCalls, plays + 1);
        } else if (!c.paused) {
            // lofi_3 has no address: the stream is dropped and the notice says so.
            EXPECT_TRUE(stream.isNull());
            EXPECT_EQ(model->notice(), kNotFound);
        } else {
            EXPECT_TRUE(stream->seeks.isEmpty());
            EXPECT_EQ(stream->playCalls, plays);
        }
    }
}

TEST_F(ModelPlayback, ReportsOfADroppedStreamAreIgnored) {
    auto model = build("lofi", "lofi_2");
    model->playAudio();
    players.stream()->setStatus(ItemStatus::failed);  // queued, not yet handled
    model->nextTrack(false);                          // lofi_3: no address
    model->selectGroup(SoundGroup::jazz);
    model->playAudio();
    settle();
    EXPECT_TRUE(model->playing());
    EXPECT_EQ(model->notice(), kNotFound);  // from lofi_3, not from the dropped stream
}

TEST_F(ModelPlayback, APlayerOfTheSameTrackGivesWayToTheOtherSource) {
    // Streamed and paused, then its download comes in: it plays from the file,
    // and the paused stream no longer stands in for the position.
    const QString one = "audio/raraza/lofi/one.m4a";
    QFile::remove(copyPath(one));
    tolvi::test::LoopbackHttpServer server;
    ASSERT_TRUE(server.listen());
    server.setResponse("/objects/" + storeAsset(one).objectName(one),
                       tolvi::test::LoopbackHttpServer::Response::answer(200, storeContent(one)));
    musicBase = server.baseUrl().toString();
    loopbackBase = true;
    auto model = build("lofi", "lofi_1");
    model->playAudio();
    QPointer<FakeStreamPlayer> stream = players.stream();
    ASSERT_TRUE(stream);
    stream->time = 40;
    model->pauseAudio();

    bool downloaded = false;
    model->music().download(SoundGroup::lofi, {model->catalog()[6]},
                            [&](std::optional<MusicLibrary::Error> error) {
                                EXPECT_FALSE(error);
                                downloaded = true;
                            });
    ASSERT_TRUE(QTest::qWaitFor([&] { return downloaded; }, 10000));
    model->playAudio();
    EXPECT_TRUE(stream.isNull());
    ASSERT_TRUE(model->player());
    EXPECT_EQ(model->player()->url(), storedCopy(one));
    EXPECT_TRUE(model->playing());
    EXPECT_FALSE(model->streamRequested());

    // And the other way round: the copy is deleted while the track is paused.
    model->pauseAudio();
    QPointer<FakeLocalPlayer> local = players.local();
    QFile::remove(copyPath(one));
    model->playAudio();
    EXPECT_TRUE(local.isNull());
    ASSERT_TRUE(model->stream());
    EXPECT_EQ(model->stream()->url(),
              QUrl(musicBase + "objects/" + storeAsset(one).objectName(one)));
    EXPECT_TRUE(model->streamRequested());
}

TEST_F(ModelPlayback, SeekAndDuration) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    enum class Source { local, stream, none };
    struct Case {
        const char* name;
        QString loop;
        QString track;
        Source source;
        double playerDuration;
        double fraction;
        double duration;
        // Where the player moves; none for nowhere.
        std::optional<double> target;
        bool refreshes;
    };
    const Case cases[] = {
        {"half of a file", "jazz", "jazz_1", Source::local, 120, 0.5, 120, 60, true},
        {"past the end", "jazz", "jazz_1", Source::local, 120, 1.7, 120, 120, true},
        {"before the start", "jazz", "jazz_1", Source::local, 120, -0.2, 120, 0, true},
        {"not a number", "jazz", "jazz_1", Source::local, 120, nan, 120, {}, false},
        {"infinite", "jazz", "jazz_1", Source::local, 120, inf, 120, {}, false},
        {"a file not read yet: the catalog's length", "jazz", "jazz_2", Source::local, 0, 0.5, 90,
         45, true},
        {"a stream's own length", "lofi", "lofi_2", Source::stream, 200, 0.5, 200, 100, true},
        {"a stream of unknown length", "lofi", "lofi_2", Source::stream, 0, 0.5, 110, 55, true},
        {"no player: only the display", "jazz", "jazz_3", Source::none, 0, 0.5, 60, {}, true},
        {"no track: nothing at all", "none", "", Source::none, 0, 0.5, 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        players = {};
        players.localDuration = c.playerDuration;
        players.streamDuration = c.playerDuration;
        auto model = build(c.loop, c.track);
        if (c.source != Source::none) model->playAudio();
        EXPECT_EQ(model->audioDuration(), c.duration);
        const int updates = center.infoUpdates;

        model->seek(c.fraction);

        EXPECT_EQ(center.infoUpdates, updates + (c.refreshes ? 1 : 0));
        if (c.source == Source::local) {
            EXPECT_EQ(players.local()->time, c.target.value_or(0));
        } else if (c.source == Source::stream) {
            EXPECT_EQ(players.stream()->seeks,
                      c.target ? QList<double>{*c.target} : QList<double>{});
        }
        if (c.target && c.refreshes) {
            EXPECT_EQ(center.info->elapsed, *c.target);
        }
    }
}

TEST_F(ModelPlayback, VolumeIsClampedAppliedAndStored) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        double stored;
    };
    auto model = build("jazz", "jazz_1");
    model->playAudio();
    for (const Case& c : {Case{0.3, 0.3}, Case{-1, 0}, Case{3, 1}, Case{nan, 1}, Case{0.25, 0.25},
                          Case{inf, 0.25}, Case{-inf, 0.25}}) {
        SCOPED_TRACE(c.value);
        model->setVolume(c.value);
        EXPECT_EQ(model->session().volume, c.stored);
        EXPECT_EQ(storedSession()->volume, c.stored);
        EXPECT_EQ(players.local()->volumeValue, float(c.stored));
    }
    // A stream takes the volume too.
    model->selectGroup(SoundGroup::lofi, "lofi_2");
    ASSERT_TRUE(players.stream());
    EXPECT_EQ(players.stream()->volumeValue, 0.25F);
    model->setVolume(0.75);
    EXPECT_EQ(players.stream()->volumeValue, 0.75F);
}

TEST_F(ModelPlayback, RemovingDownloadsStopsAndRepairsButStartsNothing) {
    const QString one = "audio/raraza/lofi/one.m4a";
    struct Case {
        const char* name;
        QString loop;
        QString trackAfter;
        QStringList playlistAfter;
    };
    const Case cases[] = {
        {"a download group", "lofi", "lofi_1", {"lofi_1", "lofi_2", "lofi_3"}},
        {"the mix", "mix", "jazz_1", {"jazz_1", "jazz_2", "jazz_3", "lr_nocturne", "japan_1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        players = {};
        writeBundle();
        auto model = build(c.loop, "lofi_1");
        model->playAudio();
        ASSERT_TRUE(model->playing());
        const QPointer<FakeLocalPlayer> player = players.local();
        const QByteArray stored = storedSessionData();

        model->removePlaylist();

        EXPECT_TRUE(player.isNull());
        EXPECT_FALSE(model->playing());
        EXPECT_FALSE(QFile::exists(copyPath(one)));
        EXPECT_FALSE(model->music().contains(model->catalog()[6]));
        EXPECT_EQ(model->session().trackID, c.trackAfter);
        QStringList playlist;
        for (const LoopTrack& t : model->playlist()) playlist << t.id;
        EXPECT_EQ(playlist, c.playlistAfter);
        EXPECT_EQ(players.localRequests.size(), 1);
        EXPECT_TRUE(players.streamRequests.isEmpty());
        EXPECT_EQ(storedSessionData(), stored);  // nothing stored
        EXPECT_TRUE(model->notice().isEmpty());
        ASSERT_TRUE(center.info);
        EXPECT_EQ(center.info->trackID, c.trackAfter);
    }
}

TEST_F(ModelPlayback, TheTimerStartsAndStopsTheSound) {
    struct Case {
        const char* name;
        FocusPhase phase;
        bool breakMusic;
        bool plays;
    };
    for (const Case& c : {Case{"focus", FocusPhase::focus, false, true},
                          Case{"break with break music", FocusPhase::rest, true, true},
                          Case{"break without break music", FocusPhase::rest, false, false}}) {
        SCOPED_TRACE(c.name);
        players = {};
        auto model = build("jazz", "jazz_1");
        model->setBreakMusic(c.breakMusic);
        model->configure(c.phase);
        EXPECT_EQ(model->playsDuringPhase(), c.plays);
        model->start();
        EXPECT_EQ(model->playing(), c.plays);

        // Already running: start only makes sure the sound plays.
        model->pauseAudio();
        model->start();
        EXPECT_EQ(model->playing(), c.plays);
        EXPECT_EQ(players.localRequests.size(), c.plays ? 1 : 0);

        model->pause();
        EXPECT_FALSE(model->playing());
        model->start();
        model->reset();
        EXPECT_FALSE(model->playing());
    }
}

TEST_F(ModelPlayback, APhaseEndPausesTheSoundUnlessAnAutomaticBreakKeepsIt) {
    struct Case {
        const char* name;
        FocusPhase phase;
        bool autoBreak;
        bool breakMusic;
        bool goesOn;
    };
    const Case cases[] = {
        {"into an automatic break with break music", FocusPhase::focus, true, true, true},
        {"into an automatic break without break music", FocusPhase::focus, true, false, false},
        {"focus ends, break waits", FocusPhase::focus, false, true, false},
        {"break ends", FocusPhase::rest, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        players = {};
        auto model = build("jazz", "jazz_1");
        FocusSession s = model->session();
        s.savedPlan = FocusPlan{25, 5, c.autoBreak};
        s.configure(c.phase);
        model->setSession(s);
        model->setBreakMusic(true);
        model->start();
        ASSERT_TRUE(model->playing());
        model->setBreakMusic(c.breakMusic);
        const QPointer<FakeLocalPlayer> player = players.local();

        clock.set(*model->session().ends);
        model->tick();

        EXPECT_EQ(model->playing(), c.goesOn);
        EXPECT_EQ(player->playing, c.goesOn);
        EXPECT_EQ(player->pauseCalls, c.goesOn ? 0 : 1);
        EXPECT_EQ(center.playing, c.goesOn);
    }
}

TEST_F(ModelPlayback, MusicAddressToggles) {
    auto model = build("jazz", "jazz_1");
    model->handleURL("tolvi://music");
    EXPECT_TRUE(model->playing());
    model->handleURL("tolvi://MUSIC");
    model->handleURL("other://music");
    EXPECT_TRUE(model->playing());
    model->handleURL("tolvi://music/anything?x=1");
    EXPECT_FALSE(model->playing());
    // The timer is not touched.
    EXPECT_FALSE(model->session().running());
}

TEST_F(ModelPlayback, AModelWithoutPlayersStaysSilent) {
    vorodudov::FocusSession s;
    store->setData("native.session", s.encode());
    auto built = makeModel([](TolviModel::Services& services) { services.players = nullptr; });
    TolviModel& model = *built;
    model.start();
    model.handleURL("tolvi://music");
    EXPECT_FALSE(model.playing());
    EXPECT_TRUE(model.notice().isEmpty());
}

}  // namespace
