// The model's sound through the real back end (GStreamer into the PulseAudio
// null sink of the headless desktop): a shipped loop, a stored track, a stream
// from a server on 127.0.0.1, and the files and addresses that cannot play.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include "Shared/Engine/MediaPlayerFactory.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/SoundFixture.h"
#include "tests/support/ToneWav.h"

using namespace vorodudov;
using namespace tolvi;
using tolvi::test::LoopbackHttpServer;

namespace {

bool waitFor(const std::function<bool()>& condition, int milliseconds = 15000) {
    return QTest::qWaitFor(condition, milliseconds);
}

// The model on the real players. Store tracks hold WAV audio under their
// ".m4a" names: the back end goes by the content, not the name.
class ModelSoundDesktop : public ::testing::Test, public test::ModelHarness {
protected:
    QTemporaryDir bundle;
    MediaPlayerFactory realPlayers;
    LoopbackHttpServer server;

    void SetUp() override { ASSERT_TRUE(server.listen()); }
    void TearDown() override { AppBundle::setRoot(QString()); }

    static QByteArray content(const QString& path) {
        if (path.contains("garbage")) return QByteArray(4096, '\x5a');
        // Each file its own length, so each has its own digest.
        const double seconds = path.contains("lofi") ? 0.6 : path.contains("jazz") ? 1.0 : 0.5;
        return test::toneWav(seconds + (path.contains("two") ? 0.1 : 0.0), 330.0, 2000.0);
    }
    static MusicAsset assetOf(const QString& path) {
        const QByteArray bytes = content(path);
        return {bytes.size(), MusicAsset::digest(bytes)};
    }
    QString copyPath(const QString& path) const {
        return musicFolder() + "/" + assetOf(path).objectName(path);
    }

    // A bundle of our own: two stored lo-fi tracks, two streamed jazz tracks,
    // and three that cannot play (no file anywhere, a garbage file, and a
    // listed file that the server does not have).
    void useOwnBundle() {
        using test::SoundFixture;
        const QList<LoopTrack> catalog = {
            SoundFixture::track("lofi_1", "lofi", "Kept One", "raraza/lofi/one.m4a", 0.6),
            SoundFixture::track("lofi_2", "lofi", "Kept Two", "raraza/lofi/two.m4a", 0.6),
            SoundFixture::track("jazz_1", "jazz", "Streamed One", "raraza/jazz/one.m4a", 1.0),
            SoundFixture::track("jazz_2", "jazz", "Streamed Two", "raraza/jazz/two.m4a", 1.0),
            SoundFixture::track("rain_1", "rain", "Missing", "missing.wav", 20),
            SoundFixture::track("japan_1", "japan", "Garbage", "garbage.wav", 20),
            SoundFixture::track("china_1", "china", "Not on the server", "raraza/china/gone.m4a",
                                20),
        };
        SoundFixture::writeFile(bundle.path() + "/assets/loop_catalog.json",
                                LoopTrack::encodeCatalog(catalog));
        QMap<QString, MusicAsset> manifest;
        for (const QString& path : {QStringLiteral("audio/raraza/lofi/one.m4a"),
                                    QStringLiteral("audio/raraza/lofi/two.m4a"),
                                    QStringLiteral("audio/raraza/jazz/one.m4a"),
                                    QStringLiteral("audio/raraza/jazz/two.m4a"),
                                    QStringLiteral("audio/raraza/china/gone.m4a")}) {
            manifest.insert(path, assetOf(path));
            if (path.contains("lofi")) SoundFixture::writeFile(copyPath(path), content(path));
            if (path.contains("jazz")) {
                server.setResponse("/store/objects/" + assetOf(path).objectName(path),
                                   LoopbackHttpServer::Response::answer(200, content(path)));
            }
        }
        SoundFixture::writeFile(bundle.path() + "/assets/music_manifest.json",
                                MusicAsset::encodeManifest(manifest));
        SoundFixture::writeFile(bundle.path() + "/assets/audio/garbage.wav",
                                content("garbage.wav"));
        AppBundle::setRoot(bundle.path());
    }

    std::unique_ptr<TolviModel> build(const QString& loop, const QString& trackID) {
        FocusSession s;
        s.loop = loop;
        s.trackID = trackID;
        s.volume = 0.2;
        store->setData("native.session", s.encode());
        return makeModel([&](TolviModel::Services& services) {
            services.musicBaseAddress = server.baseUrl().toString() + "store/";
            services.loopbackMusicBaseForTests = true;
            services.players = &realPlayers;
            services.nowPlaying = nullptr;
            services.workspace = nullptr;
        });
    }
};

TEST_F(ModelSoundDesktop, AShippedLoopPlaysAndLoops) {
    // The installed bundle's own catalog and its waves loop, as the user gets them.
    auto model = build("waves", "waves_1");
    ASSERT_TRUE(model->currentTrack());
    model->start();
    ASSERT_TRUE(model->playing()) << model->notice().toStdString();
    LocalAudioPlayer* player = model->player();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->numberOfLoops(), -1);
    ASSERT_TRUE(waitFor([&] { return player->currentTime() > 0.3; })) << "the loop does not move";
    EXPECT_GT(model->audioDuration(), 19.0);

    // Close to its end it goes on from the start, with no track change.
    model->seek(0.97);
    ASSERT_TRUE(waitFor([&] { return player->currentTime() > 18.5; }));
    ASSERT_TRUE(waitFor([&] { return player->currentTime() < 5.0; })) << "it did not loop";
    EXPECT_TRUE(model->playing());
    EXPECT_EQ(model->player(), player);
    EXPECT_EQ(model->session().trackID, "waves_1");
    EXPECT_TRUE(model->notice().isEmpty());

