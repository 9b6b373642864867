// The shipped waves loop while the sound server goes away and comes back, on
// a server of the test's own (PulseAudio, or PipeWire in the suite's .pipewire
// run): what is heard on its null sink, and what the model and the desktop's
// now-playing display say meanwhile.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <optional>

#include "Shared/Engine/MediaPlayerFactory.h"
#include "Shared/Engine/PcmAudioPlayer.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/SinkRecorder.h"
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

// Music (through Qt Multimedia) whose server went away while it played: the
// failure is said once, and playing again once the server is back goes on
// where it stopped and is heard.
TEST_F(ModelSoundOutage, MusicPlaysAgainWhereItStoppedOnceTheServerIsBack) {
    ASSERT_TRUE(server.start()) << server.logs().toStdString();
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("one.wav")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A tone handed to Qt Multimedia's player as music is.
    file.write(test::toneWav(30.0));
    file.close();
    MediaLocalPlayer music(QUrl::fromLocalFile(file.fileName()));
    QSignalSpy finished(&music, &LocalAudioPlayer::finished);
    ASSERT_TRUE(music.play());
    ASSERT_TRUE(QTest::qWaitFor([&] { return music.currentTime() > 0.5; }, 10000));

    server.stop();
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_FALSE(music.isPlaying());
    const double stoppedAt = music.currentTime();

    ASSERT_TRUE(server.start()) << server.logs().toStdString();
    ASSERT_TRUE(music.play());
    ASSERT_TRUE(QTest::qWaitFor([&] { return music.currentTime() > stoppedAt + 0.3; }, 10000));
    EXPECT_GE(music.currentTime(), stoppedAt);
    EXPECT_TRUE(heard());
    EXPECT_EQ(finished.count(), 1);
    music.pause();
}

}  // namespace
