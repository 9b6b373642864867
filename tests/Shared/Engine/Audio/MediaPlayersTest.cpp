// The players against the real back ends (sound held in memory on the sound
// server's own stream, Qt Multimedia with GStreamer), playing into the null
// sink of the headless desktop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <cmath>
#include <functional>

#include "Shared/Engine/MediaPlayerFactory.h"
#include "Shared/Engine/PcmAudioPlayer.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ToneWav.h"

namespace tolvi {
namespace {

using test::LoopbackHttpServer;
using test::toneWav;
using Status = StreamPlayer::ItemStatus;
using TimeControl = StreamPlayer::TimeControlStatus;

bool waitFor(const std::function<bool()>& condition, int milliseconds = 8000) {
    return QTest::qWaitFor(condition, milliseconds);
}

class MediaPlayersTest : public ::testing::Test {
protected:
    QUrl writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(path);
    }

    std::unique_ptr<LocalAudioPlayer> localPlayer(const QUrl& url) {
        auto player = factory.makeLocalPlayer(url);
        EXPECT_NE(player, nullptr) << url.toString().toStdString();
        return player;
    }

    // Samples the position until it has jumped back `times` times (the track
    // started again) or the time is up.
    static int countRestarts(const std::function<double()>& position, int times, int milliseconds) {
        int restarts = 0;
        double highest = 0;
        QElapsedTimer clock;
        clock.start();
        while (restarts < times && clock.elapsed() < milliseconds) {
            QTest::qWait(20);
            const double now = position();
            if (highest > 0.2 && now < highest - 0.1) {
                ++restarts;
                highest = now;
            }
            highest = std::max(highest, now);
        }
        return restarts;
    }