    model->pause();
    EXPECT_FALSE(model->playing());
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(ModelSoundDesktop, AStoredTrackPlaysFromTheMusicFolderAndTheNextFollows) {
    useOwnBundle();
    auto model = build("lofi", "lofi_1");
    model->playAudio();
    ASSERT_TRUE(model->player());
    EXPECT_EQ(model->player()->url(), QUrl::fromLocalFile(copyPath("audio/raraza/lofi/one.m4a")));
    EXPECT_TRUE(model->playing());
    ASSERT_TRUE(waitFor([&] { return model->session().trackID == "lofi_2"; }))
        << "the first track did not end";
    EXPECT_TRUE(model->playing());
    ASSERT_TRUE(model->player());
    EXPECT_EQ(model->player()->url(), QUrl::fromLocalFile(copyPath("audio/raraza/lofi/two.m4a")));
    EXPECT_TRUE(model->notice().isEmpty());
    model->pauseAudio();
}

TEST_F(ModelSoundDesktop, AStreamBuffersPlaysAndMovesOnAtItsEnd) {
    useOwnBundle();
    auto model = build("jazz", "jazz_1");
    model->playAudio();
    EXPECT_TRUE(model->streamRequested());
    ASSERT_TRUE(model->stream());
    ASSERT_TRUE(waitFor([&] { return model->playing(); }))
        << "the stream did not start: " << model->notice().toStdString();
    EXPECT_TRUE(server.requests().contains(
        "/store/objects/" +
        assetOf("audio/raraza/jazz/one.m4a").objectName("audio/raraza/jazz/one.m4a")));

    ASSERT_TRUE(waitFor([&] { return model->session().trackID == "jazz_2"; }))
        << "the stream did not end";
    ASSERT_TRUE(waitFor([&] { return model->playing(); }));
    EXPECT_TRUE(model->streamRequested());
    EXPECT_TRUE(model->notice().isEmpty());
    model->pauseAudio();
    EXPECT_FALSE(model->streamRequested());
}

TEST_F(ModelSoundDesktop, WhatCannotPlayEndsInItsNotice) {
    struct Case {
        const char* name;
        QString loop;
        QString track;
        QString notice;
    };
    const Case cases[] = {
        {"a missing file", "rain", "rain_1", "Couldn't find the audio file."},
        {"a garbage file", "japan", "japan_1", "Couldn't play the sound."},
        {"404 from the store", "china", "china_1",
         "Couldn't stream this track. Check your connection and try again."},
    };
    useOwnBundle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = build(c.loop, c.track);
        model->playAudio();
        ASSERT_TRUE(waitFor([&] { return !model->notice().isEmpty(); }));
        EXPECT_EQ(model->notice(), c.notice);
        EXPECT_FALSE(model->playing());
        EXPECT_FALSE(model->streamRequested());
        EXPECT_FALSE(model->stream());
        // Nothing comes back to life afterwards.
        QTest::qWait(300);
        EXPECT_FALSE(model->playing());
    }
}

// Damaged shipped loops: what holds no sound is never said to play and says
// its failure once, at once; what holds half its sound plays that half, over
// and over.
TEST_F(ModelSoundDesktop, DamagedLoopsNeverPlaySilently) {
    const QByteArray tone = test::toneWav(4.0);
    QByteArray random(64 << 10, '\0');
    for (qsizetype i = 0; i < random.size(); ++i) random[i] = char((i * 7919) % 251);
    struct Case {
        const char* name;
        QByteArray file;
        bool plays;
    };
    const Case cases[] = {
        {"header only", tone.left(44), false},
        {"zero length", {}, false},
        {"random bytes", random, false},
        {"cut in half", tone.left(tone.size() / 2), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::SoundFixture::writeFile(bundle.path() + "/assets/loop_catalog.json",
                                      LoopTrack::encodeCatalog({test::SoundFixture::track(
                                          "waves_1", "waves", "Tide", "waves_1.wav", 4)}));
        test::SoundFixture::writeFile(bundle.path() + "/assets/audio/waves_1.wav", c.file);
        AppBundle::setRoot(bundle.path());
        auto model = build("waves", "waves_1");
        QSignalSpy notices(model.get(), &TolviModel::noticeChanged);
        model->playAudio();
        if (!c.plays) {
            EXPECT_FALSE(model->playing());
            EXPECT_EQ(model->notice(), "Couldn't play the sound.");
            // Nothing comes back to life, and the failure is not said again.
            QElapsedTimer clock;
            clock.start();
            int said = 0;
            while (clock.elapsed() < 1000) {
                if (model->playing()) ++said;
                QTest::qWait(20);
            }
            EXPECT_EQ(said, 0);
            EXPECT_EQ(notices.count(), 1);
            continue;
        }
        ASSERT_TRUE(model->playing()) << model->notice().toStdString();
        ASSERT_TRUE(model->player());
        EXPECT_NEAR(model->player()->duration(), 2.0, 0.01);
        LocalAudioPlayer* player = model->player();
        double highest = 0;
        ASSERT_TRUE(waitFor([&] {
            const double now = player->currentTime();
            const bool repeated = highest > 1.5 && now < 1.0;
            highest = std::max(highest, now);
            return repeated;
        })) << "the half does not repeat";
        EXPECT_TRUE(model->playing());
        EXPECT_TRUE(model->notice().isEmpty());
        model->pauseAudio();
    }
}

}  // namespace
