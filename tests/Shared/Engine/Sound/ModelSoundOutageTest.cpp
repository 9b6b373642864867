// The shipped waves loop, and music, while the sound server goes away and
// comes back, on a server of the test's own (PulseAudio, or PipeWire in the
// suite's .pipewire run): what is heard on its null sink, and what the model
// and the desktop's now-playing display say meanwhile.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "Shared/Engine/AppBundle.h"
#include "Shared/Engine/MediaPlayerFactory.h"
#include "Shared/Engine/MprisNowPlaying.h"
#include "Shared/Engine/PcmAudioPlayer.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/SinkRecorder.h"
#include "tests/support/SoundFixture.h"
#include "tests/support/ToneWav.h"

using namespace vorodudov;
using namespace tolvi;

namespace {

const QString kCannotPlay = QStringLiteral("Couldn't play the sound.");

class ModelSoundOutage : public ::testing::Test, public test::ModelHarness {
protected:
    test::PrivateSoundServer server;
    MediaPlayerFactory realPlayers;
    QByteArray desktopServer = qgetenv("PULSE_SERVER");

    void SetUp() override { qputenv("PULSE_SERVER", server.address().toUtf8()); }
    void TearDown() override {
        if (desktopServer.isNull()) {
            qunsetenv("PULSE_SERVER");
        } else {
            qputenv("PULSE_SERVER", desktopServer);
        }
    }

    std::unique_ptr<TolviModel> build() {
        FocusSession s;
        s.loop = QStringLiteral("waves");
        s.trackID = QStringLiteral("waves_1");
        s.volume = 0.5;
        store->setData("native.session", s.encode());
        return makeModel([&](TolviModel::Services& services) {
            services.players = &realPlayers;
            services.workspace = nullptr;
        });
    }

    // Whether the loop is heard on the server's null sink within a while.
    bool heard() {
        test::SinkRecorder recorder;
        recorder.setServer(server.address());
        if (!recorder.start()) return false;
        QTest::qWait(1500);
        const QList<qint16> sound = test::SinkRecorder::heard(recorder.stop());
        return sound.size() > test::SinkRecorder::rate / 2;
    }

    // The volume of this process's stream on the server, in dB, as `pactl`
    // shows it; none while there is no such stream.
    std::optional<double> streamVolume() {
        QProcess pactl;
        pactl.setProcessEnvironment(server.clientEnvironment());
        pactl.start(QStringLiteral("pactl"),
                    {QStringLiteral("list"), QStringLiteral("sink-inputs")});
        if (!pactl.waitForFinished(5000)) return std::nullopt;
        const QString pid = QString::number(QCoreApplication::applicationPid());
        // One block per stream; its volume comes before its properties.
        for (const QString& block : QString::fromUtf8(pactl.readAllStandardOutput())
                                        .split(QStringLiteral("Sink Input #"))) {
            if (!block.contains(QStringLiteral("application.process.id = \"%1\"").arg(pid)))
                continue;
            static const QRegularExpression volume(
                QStringLiteral("Volume:[^\n]*?(-?[0-9.]+|-inf) dB"));
            const QRegularExpressionMatch match = volume.match(block);
            if (match.hasMatch()) return match.captured(1).toDouble();
        }
        return std::nullopt;
    }

