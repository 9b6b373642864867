// What a person hears of a shipped loop: the model on the real players plays
// the waves loop into the null sink, recorded with parec, across a seek and two
// repeats, behind the real MPRIS service read and driven with playerctl; every
// repeat heard is compared with the file's own samples. The suite runs on
// PulseAudio and again on PipeWire.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QtEndian>
#include <utility>

#include "Shared/Engine/MediaPlayerFactory.h"
#include "Shared/Engine/MprisNowPlaying.h"
#include "Shared/Engine/WavFile.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/RunProgram.h"
#include "tests/support/SinkRecorder.h"

using namespace vorodudov;
using namespace tolvi;

namespace {

class ModelLoopRecording : public ::testing::Test, public test::ModelHarness {
protected:
    QString instance = QStringLiteral("tolvi.loop%1").arg(QCoreApplication::applicationPid());
    QString busName = "org.mpris.MediaPlayer2." + instance;
    MediaPlayerFactory realPlayers;
    MprisNowPlaying mpris{QDBusConnection::sessionBus(), busName};

    std::unique_ptr<TolviModel> build() {
        FocusSession s;
        s.loop = QStringLiteral("waves");
        s.trackID = QStringLiteral("waves_1");
        s.volume = 0.5;
        store->setData("native.session", s.encode());
        return makeModel([&](TolviModel::Services& services) {
            services.players = &realPlayers;
            services.nowPlaying = &mpris;
            services.workspace = nullptr;
        });
    }