    QTemporaryDir dir;
    MediaPlayerFactory factory;
};

// The sound reaches the sound server: this process has a stream on it.
bool hasSoundStream() {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
    if (!pactl.waitForFinished(5000)) {
        return false;
    }
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
    return pactl.readAllStandardOutput().contains("application.process.id = \"" + pid + "\"");
}

// ---- local files: the same contract for sound held in memory and for Qt Multimedia ----

enum class Kind { memory, media };

void PrintTo(Kind kind, std::ostream* out) {
    *out << (kind == Kind::memory ? "memory" : "media");
}

class LocalPlayerTest : public MediaPlayersTest, public ::testing::WithParamInterface<Kind> {
protected:
    // The player of the kind under test for a WAV file: the factory's own
    // choice, or Qt Multimedia's player made directly.
    std::unique_ptr<LocalAudioPlayer> player(const QString& name, double seconds) {
        const QUrl url = writeFile(name, toneWav(seconds));
        if (GetParam() == Kind::media) return std::make_unique<MediaLocalPlayer>(url);
        auto made = localPlayer(url);
        EXPECT_TRUE(dynamic_cast<PcmAudioPlayer*>(made.get())) << "not played from memory";
        return made;
    }
};

INSTANTIATE_TEST_SUITE_P(Kinds, LocalPlayerTest, ::testing::Values(Kind::memory, Kind::media),
                         [](const auto& info) {
                             return std::string(info.param == Kind::memory ? "memory" : "media");
                         });

TEST_P(LocalPlayerTest, loopRepeatsWithoutEndIntoTheSoundServer) {
    auto loop = player(QStringLiteral("audio/waves.wav"), 0.4);
    ASSERT_NE(loop, nullptr);
    QSignalSpy finished(loop.get(), &LocalAudioPlayer::finished);
    QSignalSpy repeated(loop.get(), &LocalAudioPlayer::repeated);
    loop->setNumberOfLoops(-1);
    loop->setVolume(0.5F);

    ASSERT_TRUE(loop->play());
    EXPECT_TRUE(loop->isPlaying());
    ASSERT_TRUE(waitFor([&] { return loop->duration() > 0; }));
    EXPECT_NEAR(loop->duration(), 0.4, 0.02);

    EXPECT_EQ(countRestarts([&] { return loop->currentTime(); }, 2, 8000), 2);
    EXPECT_TRUE(hasSoundStream());
    EXPECT_EQ(finished.count(), 0);
    // Every repeat is told, so the desktop can be shown the position again.
    EXPECT_TRUE(waitFor([&] { return repeated.count() >= 2; }));
    EXPECT_TRUE(loop->isPlaying());
    EXPECT_FLOAT_EQ(loop->volume(), 0.5F);
}

TEST_P(LocalPlayerTest, storedTrackPlaysOnceToItsEnd) {
    auto track = player(QStringLiteral("Tolvi/Music/audio/jazz/one.wav"), 0.5);
    ASSERT_NE(track, nullptr);
    QSignalSpy finished(track.get(), &LocalAudioPlayer::finished);
    QSignalSpy repeated(track.get(), &LocalAudioPlayer::repeated);
    track->setNumberOfLoops(0);

    ASSERT_TRUE(track->play());
    ASSERT_TRUE(finished.wait(8000));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(repeated.count(), 0);
    EXPECT_FALSE(track->isPlaying());
    EXPECT_NEAR(track->currentTime(), 0.5, 0.05);

    // Played through, it plays again from the start: the whole track again
    // before it ends (a slow machine only makes that take longer).
    QElapsedTimer again;
    again.start();
    ASSERT_TRUE(track->play());
    ASSERT_TRUE(waitFor([&] { return finished.count() == 2; }));
    EXPECT_GE(again.elapsed(), 250);
}

TEST_P(LocalPlayerTest, repeatSwitchTakesEffectOnTheTrackThatPlays) {
    auto track = player(QStringLiteral("one.wav"), 0.5);
    ASSERT_NE(track, nullptr);
    QSignalSpy finished(track.get(), &LocalAudioPlayer::finished);
    track->setNumberOfLoops(0);
    ASSERT_TRUE(track->play());
    ASSERT_TRUE(waitFor([&] { return track->currentTime() > 0.1; }));

    track->setNumberOfLoops(-1);
    EXPECT_EQ(countRestarts([&] { return track->currentTime(); }, 2, 8000), 2);
    EXPECT_EQ(finished.count(), 0);

    track->setNumberOfLoops(0);
    ASSERT_TRUE(finished.wait(8000));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
}

TEST_P(LocalPlayerTest, pauseKeepsThePositionAndPlayResumesFromIt) {
    auto track = player(QStringLiteral("long.wav"), 4.0);
    ASSERT_NE(track, nullptr);
    QSignalSpy finished(track.get(), &LocalAudioPlayer::finished);
    ASSERT_TRUE(track->play());
    ASSERT_TRUE(waitFor([&] { return track->currentTime() >= 0.3; }));

    track->pause();
    EXPECT_FALSE(track->isPlaying());
    QTest::qWait(100);
    const double paused = track->currentTime();
    QTest::qWait(400);
    EXPECT_NEAR(track->currentTime(), paused, 0.03);

    // Moving while paused, then resuming there: it goes on from 3 seconds.
    track->setCurrentTime(3.0);
    EXPECT_NEAR(track->currentTime(), 3.0, 0.05);
    ASSERT_TRUE(track->play());
    double lowest = 3.0;
    ASSERT_TRUE(waitFor([&] {
        lowest = std::min(lowest, track->currentTime());
        return !finished.isEmpty();
    }));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_GE(lowest, 2.95);
}

// A player paused for a while lets go of its stream on the sound server (and
// Qt Multimedia's of its whole pipeline), keeping its position and length;
// playing again goes on from there and is on the server again.
TEST_P(LocalPlayerTest, pausedPlayerLetsGoOfTheServerAndResumesWhereItStood) {
    auto track = player(QStringLiteral("long.wav"), 6.0);
    ASSERT_NE(track, nullptr);
    ASSERT_TRUE(track->play());
    ASSERT_TRUE(waitFor([&] { return track->currentTime() >= 1.0 && hasSoundStream(); }));
    track->pause();
    QTest::qWait(100);
    const double paused = track->currentTime();
    ASSERT_TRUE(waitFor([&] { return !hasSoundStream(); },
                        MediaLocalPlayer::idleMilliseconds + 3000))
        << "still on the server after a pause";
    if (auto* media = dynamic_cast<MediaLocalPlayer*>(track.get())) {
        EXPECT_FALSE(media->holdsPipeline());
    }
    EXPECT_NEAR(track->currentTime(), paused, 0.03);
    EXPECT_NEAR(track->duration(), 6.0, 0.05);

    ASSERT_TRUE(track->play());
    EXPECT_TRUE(track->isAudible());
    double lowest = 99;
    ASSERT_TRUE(waitFor([&] {
        lowest = std::min(lowest, track->currentTime());
        return track->currentTime() > paused + 0.5;
    }));
    EXPECT_GE(lowest, paused - 0.05);
    EXPECT_TRUE(hasSoundStream());
    track->pause();
}

// Qt Multimedia's player on some sound servers stops taking a stream's data
// after a seek; its loop seeks at every repeat, so over many repeats one of
// them stalls. The loop must keep repeating: a stalled stream is opened anew
// where it stood.
TEST_F(MediaPlayersTest, shortMediaLoopKeepsRepeatingForLong) {
    MediaLocalPlayer player(writeFile(QStringLiteral("audio/rain.wav"), toneWav(0.3)));
    player.setNumberOfLoops(-1);
    ASSERT_TRUE(player.play());

    QElapsedTimer clock;
    clock.start();
    QElapsedTimer sinceRestart;
    sinceRestart.start();
    qint64 longestWait = 0;
    int restarts = 0;
    double last = 0;
    while (clock.elapsed() < 20000) {
        QTest::qWait(20);
        const double now = player.currentTime();
        if (now < last - 0.1) {
            ++restarts;
            longestWait = std::max(longestWait, sinceRestart.restart());
        }
        last = now;
    }
    longestWait = std::max(longestWait, sinceRestart.elapsed());
    EXPECT_GE(restarts, 8);
    EXPECT_LT(longestWait, 6000);
    EXPECT_TRUE(player.isPlaying());
}

// A silent 16-bit mono WAV file of 8 kHz lasting `seconds`, its sound left
// as a hole in the file: long files cost no disk.
QUrl silentWav(const QString& path, double seconds) {
    const auto dataSize = qint64(std::llround(seconds * 8000)) * 2;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    QByteArray header = toneWav(0);
    qToLittleEndian<quint32>(quint32(36 + dataSize), header.data() + 4);
    qToLittleEndian<quint16>(1, header.data() + 22);
    qToLittleEndian<quint32>(8000, header.data() + 24);
    qToLittleEndian<quint32>(16000, header.data() + 28);
    qToLittleEndian<quint16>(2, header.data() + 32);
    qToLittleEndian<quint32>(quint32(dataSize), header.data() + 40);
    file.write(header);
    file.resize(44 + dataSize);
    return QUrl::fromLocalFile(path);
}

// Whatever a file's length, the player tells the length heard once it knows
// it and a position inside it that moves on: a 40 ms and a 1 s loop played
// from memory, a 20 s file, and a 2-hour one beyond what is held in memory.
TEST_F(MediaPlayersTest, lengthAndPositionAreTheOnesHeardForShortAndLongFiles) {
    struct Case {
        double seconds;
        bool fromMemory;
    };
    for (const Case c : {Case{0.04, true}, Case{1.0, true}, Case{20.0, true}, Case{7200.0, false}}) {
        SCOPED_TRACE(c.seconds);
        const QUrl url = silentWav(dir.filePath(QStringLiteral("%1.wav").arg(c.seconds)), c.seconds);
        auto track = localPlayer(url);
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(dynamic_cast<PcmAudioPlayer*>(track.get()) != nullptr, c.fromMemory);
        track->setNumberOfLoops(-1);
        ASSERT_TRUE(track->play());
        ASSERT_TRUE(waitFor([&] { return std::abs(track->duration() - c.seconds) < 0.01; }))
            << track->duration();
        // Watched for a second and a half at least, until it has moved (Qt
        // Multimedia knows the length before the sound is played out).
        const double moved = std::min(0.5, c.seconds / 2);
        double highest = 0;
        QElapsedTimer clock;
        clock.start();
        while ((clock.elapsed() < 1500 || highest <= moved) && clock.elapsed() < 8000) {
            const double position = track->currentTime();
            EXPECT_GE(position, 0.0);
            EXPECT_LE(position, c.seconds + 0.001);
            highest = std::max(highest, position);
            QTest::qWait(20);
        }
        EXPECT_GT(highest, moved);
        if (c.seconds > 3600) {
            // Its second hour is reached and told as such.
            track->setCurrentTime(5400);
            EXPECT_TRUE(waitFor([&] { return std::abs(track->currentTime() - 5400.5) < 0.6; }))
                << track->currentTime();
        }
        track->stop();
    }
}

// A very short loop repeats inside the server's stream: this process is
// told of its repeats about once a second, not at every one of its 25 passes
// a second, and a count of repeats still ends where it should.
TEST_F(MediaPlayersTest, veryShortLoopRepeatsInsideTheStream) {
    auto loop = localPlayer(writeFile(QStringLiteral("tick.wav"), toneWav(0.04)));
    ASSERT_NE(loop, nullptr);
    QSignalSpy repeated(loop.get(), &LocalAudioPlayer::repeated);
    QSignalSpy finished(loop.get(), &LocalAudioPlayer::finished);
    loop->setNumberOfLoops(-1);
    ASSERT_TRUE(loop->play());
    ASSERT_TRUE(waitFor([&] { return !repeated.isEmpty(); }));
    repeated.clear();
    QTest::qWait(3000);
    EXPECT_GE(repeated.count(), 2);
    EXPECT_LE(repeated.count(), 4);
    EXPECT_TRUE(loop->isAudible());
    EXPECT_TRUE(hasSoundStream());
    const double position = loop->currentTime();
    EXPECT_GE(position, 0.0);
    EXPECT_LE(position, 0.04);
    EXPECT_TRUE(finished.isEmpty());

    // 60 more passes: about 2.4 seconds, then the end, told once.
    loop->setNumberOfLoops(60);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(finished.wait(6000));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_NEAR(clock.elapsed() / 1000.0, 2.44, 0.5);
    QTest::qWait(300);
    EXPECT_EQ(finished.count(), 1);
}

// With no sound server to play on, sound from memory is never said to be
// heard: it waits a while for a server, then the play-through ends
// unsuccessfully, once. Playing again tries afresh.
TEST_F(MediaPlayersTest, soundFromMemoryWithoutAServerWaitsThenEndsUnsuccessfully) {
    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:" + dir.filePath(QStringLiteral("no-server")).toUtf8());
    auto loop = localPlayer(writeFile(QStringLiteral("waves.wav"), toneWav(0.5)));
    ASSERT_NE(loop, nullptr);
    QSignalSpy finished(loop.get(), &LocalAudioPlayer::finished);
    QSignalSpy audible(loop.get(), &LocalAudioPlayer::audibleChanged);
    loop->setNumberOfLoops(-1);
    ASSERT_TRUE(loop->play());
    ASSERT_TRUE(waitFor([&] { return !loop->isAudible(); }, 2000));
    EXPECT_TRUE(loop->isPlaying());
    ASSERT_TRUE(audible.wait(2000));

    ASSERT_TRUE(finished.wait(PcmAudioPlayer::patienceMilliseconds + 3000));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_FALSE(loop->isPlaying());
    EXPECT_FALSE(loop->isAudible());

    // The server was missing the last time: the next play waits for it at once.
    EXPECT_TRUE(loop->play());
    EXPECT_TRUE(loop->isPlaying());
    EXPECT_FALSE(loop->isAudible());
    QTest::qWait(300);
    EXPECT_EQ(finished.count(), 1);
    loop->pause();
    EXPECT_FALSE(loop->isPlaying());
    if (server.isNull()) {
        qunsetenv("PULSE_SERVER");
    } else {
        qputenv("PULSE_SERVER", server);
    }
}

// What cannot play at all gets no player, so it is never said to play: no
// readable file, no sound file, and WAV files damaged so that no sound is left.
TEST_F(MediaPlayersTest, noPlayerForWhatIsNoReadableFile) {
    writeFile(QStringLiteral("empty.wav"), {});
    QDir(dir.path()).mkdir(QStringLiteral("folder.wav"));
    QByteArray random(6000, '\0');
    for (int i = 0; i < random.size(); ++i) random[i] = char((i * 7919) % 251);
    const QByteArray tone = toneWav(1.0);
    // The header of an ADPCM file, which only Qt Multimedia could play.
    QByteArray adpcm = tone.left(44);
    adpcm[20] = 2;
    const QList<QUrl> addresses = {
        QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.wav"))),
        QUrl::fromLocalFile(dir.filePath(QStringLiteral("empty.wav"))),
        QUrl::fromLocalFile(dir.filePath(QStringLiteral("folder.wav"))),
        writeFile(QStringLiteral("random.wav"), random),
        writeFile(QStringLiteral("header-only.wav"), tone.left(44)),
        writeFile(QStringLiteral("adpcm-header-only.wav"), adpcm),
        QUrl(QStringLiteral("http://127.0.0.1:9/a.wav")),
        QUrl(),
    };
    for (const QUrl& address : addresses) {
        EXPECT_EQ(factory.makeLocalPlayer(address), nullptr) << address.toString().toStdString();
    }
}

TEST_F(MediaPlayersTest, undecodableFileEndsUnsuccessfullyAndStartsNoMore) {
    // Garbage behind the signature of an Ogg file: only decoding finds it out.
    QByteArray garbage = "OggS" + QByteArray(6000, '\0');
    for (int i = 4; i < garbage.size(); ++i) {
        garbage[i] = char((i * 7919) % 251);
    }
    auto player = localPlayer(writeFile(QStringLiteral("garbage.wav"), garbage));
    ASSERT_NE(player, nullptr);
    QSignalSpy finished(player.get(), &LocalAudioPlayer::finished);

    if (player->play()) {
        ASSERT_TRUE(finished.wait(8000));
        EXPECT_FALSE(finished.at(0).at(0).toBool());
    }
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->play());
    QTest::qWait(200);
    EXPECT_LE(finished.count(), 1);
}