    // Neither the model nor the display says the sound plays, for as long as
    // `milliseconds`: sampled every 20 ms.
    void neverPlayingFor(const TolviModel& model, int milliseconds) {
        QElapsedTimer clock;
        clock.start();
        int said = 0;
        while (clock.elapsed() < milliseconds) {
            if (model.playing() || center.playing) ++said;
            QTest::qWait(20);
        }
        EXPECT_EQ(said, 0) << "said it plays in silence";
    }
};

// The server restarts while the loop plays: silent meanwhile and not said to
// play, the loop goes on by itself once the server is back, and no failure is
// said since none remained.
TEST_F(ModelSoundOutage, ALoopGoesOnAfterTheServerRestarts) {
    for (const int outage : {300, 2000, 5000}) {
        SCOPED_TRACE(outage);
        ASSERT_TRUE(server.start()) << server.logs().toStdString();
        auto model = build();
        model->playAudio();
        ASSERT_TRUE(model->playing()) << model->notice().toStdString();
        LocalAudioPlayer* player = model->player();
        ASSERT_TRUE(player);
        ASSERT_TRUE(QTest::qWaitFor([&] { return player->currentTime() > 0.3; }, 10000));
        ASSERT_TRUE(heard());

        server.stop();
        // The connection breaks at once: the display hears of it at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->playing() && !center.playing; }, 1000));
        const double stoppedAt = player->currentTime();
        neverPlayingFor(*model, outage);

        ASSERT_TRUE(server.start()) << server.logs().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->playing(); }, 5000))
            << "the loop did not come back; notice: " << model->notice().toStdString();
        EXPECT_TRUE(center.playing);
        EXPECT_TRUE(heard());
        EXPECT_EQ(model->player(), player);
        // It goes on from where it fell silent, not from the start.
        EXPECT_GE(player->currentTime(), stoppedAt);
        EXPECT_TRUE(model->notice().isEmpty()) << model->notice().toStdString();
        model->pauseAudio();
        server.stop();
    }
}

// The server's stream plays at the slider's volume from the start, on a
// server that never saw Tolvi before (PipeWire takes no volume with a new
// stream), and again once it has come back.
TEST_F(ModelSoundOutage, TheStreamPlaysAtTheSliderVolume) {
    ASSERT_TRUE(server.start()) << server.logs().toStdString();
    auto model = build();
    model->setVolume(0.55);
    model->playAudio();
    ASSERT_TRUE(model->playing());
    // 0.55 of the amplitude: -5.19 dB.
    const double expected = 20 * std::log10(0.55);
    std::optional<double> volume;
    const auto reachesIt = [&] {
        return QTest::qWaitFor(
            [&] {
                volume = streamVolume();
                return volume && std::abs(*volume - expected) < 0.1;
            },
            5000);
    };
    EXPECT_TRUE(reachesIt()) << (volume ? *volume : 99.0) << " dB";
    // It stays there: nothing on the server sets it back.
    QTest::qWait(1000);
    EXPECT_NEAR(streamVolume().value_or(99), expected, 0.1);

    server.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->playing(); }, 1000));
    ASSERT_TRUE(server.start()) << server.logs().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->playing(); }, 5000));
    EXPECT_TRUE(reachesIt()) << (volume ? *volume : 99.0) << " dB";
}

// No server when play is pressed: not said to play; heard once it starts.
TEST_F(ModelSoundOutage, APlayWithoutAServerWaitsForIt) {
    auto model = build();
    model->playAudio();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->playing(); }, 1000));
    neverPlayingFor(*model, 1000);
    EXPECT_TRUE(model->notice().isEmpty());

    ASSERT_TRUE(server.start()) << server.logs().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->playing(); }, 5000))
        << "the loop did not start; notice: " << model->notice().toStdString();
    EXPECT_TRUE(center.playing);
    EXPECT_TRUE(heard());
}

// A server that stays away: the failure is said once, the sound stays
// paused, and a later play tries afresh and is heard.
TEST_F(ModelSoundOutage, AServerThatStaysAwayIsSaidOnceAndALaterPlayTriesAfresh) {
    auto model = build();
    model->playAudio();
    ASSERT_TRUE(model->player());
    QSignalSpy finished(model->player(), &LocalAudioPlayer::finished);
    QSignalSpy notices(model.get(), &TolviModel::noticeChanged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->notice().isEmpty(); },
                                PcmAudioPlayer::patienceMilliseconds + 3000));
    EXPECT_EQ(model->notice(), kCannotPlay);
    QTest::qWait(500);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(notices.count(), 1);
    EXPECT_FALSE(model->playing());
    EXPECT_FALSE(center.playing);

    ASSERT_TRUE(server.start()) << server.logs().toStdString();
    model->playAudio();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->playing(); }, 5000));
    EXPECT_TRUE(heard());
    EXPECT_EQ(finished.count(), 1);
}

// ---- music ----