    test::ProgramOutput playerctl(QStringList arguments) {
        arguments.prepend("--player=" + instance);
        return test::runProgram(QStringLiteral("playerctl"), arguments);
    }
};

// Waits until the position has gone back to the start (a repeat) and returns
// how long that took; -1 when it did not come within `milliseconds`.
qint64 waitForRepeat(LocalAudioPlayer* player, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    double highest = player->currentTime();
    while (clock.elapsed() < milliseconds) {
        QTest::qWait(20);
        const double now = player->currentTime();
        if (highest > 15.0 && now < 5.0) return clock.elapsed();
        highest = std::max(highest, now);
    }
    return -1;
}

// `seconds` of the loop from `from` on (wrapping around its end) as the
// recorder would hear it: its channels mixed, at the recorder's rate, read
// between the file's frames on a straight line.
std::vector<double> loopPiece(const WavFile& wav, double from, double seconds) {
    const qint64 frames = wav.frameCount();
    const auto sample = [&](qint64 frame) {
        const auto* p = reinterpret_cast<const qint16*>(wav.frames.constData()) +
                        ((frame % frames + frames) % frames) * wav.channels;
        double sum = 0;
        for (int c = 0; c < wav.channels; ++c) sum += qFromLittleEndian(p[c]);
        return sum / wav.channels;
    };
    std::vector<double> piece(size_t(std::lround(seconds * test::SinkRecorder::rate)));
    for (size_t i = 0; i < piece.size(); ++i) {
        const double at = (from + double(i) / test::SinkRecorder::rate) * wav.rate;
        const double below = std::floor(at);
        const double part = at - below;
        piece[i] = (1 - part) * sample(qint64(below)) + part * sample(qint64(below) + 1);
    }
    return piece;
}

// How the sound heard around second `at` of the loop follows on: for every
// place where the tenth of a second before it and the tenth after are heard
// together, how many samples later (or, below zero, sooner) the part after is
// heard than it would be were the two played one after the other, sample for
// sample, and how alike the two parts are to the file's.
struct Seam {
    double late = 0;
    double likeness = 0;
};
QList<Seam> seamsHeard(const QList<qint16>& heard, const WavFile& wav, double at) {
    constexpr double half = 0.1;
    const auto length = qsizetype(std::lround(half * test::SinkRecorder::rate));
    const std::vector<double> before = loopPiece(wav, at - half, half);
    const std::vector<double> after = loopPiece(wav, at, half);
    QList<Seam> seams;
    for (const auto& place :
         test::SinkRecorder::matches(heard, loopPiece(wav, at - half, 2 * half), 0.8)) {
        const auto start = qsizetype(std::lround(place.at));
        const auto first = test::SinkRecorder::matchNear(heard, before, start, 6);
        const auto second = test::SinkRecorder::matchNear(heard, after, start + length, 6);
        seams.append({second.at - first.at - double(length),
                      std::min(first.likeness, second.likeness)});
    }
    return seams;
}

TEST_F(ModelLoopRecording, TheShippedLoopSeeksAndRepeatsWithoutSilence) {
    ASSERT_TRUE(mpris.isRegistered());
    QProcess monitor;
    monitor.start(QStringLiteral("gdbus"), {QStringLiteral("monitor"), QStringLiteral("--session"),
                                            QStringLiteral("--dest"), busName});
    QString seen;
    auto watch = [&] { seen += QString::fromUtf8(monitor.readAllStandardOutput()); };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            watch();
            return seen.contains(QLatin1String("is owned by"));
        },
        10000));

    test::SinkRecorder recorder;
    ASSERT_TRUE(recorder.start()) << "parec did not record";
    auto model = build();
    model->playAudio();
    ASSERT_TRUE(model->playing()) << model->notice().toStdString();
    LocalAudioPlayer* player = model->player();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->numberOfLoops(), -1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->currentTime() > 1.0; }, 10000))
        << "the loop does not move";

    // The desktop sets the volume; the loop plays on at it. Set well before
    // any repeat: a change of loudness inside a stretch compared below makes
    // it less alike, whatever the seam.
    EXPECT_EQ(playerctl({QStringLiteral("volume"), QStringLiteral("0.3")}).exitCode, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->session().volume == 0.3; }, 5000));
    EXPECT_FLOAT_EQ(player->volume(), 0.3F);
    EXPECT_EQ(playerctl({QStringLiteral("volume")}).out.toDouble(), 0.3);

    // The one seek, heard: from about one second to 17.
    model->seek(17.0 / 20.0);
    EXPECT_NEAR(player->currentTime(), 17.0, 0.3);

    // The first repeat: the desktop reads the real position and hears of the jump.
    ASSERT_GE(waitForRepeat(player, 8000), 0) << "no first repeat";
    QTest::qWait(300);
    const double position = playerctl({QStringLiteral("position")}).out.toDouble();
    EXPECT_GE(position, 0.0);
    EXPECT_LT(position, 3.0) << "the desktop still counts on past the end";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            watch();
            return seen.contains(QLatin1String("Seeked"));
        },
        3000))
        << seen.toStdString();

    // The second repeat, a whole loop later.
    ASSERT_GE(waitForRepeat(player, 25000), 0) << "no second repeat";
    QTest::qWait(500);
    const QList<qint16> heard = test::SinkRecorder::heard(recorder.stop());
    EXPECT_TRUE(model->playing());
    EXPECT_EQ(model->player(), player);
    EXPECT_TRUE(model->notice().isEmpty());
    model->pauseAudio();
    monitor.kill();
    monitor.waitForFinished();

    // About all of it was heard, and never a gap.
    const double seconds = double(heard.size()) / test::SinkRecorder::rate;
    EXPECT_GT(seconds, 22.0);
    const auto silence = test::SinkRecorder::longestSilence(heard);
    EXPECT_LE(silence.seconds, 0.020) << "silent for " << silence.seconds * 1000 << " ms at "
                                      << silence.at << " s of " << seconds << " s";

    // And every repeat is sample-exact: the file's start follows its end just
    // as two stretches in the middle of the file follow each other. One frame
    // of the file left out or played twice moves what follows by a frame's
    // worth of the recording (two samples for this 22.05 kHz file); the
    // server's resampling by far less than a tenth of one.
    const auto wav = WavFile::read(player->url().toLocalFile());
    ASSERT_TRUE(wav && wav->sample == WavFile::Sample::s16 && wav->duration() > 0);
    const QList<Seam> repeats = seamsHeard(heard, *wav, 0.0);
    const QList<Seam> middle = seamsHeard(heard, *wav, wav->duration() / 2);
    EXPECT_EQ(repeats.size(), 2) << "repeats heard";
    EXPECT_EQ(middle.size(), 1) << "middles heard";
    for (const auto& [name, seams] : {std::pair{"repeat", repeats}, std::pair{"middle", middle}}) {
        for (const Seam& seam : seams) {
            EXPECT_LE(std::abs(seam.late), 0.5) << name << ": the part after comes " << seam.late
                                                << " samples late";
            EXPECT_GE(seam.likeness, 0.95) << name;
        }
    }
}

}  // namespace