// Media that ends as soon as it starts (a WAV file cut off after its header
// handed to Qt Multimedia) would repeat without end, silent and busy: its
// play-through fails once instead, and it plays no more.
TEST_F(MediaPlayersTest, mediaThatEndsAtOnceFailsOnceInsteadOfRepeating) {
    MediaLocalPlayer player(writeFile(QStringLiteral("cut.wav"), toneWav(2.0).left(44)));
    QSignalSpy finished(&player, &LocalAudioPlayer::finished);
    QSignalSpy repeated(&player, &LocalAudioPlayer::repeated);
    player.setNumberOfLoops(-1);
    if (player.play()) {
        ASSERT_TRUE(finished.wait(8000));
        EXPECT_FALSE(finished.at(0).at(0).toBool());
    }
    QTest::qWait(500);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_LE(finished.count(), 1);
    EXPECT_LE(repeated.count(), 1);
    EXPECT_FALSE(player.play());
}

// ---- streams ----

class StreamPlayerTest : public MediaPlayersTest {
protected:
    void SetUp() override {
        MediaPlayersTest::SetUp();
        ASSERT_TRUE(server.listen());
    }
    LoopbackHttpServer server;
};

TEST_F(StreamPlayerTest, streamWaitsForDataThenPlaysToItsEndAndAgainFromTheStart) {
    server.serve(QStringLiteral("/objects/jazz.wav"), toneWav(1.0));
    auto player = factory.makeStreamPlayer(server.url(QStringLiteral("/objects/jazz.wav")));
    QSignalSpy timeControl(player.get(), &StreamPlayer::timeControlStatusChanged);
    QSignalSpy ended(player.get(), &StreamPlayer::playedToEnd);
    EXPECT_EQ(player->timeControlStatus(), TimeControl::paused);

    player->setVolume(0.4F);
    player->play();
    EXPECT_EQ(player->timeControlStatus(), TimeControl::waitingToPlay);
    ASSERT_TRUE(waitFor([&] { return player->timeControlStatus() == TimeControl::playing; }));
    EXPECT_EQ(player->status(), Status::readyToPlay);
    ASSERT_TRUE(waitFor([&] { return player->itemDuration() > 0; }));
    EXPECT_NEAR(player->itemDuration(), 1.0, 0.02);
    EXPECT_TRUE(hasSoundStream());

    ASSERT_TRUE(ended.wait(8000));
    EXPECT_EQ(player->timeControlStatus(), TimeControl::paused);
    // Every change was told, in order, and the last one is the pause at the end.
    ASSERT_GE(timeControl.count(), 2);
    EXPECT_EQ(timeControl.first().at(0).value<TimeControl>(), TimeControl::waitingToPlay);
    EXPECT_EQ(timeControl.last().at(0).value<TimeControl>(), TimeControl::paused);

    // What repeating one track does with a stream: back to zero and on.
    player->seek(0);
    player->play();
    ASSERT_TRUE(waitFor([&] { return player->timeControlStatus() == TimeControl::playing; }));
    ASSERT_TRUE(ended.wait(8000));
    EXPECT_EQ(ended.count(), 2);
}