// Every file through Qt Multimedia's player, as music plays (a WAV file of
// the size of a test's would otherwise be held in memory, as the loops are).
class MusicPlayers final : public AudioPlayerFactory {
public:
    std::unique_ptr<LocalAudioPlayer> makeLocalPlayer(const QUrl& file) override {
        return std::make_unique<MediaLocalPlayer>(file);
    }
    std::unique_ptr<StreamPlayer> makeStreamPlayer(const QUrl& address) override {
        return std::make_unique<MediaStreamPlayer>(address);
    }
};

// What the model publishes reaches the fake display, read at every step, and
// the real MPRIS service, whose position is the one the desktop reads.
class BothDisplays final : public NowPlayingCenter {
public:
    BothDisplays(NowPlayingCenter& fake, MprisNowPlaying& mpris) : fake_(fake), mpris_(mpris) {}
    void setNowPlayingInfo(const std::optional<NowPlayingInfo>& info) override {
        fake_.setNowPlayingInfo(info);
        mpris_.setNowPlayingInfo(info);
    }
    void setPlaying(bool playing) override {
        fake_.setPlaying(playing);
        mpris_.setPlaying(playing);
    }
    void setNextTrackEnabled(bool enabled) override { fake_.setNextTrackEnabled(enabled); }
    void setRepeatModeEnabled(bool enabled) override { fake_.setRepeatModeEnabled(enabled); }
    void setRepeatOne(bool repeatOne) override { fake_.setRepeatOne(repeatOne); }
    void setVolume(double volume) override { fake_.setVolume(volume); }

private:
    NowPlayingCenter& fake_;
    MprisNowPlaying& mpris_;
};

// A tone with 15 ms of silence at every whole second after the first: the
// marks tell, in a recording, which position of the track is heard when.
QByteArray markedTone(double seconds) {
    QByteArray wav = test::toneWav(seconds, 440.0, 3000.0);
    constexpr int rate = 44100;
    constexpr int frameBytes = 4;
    for (int second = 1; second < seconds; ++second) {
        const int first = second * rate;
        std::memset(wav.data() + 44 + first * frameBytes, 0, size_t(rate * 15 / 1000 * frameBytes));
    }
    return wav;
}

class ModelSoundOutageMusic : public ModelSoundOutage {
protected:
    QTemporaryDir bundle;
    MusicPlayers musicPlayers;
    QString instance = QStringLiteral("tolvi.outage%1").arg(QCoreApplication::applicationPid());
    MprisNowPlaying mpris{QDBusConnection::sessionBus(),
                          QStringLiteral("org.mpris.MediaPlayer2.") + instance};
    BothDisplays displays{center, mpris};

    void SetUp() override {
        ModelSoundOutage::SetUp();
        // One lo-fi track of a minute among the bundle's own files.
        test::SoundFixture::writeFile(
            bundle.path() + "/assets/loop_catalog.json",
            LoopTrack::encodeCatalog(
                {test::SoundFixture::track("lofi_1", "lofi", "Marked", "marked.wav", 60)}));
        test::SoundFixture::writeFile(bundle.path() + "/assets/music_manifest.json",
                                      MusicAsset::encodeManifest({}));
        test::SoundFixture::writeFile(bundle.path() + "/assets/audio/marked.wav",
                                      markedTone(60.0));
        AppBundle::setRoot(bundle.path());
    }
    void TearDown() override {
        AppBundle::setRoot(QString());
        ModelSoundOutage::TearDown();
    }

    std::unique_ptr<TolviModel> buildMusic() {
        FocusSession s;
        s.loop = QStringLiteral("lofi");
        s.trackID = QStringLiteral("lofi_1");
        s.volume = 0.5;
        store->setData("native.session", s.encode());
        return makeModel([&](TolviModel::Services& services) {
            services.players = &musicPlayers;
            services.nowPlaying = &displays;
            services.workspace = nullptr;
        });
    }

