// The choice of sound group and track and the order of tracks, on fake players.
#include <QSet>
#include <QSignalSpy>

#include "Core/Playlist.h"
#include "tests/support/SoundFixture.h"

using namespace vorodudov;
using namespace tolvi;
using tolvi::test::FakeLocalPlayer;
using tolvi::test::SoundFixture;

namespace {

using ModelSoundSelection = SoundFixture;

QStringList ids(const QList<LoopTrack>& tracks) {
    QStringList result;
    for (const LoopTrack& t : tracks) result << t.id;
    return result;
}

LoopTrack entry(const TolviModel& model, const QString& id) {
    for (const LoopTrack& t : model.catalog()) {
        if (t.id == id) return t;
    }
    ADD_FAILURE() << "no entry " << id.toStdString();
    return {};
}

TEST_F(ModelSoundSelection, StoredChoiceIsRepairedAtCreation) {
    struct Case {
        const char* name;
        QString loop;
        std::optional<QString> trackID;
        QString loopAfter;
        std::optional<QString> trackAfter;
    };
    const Case cases[] = {
        {"legacy group", "korea", {}, "japan", "japan_1"},
        {"legacy group, track id of an earlier version", "eastasia", "old_nocturne", "lateromantic",
         "lr_nocturne"},
        {"unknown group, known track", "bogus", "jazz_2", "jazz", "jazz_2"},
        {"unknown group, unknown track", "bogus", "nothing", "none", {}},
        {"group in other letter case", "Jazz", {}, "none", {}},
        {"track of another group", "jazz", "lofi_1", "jazz", "jazz_1"},
        {"unknown track", "jazz", "gone", "jazz", "jazz_1"},
        {"no track", "jazz", {}, "jazz", "jazz_1"},
        {"mix, track not stored", "mix", "jazz_4", "mix", "jazz_1"},
        {"mix, stored download", "mix", "lofi_1", "mix", "lofi_1"},
        {"sound off", "none", "jazz_1", "none", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = build(c.loop, c.trackID);
        EXPECT_EQ(model->session().loop, c.loopAfter);
        EXPECT_EQ(model->session().trackID, c.trackAfter);
        // Stored as repaired, and nothing plays.
        EXPECT_EQ(storedSession()->loop, c.loopAfter);
        EXPECT_EQ(storedSession()->trackID, c.trackAfter);
        EXPECT_TRUE(players.localRequests.isEmpty());
        EXPECT_FALSE(model->playing());
    }
}

TEST_F(ModelSoundSelection, CatalogFollowsTheLanguageAndSurvivesABadFile) {
    struct Case {
        const char* name;
        std::function<void(const QString& path)> damage;
    };
    const Case cases[] = {
        {"missing", [](const QString& path) { QFile::remove(path); }},
        {"not JSON", [](const QString& path) { writeFile(path, "{ not json"); }},
        {"entry without a file",
         [](const QString& path) {
             writeFile(path, R"([{"id":"a","group":"jazz","title":"A","seconds":1}])");
         }},
    };
    const QString path = bundle.path() + "/assets/loop_catalog.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBundle();
        auto model = build("jazz", "jazz_1");
        EXPECT_EQ(model->catalog().size(), catalogTracks().size());
        EXPECT_EQ(model->currentTrack()->title, "Blue Hour");

        QSignalSpy catalogChanged(model.get(), &TolviModel::catalogChanged);
        model->setLanguage(AppLanguage::ko);
        EXPECT_EQ(model->currentTrack()->title, QString::fromUtf8("푸른 시간"));
        EXPECT_EQ(model->currentTrack()->id, "jazz_1");
        EXPECT_EQ(catalogChanged.count(), 1);

        c.damage(path);
        model->setLanguage(AppLanguage::en);
        // The catalog stays as it was, Korean names included, and nobody is told.
        EXPECT_EQ(model->currentTrack()->title, QString::fromUtf8("푸른 시간"));
        EXPECT_EQ(model->catalog().size(), catalogTracks().size());
        EXPECT_EQ(catalogChanged.count(), 1);
    }
}

TEST_F(ModelSoundSelection, WithoutACatalogNothingIsAudible) {
    QFile::remove(bundle.path() + "/assets/loop_catalog.json");
    auto model = build("jazz", "jazz_2");
    EXPECT_TRUE(model->catalog().isEmpty());
    EXPECT_TRUE(model->playlist().isEmpty());
    EXPECT_FALSE(model->currentTrack());
    EXPECT_FALSE(model->session().trackID);

    model->playAudio();
    model->nextTrack(false);
    model->previousTrack();
    model->selectGroup(SoundGroup::lofi);
    model->start();
    EXPECT_FALSE(model->playing());
    EXPECT_TRUE(model->notice().isEmpty());
    EXPECT_TRUE(players.localRequests.isEmpty());
    EXPECT_TRUE(players.streamRequests.isEmpty());
    EXPECT_FALSE(center.info);
}

TEST_F(ModelSoundSelection, TheMixListsOnlyWhatCanPlayNow) {
    auto model = build("mix", {});
    const QStringList playable = {"jazz_1", "jazz_2", "jazz_3", "lofi_1", "lr_nocturne", "japan_1"};
    EXPECT_EQ(ids(model->playlist()), playable);
    // The mix always shuffles, whatever the switch says.
    EXPECT_FALSE(model->session().shuffle);
    EXPECT_TRUE(model->shuffled());

    // Round after round of draws: every playable track once per round, never
    // the current one again, never one that cannot play.
    QString current = *model->session().trackID;
    for (int round = 0; round < 8; ++round) {
        QSet<QString> drawn;
        for (int i = 0; i < playable.size() - 1; ++i) {
            model->nextTrack(false);
            const QString next = *model->session().trackID;
            EXPECT_TRUE(playable.contains(next)) << next.toStdString();
            EXPECT_NE(next, current);
            drawn.insert(next);
            current = next;
        }
        EXPECT_EQ(drawn.size(), playable.size() - 1) << "round " << round;
    }
    EXPECT_TRUE(players.localRequests.isEmpty());  // paused: nothing started
}

TEST_F(ModelSoundSelection, SelectGroup) {
    enum class Sound { idle, playing, paused };
    struct Case {
        const char* name;
        QString loop;
        QString track;
        Sound sound;
        SoundGroup group;
        std::optional<QString> trackArg;
        QString loopAfter;
        std::optional<QString> trackAfter;
        bool keepsPlayer;
        // The file of a new player that starts; empty for none.
        QString starts;
    };
    const Case cases[] = {
        {"same group while playing",
         "jazz",
         "jazz_2",
         Sound::playing,
         SoundGroup::jazz,
         {},
         "jazz",
         "jazz_2",
         true,
         {}},
        {"same group and track while playing",
         "jazz",
         "jazz_2",
         Sound::playing,
         SoundGroup::jazz,
         "jazz_2",
         "jazz",
         "jazz_2",
         true,
         {}},
        {"other group while playing",
         "jazz",
         "jazz_2",
         Sound::playing,
         SoundGroup::japan,
         {},
         "japan",
         "japan_1",
         false,
         "japan/one.wav"},
        {"other group and a track while playing", "japan", "japan_1", Sound::playing,
         SoundGroup::jazz, "jazz_3", "jazz", "jazz_3", false, "jazz/three.wav"},
        {"another track of the group while playing", "jazz", "jazz_1", Sound::playing,
         SoundGroup::jazz, "jazz_3", "jazz", "jazz_3", false, "jazz/three.wav"},
        {"a track of another group is repaired", "jazz", "jazz_2", Sound::playing, SoundGroup::jazz,
         "lofi_1", "jazz", "jazz_1", false, "jazz/one.wav"},
        {"other group while paused",
         "jazz",
         "jazz_2",
         Sound::paused,
         SoundGroup::japan,
         {},
         "japan",
         "japan_1",
         false,
         {}},
        {"other group while idle",
         "jazz",
         "jazz_2",
         Sound::idle,
         SoundGroup::japan,
         {},
         "japan",
         "japan_1",
         false,
         {}},
        {"sound off while playing",
         "jazz",
         "jazz_2",
         Sound::playing,
         SoundGroup::none,
         {},
         "none",
         {},
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        players = {};
        auto model = build(c.loop, c.track);
        if (c.sound != Sound::idle) model->playAudio();
        if (c.sound == Sound::paused) model->pauseAudio();
        const QPointer<FakeLocalPlayer> before = players.local();
        const auto requests = players.localRequests.size();
        const int updates = center.infoUpdates;

        model->selectGroup(c.group, c.trackArg);

        EXPECT_EQ(model->session().loop, c.loopAfter);
        EXPECT_EQ(model->session().trackID, c.trackAfter);
        EXPECT_EQ(storedSession(), model->session());
        if (c.sound != Sound::idle) {
            EXPECT_EQ(!before.isNull(), c.keepsPlayer);
        }
        if (c.starts.isEmpty()) {
            EXPECT_EQ(players.localRequests.size(), requests);
            EXPECT_EQ(model->playing(), c.keepsPlayer && c.sound == Sound::playing);
        } else {
            ASSERT_EQ(players.localRequests.size(), requests + 1);
            EXPECT_EQ(players.localRequests.last(), shipped(c.starts));
            EXPECT_TRUE(players.local()->playing);
            EXPECT_TRUE(model->playing());
        }
        EXPECT_GT(center.infoUpdates, updates);
        if (c.group == SoundGroup::none) {
            EXPECT_FALSE(center.info);
        } else {
            ASSERT_TRUE(center.info);
            EXPECT_EQ(center.info->trackID, c.trackAfter);
        }
    }
}

TEST_F(ModelSoundSelection, SelectTrackTogglesResumesOrSwitches) {
    auto model = build("jazz", "jazz_1");
    model->playAudio();
    QPointer<FakeLocalPlayer> first = players.local();
    ASSERT_TRUE(first);

    // The track that plays: pauses it.
    model->selectTrack(entry(*model, "jazz_1"));
    EXPECT_FALSE(model->playing());
    EXPECT_FALSE(first->playing);

    // The same track, paused: resumes from where it stopped, on the same player.
    first->time = 42;
    model->selectTrack(entry(*model, "jazz_1"));
    EXPECT_TRUE(model->playing());
    EXPECT_EQ(players.local(), first.data());
    EXPECT_EQ(first->time, 42);

    // Another track: from its beginning, on a new player.
    model->selectTrack(entry(*model, "jazz_3"));
    EXPECT_TRUE(first.isNull());
    ASSERT_TRUE(players.local());
    EXPECT_EQ(players.local()->url(), shipped("jazz/three.wav"));
    EXPECT_EQ(players.local()->time, 0);
    EXPECT_TRUE(model->playing());
    EXPECT_EQ(storedSession()->trackID, "jazz_3");

    // A stream that still buffers counts as sound on: choosing it pauses it.
    model->selectTrack(entry(*model, "jazz_4"));
    EXPECT_TRUE(model->streamRequested());
    EXPECT_FALSE(model->playing());
    model->selectTrack(entry(*model, "jazz_4"));
    EXPECT_FALSE(model->streamRequested());
    ASSERT_TRUE(players.stream());
    EXPECT_FALSE(players.stream()->requested);
}

TEST_F(ModelSoundSelection, NextTrack) {
    enum class Sound { idle, playing, paused };
    struct Case {
        const char* name;
        QString loop;
        QString track;
        Sound sound;
        bool automatic;
        std::optional<QString> next;
        // The file of the new player that starts; empty for none.
        QString starts;
    };
    const Case cases[] = {
        {"paused: only selects", "jazz", "jazz_1", Sound::paused, false, "jazz_2", {}},
        {"idle: only selects", "jazz", "jazz_2", Sound::idle, false, "jazz_3", {}},
        {"playing: plays the next", "jazz", "jazz_1", Sound::playing, false, "jazz_2",
         "jazz/two.wav"},
        {"the last wraps to the first", "jazz", "jazz_4", Sound::idle, false, "jazz_1", {}},
        {"automatic: plays even from idle", "jazz", "jazz_2", Sound::idle, true, "jazz_3",
         "jazz/three.wav"},
        {"one track: starts it again", "waves", "waves_1", Sound::playing, false, "waves_1",
         "waves_1.wav"},
        {"sound off: nothing", "none", "", Sound::idle, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        players = {};
        auto model = build(c.loop, c.track);
        if (c.sound != Sound::idle) model->playAudio();
        if (c.sound == Sound::paused) model->pauseAudio();
        const QPointer<FakeLocalPlayer> before = players.local();
        const auto requests = players.localRequests.size();

        model->nextTrack(c.automatic);

        EXPECT_EQ(model->session().trackID, c.next);
        if (c.loop != "none") {
            EXPECT_EQ(storedSession()->trackID, c.next);
            EXPECT_TRUE(before.isNull());  // the old player is dropped
            ASSERT_TRUE(center.info);
            EXPECT_EQ(center.info->trackID, c.next);
            EXPECT_EQ(center.playing, !c.starts.isEmpty());
        }
        if (c.starts.isEmpty()) {
            EXPECT_EQ(players.localRequests.size(), requests);
            EXPECT_FALSE(model->playing());
        } else {
            ASSERT_EQ(players.localRequests.size(), requests + 1);
            EXPECT_EQ(players.localRequests.last(), shipped(c.starts));
            EXPECT_EQ(players.local()->time, 0);
            EXPECT_TRUE(model->playing());
        }
    }
}

TEST_F(ModelSoundSelection, PreviousTrack) {
    struct Case {
        const char* name;
        QString loop;
        QString track;
        bool playing;
        // The player's position; none for no player.
        std::optional<double> position;
        QString after;
        bool restarted;
    };
    const Case cases[] = {
        {"3.1 seconds in: back to the start", "jazz", "jazz_2", true, 3.1, "jazz_2", true},
        {"2.9 seconds in: the previous track", "jazz", "jazz_2", true, 2.9, "jazz_1", false},
        {"no player: the previous track", "jazz", "jazz_2", false, {}, "jazz_1", false},
        {"the first goes back to the last", "jazz", "jazz_1", false, {}, "jazz_4", false},
        {"a stream 10 seconds in: back to its start", "jazz", "jazz_4", true, 10.0, "jazz_4", true},
        {"one track: nothing", "waves", "waves_1", true, 10.0, "waves_1", false},
        {"sound off: nothing", "none", "", false, {}, "<none>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        players = {};
        auto model = build(c.loop, c.track);
        if (c.position) {
            model->playAudio();
            if (players.stream()) players.stream()->time = *c.position;
            if (players.local()) players.local()->time = *c.position;
        }
        if (!c.playing) model->pauseAudio();
        const QPointer<FakeLocalPlayer> local = players.local();
        const auto requests = players.localRequests.size();

        model->previousTrack();

        EXPECT_EQ(sessionTrack(*model), c.after);
        if (c.restarted) {
            if (local) {
                EXPECT_EQ(local->time, 0);
            }
            if (players.stream()) {
                EXPECT_EQ(players.stream()->seeks, QList<double>{0.0});
            }
            EXPECT_EQ(players.localRequests.size(), requests);
        } else if (c.after != c.track && c.loop != "none") {
            EXPECT_TRUE(local.isNull());
            // Sound that played goes on with the previous track.
            EXPECT_EQ(players.localRequests.size(), requests + (c.playing ? 1 : 0));
            EXPECT_EQ(model->playing(), c.playing);
            EXPECT_EQ(storedSession()->trackID, c.after);
        } else {
            EXPECT_EQ(players.localRequests.size(), requests);
            if (local) {
                EXPECT_EQ(local->time, *c.position);
            }
        }
    }
}

TEST_F(ModelSoundSelection, ShuffleDrawsFromABagThatTheUserCanRenew) {
    auto model = build("jazz", "jazz_1");
    model->setShuffle(true);
    EXPECT_TRUE(model->shuffled());
    EXPECT_TRUE(storedSession()->shuffle);

    // One round: each other track once, in some order, from a bag kept between calls.
    QSet<QString> drawn;
    for (int i = 0; i < 3; ++i) {
        model->nextTrack(false);
        drawn.insert(*model->session().trackID);
        EXPECT_EQ(model->shuffleBag().size(), 2 - i);
    }
    EXPECT_EQ(drawn, (QSet<QString>{"jazz_2", "jazz_3", "jazz_4"}));

    struct Renewal {
        const char* name;
        std::function<void()> act;
    };
    const Renewal renewals[] = {
        {"previous track", [&] { model->previousTrack(); }},
        {"choosing a track", [&] { model->selectTrack(entry(*model, "jazz_2")); }},
        {"the shuffle switch", [&] { model->setShuffle(true); }},
        {"another group", [&] { model->selectGroup(SoundGroup::lofi); }},
    };
    for (const Renewal& r : renewals) {
        SCOPED_TRACE(r.name);
        model->selectGroup(SoundGroup::jazz);
        model->setShuffle(true);
        model->nextTrack(false);
        ASSERT_EQ(model->shuffleBag().size(), 2);
        r.act();
        EXPECT_TRUE(model->shuffleBag().isEmpty());
    }

    // Choosing the group that is already chosen changes nothing, bag included.
    model->selectGroup(SoundGroup::jazz);
    model->nextTrack(false);
    model->selectGroup(SoundGroup::jazz);
    EXPECT_EQ(model->shuffleBag().size(), 2);
}

TEST_F(ModelSoundSelection, ShuffleSwitchOnlyWhereAGroupTakesIt) {
    for (const char* loop : {"waves", "mix", "none", "bogus"}) {
        SCOPED_TRACE(loop);
        auto model = build(loop, {});
        const QByteArray stored = storedSessionData();
        QSignalSpy sessionChanged(model.get(), &TolviModel::sessionChanged);
        model->setShuffle(true);
        EXPECT_FALSE(model->session().shuffle);
        EXPECT_EQ(storedSessionData(), stored);
        EXPECT_EQ(sessionChanged.count(), 0);
    }
    // In a music group the switch is stored without touching the sound.
    auto model = build("jazz", "jazz_2");
    model->playAudio();
    const QPointer<FakeLocalPlayer> playing = players.local();
    model->setShuffle(true);
    EXPECT_TRUE(storedSession()->shuffle);
    EXPECT_EQ(players.local(), playing.data());
    EXPECT_TRUE(model->playing());
    model->setShuffle(false);
    EXPECT_FALSE(storedSession()->shuffle);
    EXPECT_FALSE(model->shuffled());
}

}  // namespace