TEST_F(StreamPlayerTest, pausedStreamResumesWhereItStopped) {
    server.serve(QStringLiteral("/long.wav"), toneWav(4.0));
    auto player = factory.makeStreamPlayer(server.url(QStringLiteral("/long.wav")));
    QSignalSpy ended(player.get(), &StreamPlayer::playedToEnd);
    player->play();
    ASSERT_TRUE(waitFor([&] { return player->currentTime() >= 0.3; }));

    player->pause();
    EXPECT_EQ(player->timeControlStatus(), TimeControl::paused);
    QTest::qWait(100);
    const double paused = player->currentTime();
    QTest::qWait(400);
    EXPECT_NEAR(player->currentTime(), paused, 0.03);

    player->seek(3.0);
    EXPECT_NEAR(player->currentTime(), 3.0, 0.05);
    player->play();
    double lowest = 3.0;
    ASSERT_TRUE(waitFor([&] {
        lowest = std::min(lowest, player->currentTime());
        return !ended.isEmpty();
    }));
    EXPECT_GE(lowest, 2.95);
}

TEST_F(StreamPlayerTest, streamsThatCannotLoadFail) {
    QByteArray garbage(6000, '\0');
    for (int i = 0; i < garbage.size(); ++i) {
        garbage[i] = char((i * 7919) % 251);
    }
    server.serve(QStringLiteral("/garbage.wav"), garbage, "application/octet-stream");
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const QUrl refused(QStringLiteral("http://127.0.0.1:%1/a.wav").arg(closed.serverPort()));
    closed.close();

    const QList<std::pair<const char*, QUrl>> cases = {
        {"404", server.url(QStringLiteral("/missing.wav"))},
        {"garbage", server.url(QStringLiteral("/garbage.wav"))},
        {"connection refused", refused},
    };
    for (const auto& [name, address] : cases) {
        SCOPED_TRACE(name);
        auto player = factory.makeStreamPlayer(address);
        QSignalSpy status(player.get(), &StreamPlayer::statusChanged);
        QSignalSpy ended(player.get(), &StreamPlayer::playedToEnd);
        QSignalSpy broken(player.get(), &StreamPlayer::failedToPlayToEnd);
        player->play();
        ASSERT_TRUE(waitFor([&] { return player->status() == Status::failed; }));
        ASSERT_TRUE(waitFor([&] { return !status.isEmpty(); }));
        EXPECT_EQ(status.last().at(0).value<Status>(), Status::failed);
        EXPECT_EQ(player->timeControlStatus(), TimeControl::paused);
        QTest::qWait(200);
        EXPECT_EQ(ended.count(), 0);
        EXPECT_EQ(broken.count(), 0);
        EXPECT_EQ(status.count(), 1);
    }
}