    // How far the position the desktop reads over MPRIS is ahead of the
    // position heard on the null sink, and ahead of the player's own, in
    // seconds: medians over five seconds of readings, each set against
    // the last mark heard before it. None when too little was heard to tell.
    // The recording reaches its file a little after it was played, so what
    // is heard reads up to some 50 ms behind.
    struct Ahead {
        double ofHeard = 0;
        double ofPlayer = 0;
    };
    // What was recorded when too little was heard to tell.
    QString unheard;
    std::optional<Ahead> displayAhead(const LocalAudioPlayer& player) {
        test::SinkRecorder recorder;
        recorder.setServer(server.address());
        if (!recorder.start()) return std::nullopt;
        QElapsedTimer wall;
        wall.start();
        struct Reading {
            double at;
            double position;
            double player;
        };
        QList<Reading> readings;
        // How far the recording runs ahead of this clock: a sample reaches the
        // file a little after it was played, never before.
        double lead = -1e9;
        // Five seconds hold marks enough even where a few are lost: on the
        // test desktop's PipeWire, whose graph cycle is 170 ms long, the
        // GStreamer sink drops some 90 ms a second to keep time, and a mark
        // can go with them.
        while (wall.elapsed() < 5000) {
            const double at = wall.nsecsElapsed() / 1e9;
            readings.append({at, mpris.position(), player.currentTime()});
            lead = std::max(lead, double(recorder.recordedSamples()) / test::SinkRecorder::rate - at);
            QTest::qWait(10);
        }
        const QList<qint16> samples = recorder.stop();
        // The marks: runs of 8 to 30 ms of silence amid the tone.
        QList<double> marks;
        qsizetype run = 0;
        for (qsizetype i = 0; i < samples.size(); ++i) {
            if (std::abs(int(samples[i])) <= 30) {
                ++run;
                continue;
            }
            const double seconds = double(run) / test::SinkRecorder::rate;
            if (seconds >= 0.008 && seconds <= 0.030 && i - run > 0) {
                marks.append(double(i - run) / test::SinkRecorder::rate);
            }
            run = 0;
        }
        QList<double> ofHeard;
        QList<double> ofPlayer;
        for (const Reading& reading : std::as_const(readings)) {
            ofPlayer.append(reading.position - reading.player);
            const double recorded = reading.at + lead;
            const auto after = std::upper_bound(marks.cbegin(), marks.cend(), recorded);
            if (after == marks.cbegin()) continue;
            const double sinceMark = recorded - *std::prev(after);
            if (sinceMark > 1.05) continue;
            // The mark is a whole second: the one nearest to what is shown.
            const double shown = reading.position - sinceMark;
            ofHeard.append(shown - std::round(shown));
        }
        if (ofHeard.size() < 20) {
            // The quiet runs of 2 ms or more, in ms, and the loudest sample:
            // tells marks cut short from sound without any.
            QStringList quiet;
            int loudest = 0;
            qsizetype still = 0;
            for (const qint16 sample : samples) {
                loudest = std::max(loudest, std::abs(int(sample)));
                if (std::abs(int(sample)) <= 30) {
                    ++still;
                    continue;
                }
                if (still >= test::SinkRecorder::rate / 500 && quiet.size() < 8) {
                    quiet << QString::number(1000.0 * double(still) / test::SinkRecorder::rate,
                                             'f', 1);
                }
                still = 0;
            }
            unheard = QStringLiteral("%1 s recorded, %2 of it sound, %3 marks, %4 of %5 readings "
                                     "placed; quiet runs (ms): %6; loudest %7")
                          .arg(double(samples.size()) / test::SinkRecorder::rate)
                          .arg(double(test::SinkRecorder::heard(samples).size()) /
                               test::SinkRecorder::rate)
                          .arg(marks.size())
                          .arg(ofHeard.size())
                          .arg(readings.size())
                          .arg(quiet.join(QLatin1Char(' ')))
                          .arg(loudest);
            return std::nullopt;
        }
        const auto median = [](QList<double> values) {
            std::sort(values.begin(), values.end());
            return values[values.size() / 2];
        };
        return Ahead{median(ofHeard), median(ofPlayer)};
    }
};

// The desktop counts on from what the player tells it, within a report of
// the player's position (every 0.1 s). Qt Multimedia's own position runs up to
// a quarter of a second ahead of the sound on a server that has just started,
// and the recording adds its own delay: the desktop is held to that, which
// still tells a display that counted on through a silence.
constexpr double kPlayerTolerance = 0.1;
constexpr double kHeardTolerance = 0.3;

// The server restarts while music plays: silent meanwhile and not said to
// play, the music goes on by itself from where it fell silent once the server
// is back, no failure is said, and the desktop reads the position heard.
TEST_F(ModelSoundOutageMusic, MusicGoesOnAfterTheServerRestarts) {
    ASSERT_TRUE(mpris.isRegistered());
    for (const int outage : {300, 2000, 5000}) {
        SCOPED_TRACE(outage);
        ASSERT_TRUE(server.start()) << server.logs().toStdString();
        auto model = buildMusic();
        model->playAudio();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->playing(); }, 5000))
            << model->notice().toStdString();
        LocalAudioPlayer* player = model->player();
        ASSERT_TRUE(player);
        ASSERT_TRUE(QTest::qWaitFor([&] { return player->currentTime() > 1.5; }, 10000));
        const auto before = displayAhead(*player);
        ASSERT_TRUE(before) << "the music was not heard: " << unheard.toStdString();
        EXPECT_LT(std::abs(before->ofHeard), kHeardTolerance) << "before the outage";
        EXPECT_LT(std::abs(before->ofPlayer), kPlayerTolerance) << "before the outage";

        server.stop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->playing() && !center.playing; }, 1500));
        const double stoppedAt = player->currentTime();
        neverPlayingFor(*model, outage);
        EXPECT_NEAR(player->currentTime(), stoppedAt, 0.05) << "moved while silent";

        ASSERT_TRUE(server.start()) << server.logs().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->playing(); },
                                    SoundServerWait::patienceMilliseconds))
            << "the music did not come back; notice: " << model->notice().toStdString();
        EXPECT_TRUE(center.playing);
        EXPECT_EQ(model->player(), player);
        // It went on from where it fell silent, not from the start.
        EXPECT_GE(player->currentTime(), stoppedAt);
        EXPECT_LT(player->currentTime(), stoppedAt + 3.0);
        const auto after = displayAhead(*player);
        ASSERT_TRUE(after) << "the music was not heard again: " << unheard.toStdString();
        EXPECT_LT(std::abs(after->ofHeard), kHeardTolerance) << "after the server came back";
        EXPECT_LT(std::abs(after->ofPlayer), kPlayerTolerance) << "after the server came back";
        EXPECT_TRUE(model->notice().isEmpty()) << model->notice().toStdString();
        model->pauseAudio();
        server.stop();
    }
}

// A server that stays away while music plays: the failure is said once, and
// a later play, with the server back, goes on where it fell silent.
TEST_F(ModelSoundOutageMusic, AServerThatStaysAwayIsSaidOnceAndALaterPlayGoesOn) {
    ASSERT_TRUE(server.start()) << server.logs().toStdString();
    auto model = buildMusic();
    model->playAudio();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->playing(); }, 5000));
    LocalAudioPlayer* player = model->player();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->currentTime() > 1.0; }, 10000));
    QSignalSpy finished(player, &LocalAudioPlayer::finished);
    QSignalSpy notices(model.get(), &TolviModel::noticeChanged);

    server.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->notice().isEmpty(); },
                                SoundServerWait::patienceMilliseconds + 3000));
    const double stoppedAt = player->currentTime();
    EXPECT_EQ(model->notice(), kCannotPlay);
    QTest::qWait(500);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(notices.count(), 1);
    EXPECT_FALSE(model->playing());
    EXPECT_FALSE(center.playing);
    EXPECT_GT(stoppedAt, 0.5);

    ASSERT_TRUE(server.start()) << server.logs().toStdString();
    model->playAudio();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->playing(); }, 5000));
    EXPECT_TRUE(heard());
    EXPECT_GE(player->currentTime(), stoppedAt);
    EXPECT_EQ(finished.count(), 1);
    model->pauseAudio();
}

}  // namespace