// The connection breaks a third of the way through: the item fails once,
// through its status when it was not ready yet, else as failing before its end.
TEST_F(StreamPlayerTest, brokenConnectionFailsBeforeTheEnd) {
    const QByteArray tone = toneWav(3.0);
    server.serveBroken(QStringLiteral("/broken.wav"), tone, tone.size() / 3);
    auto player = factory.makeStreamPlayer(server.url(QStringLiteral("/broken.wav")));
    QSignalSpy status(player.get(), &StreamPlayer::statusChanged);
    QSignalSpy broken(player.get(), &StreamPlayer::failedToPlayToEnd);
    QSignalSpy ended(player.get(), &StreamPlayer::playedToEnd);
    player->play();
    auto failures = [&] { return broken.count() + (player->status() == Status::failed ? 1 : 0); };
    ASSERT_TRUE(waitFor([&] { return failures() > 0 || !ended.isEmpty(); }, 10000));
    QTest::qWait(200);
    EXPECT_EQ(failures(), 1);
    EXPECT_EQ(ended.count(), 0);
    EXPECT_EQ(player->timeControlStatus(), TimeControl::paused);
}

TEST_F(StreamPlayerTest, streamWithoutItemTellsNothingMore) {
    server.serve(QStringLiteral("/a.wav"), toneWav(0.5));
    auto player = factory.makeStreamPlayer(server.url(QStringLiteral("/a.wav")));
    QSignalSpy timeControl(player.get(), &StreamPlayer::timeControlStatusChanged);
    QSignalSpy status(player.get(), &StreamPlayer::statusChanged);
    QSignalSpy ended(player.get(), &StreamPlayer::playedToEnd);
    player->play();
    player->clearItem();

    EXPECT_FALSE(player->hasItem());
    EXPECT_TRUE(player->url().isEmpty());
    EXPECT_EQ(player->itemDuration(), 0.0);
    player->play();
    QTest::qWait(1500);
    EXPECT_EQ(timeControl.count() + status.count() + ended.count(), 0);
    EXPECT_EQ(player->timeControlStatus(), TimeControl::paused);
}

// A player dropped from its own signal's slot, as the model drops a player
// whose track ended, takes nothing down with it.
TEST_F(StreamPlayerTest, playerMayBeDroppedFromItsOwnSignal) {
    server.serve(QStringLiteral("/a.wav"), toneWav(0.3));
    std::unique_ptr<StreamPlayer> stream =
        factory.makeStreamPlayer(server.url(QStringLiteral("/a.wav")));
    QObject::connect(stream.get(), &StreamPlayer::playedToEnd, [&] { stream.reset(); });
    stream->play();
    ASSERT_TRUE(waitFor([&] { return stream == nullptr; }));

    std::unique_ptr<LocalAudioPlayer> local =
        localPlayer(writeFile(QStringLiteral("a.wav"), toneWav(0.3)));
    ASSERT_NE(local, nullptr);
    QObject::connect(local.get(), &LocalAudioPlayer::finished, [&] { local.reset(); });
    ASSERT_TRUE(local->play());
    ASSERT_TRUE(waitFor([&] { return local == nullptr; }));
    QTest::qWait(100);
}

}  // namespace
}  // namespace tolvi
