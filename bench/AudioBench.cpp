// What sound costs this process, next to what `paplay` costs in the same run,
// on sound servers of the benchmark's own: PulseAudio, PipeWire as Debian
// configures it, and PipeWire with the test desktop's long graph cycle.
//
//  - A playing loop and `paplay` play side by side, started together; after
//    both have settled (their start-up is not counted) the wake-ups (context
//    switches of every thread) and the CPU time of both are read over the
//    same ten seconds. The loop plays from memory as Tolvi plays the shipped
//    loops, and through Qt Multimedia as music plays, for comparison. The
//    goal is at most twice paplay's figures in both.
//  - A loop, and music, played and paused: the wake-ups and threads before
//    it played, and how soon after the pause they are back to that figure.
//  - Damaged files given to the players as the model gives them, repeating
//    without end: what a file that cannot play costs.
// Run it inside the headless desktop (make bench), which gives the session
// bus; the sound servers are started here.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <memory>

#include "Shared/Engine/MediaPlayerFactory.h"
#include "Shared/Engine/PcmAudioPlayer.h"
#include "Shared/Engine/WavFile.h"
#include "bench/ProcessUsage.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/ToneWav.h"

namespace {

using tolvi::bench::processUsage;
using tolvi::bench::threadUsage;
using tolvi::bench::ThreadUsage;
using tolvi::test::PrivateSoundServer;

constexpr int settleMilliseconds = 3000;
constexpr int measureMilliseconds = 10000;

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "audio_bench";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    return dir;
}

QString loopFile() {
    return QStringLiteral(TOLVI_SOURCE_DIR "/assets/audio/waves_1.wav");
}

// The waves loop three times over in one file, for paplay to play as long as
// the measurement lasts, in the loop's own format.
QString longFile() {
    const QString path = scratch().filePath(QStringLiteral("waves-long.wav"));
    if (QFile::exists(path)) return path;
    QFile in(loopFile());
    in.open(QIODevice::ReadOnly);
    const QByteArray loop = in.readAll();
    const auto sound = tolvi::WavFile::parse(loop);
    if (!sound) return {};
    // The loop's header with three times its sound.
    const qsizetype header = loop.size() - sound->frames.size();
    QByteArray file = loop.left(header) + sound->frames + sound->frames + sound->frames;
    qToLittleEndian<quint32>(quint32(file.size() - 8), file.data() + 4);
    qToLittleEndian<quint32>(quint32(sound->frames.size() * 3), file.data() + header - 4);
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(file);
    return path;
}

// Runs the event loop for a while without polling, so the wait adds no
// wake-ups of its own to what is measured.
void wait(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// This process's wake-ups and CPU time so far, all threads together.
ThreadUsage selfUsage() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {{}, usage.ru_nvcsw + usage.ru_nivcsw, tolvi::bench::cpuSeconds(usage)};
}

struct Figures {
    double wakeupsPerSecond = 0;
    double cpuPercent = 0;
};

Figures between(const ThreadUsage& start, const ThreadUsage& end, double seconds) {
    return {double(end.switches - start.switches) / seconds,
            100.0 * (end.cpuSeconds - start.cpuSeconds) / seconds};
}

struct ServerCase {
    PrivateSoundServer::Kind kind;
    int quantum;
};

// A server of our own for the time of one benchmark, named in PULSE_SERVER.
class OwnServer {
public:
    explicit OwnServer(const ServerCase& which) : server_(which.kind, which.quantum) {
        ok_ = server_.start();
        previous_ = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", server_.address().toUtf8());
    }
    ~OwnServer() {
        qputenv("PULSE_SERVER", previous_);
        server_.stop();
    }
    bool ok() const { return ok_; }

private:
    PrivateSoundServer server_;
    QByteArray previous_;
    bool ok_ = false;
};

// paplay playing the long file, as a child of ours.
class Paplay {
public:
    Paplay() {
        const QByteArray file = longFile().toLocal8Bit();
        pid_ = fork();
        if (pid_ == 0) {
            execlp("paplay", "paplay", file.constData(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Paplay() {
        if (pid_ <= 0) return;
        kill(pid_, SIGINT);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

void reportSideBySide(benchmark::State& state, const Figures& ours, const Figures& peer) {
    state.counters["wakeups_per_s"] = ours.wakeupsPerSecond;
    state.counters["cpu_percent"] = ours.cpuPercent;
    state.counters["paplay_wakeups_per_s"] = peer.wakeupsPerSecond;
    state.counters["paplay_cpu_percent"] = peer.cpuPercent;
    // The goal: at most 2 in both.
    state.counters["wakeups_vs_paplay"] =
        peer.wakeupsPerSecond > 0 ? ours.wakeupsPerSecond / peer.wakeupsPerSecond : 0;
    state.counters["cpu_vs_paplay"] = peer.cpuPercent > 0 ? ours.cpuPercent / peer.cpuPercent : 0;
}

// Where this process's wake-ups go: the sound library's thread and the rest.
void reportThreads(benchmark::State& state, const QList<ThreadUsage>& start,
                   const QList<ThreadUsage>& end, double seconds) {
    auto sum = [](const QList<ThreadUsage>& threads, bool sound) {
        ThreadUsage total;
        for (const ThreadUsage& thread : threads) {
            if ((thread.name == "threaded-ml") != sound) continue;
            total.switches += thread.switches;
            total.cpuSeconds += thread.cpuSeconds;
        }
        return total;
    };
    const Figures sound = between(sum(start, true), sum(end, true), seconds);
    const Figures other = between(sum(start, false), sum(end, false), seconds);
    state.counters["sound_thread_wakeups_per_s"] = sound.wakeupsPerSecond;
    state.counters["sound_thread_cpu_percent"] = sound.cpuPercent;
    state.counters["other_threads_wakeups_per_s"] = other.wakeupsPerSecond;
    state.counters["other_threads_cpu_percent"] = other.cpuPercent;
}

void playNextToPaplay(benchmark::State& state, const ServerCase& which, bool fromMemory) {
    application();
    OwnServer server(which);
    if (!server.ok()) {
        state.SkipWithError("the sound server did not start");
        return;
    }
    tolvi::MediaPlayerFactory factory;
    const QUrl url = QUrl::fromLocalFile(loopFile());
    for (auto _ : state) {
        std::unique_ptr<tolvi::LocalAudioPlayer> player =
            fromMemory ? factory.makeLocalPlayer(url)
                       : std::make_unique<tolvi::MediaLocalPlayer>(url);
        if (!player) {
            state.SkipWithError("no player for the loop");
            return;
        }
        player->setNumberOfLoops(-1);
        player->setVolume(0.5F);
        if (!player->play()) {
            state.SkipWithError("the loop did not start");
            return;
        }
        Paplay paplay;
        wait(settleMilliseconds);

        // Our own figures in one system call each, so that reading them
        // costs nothing that would be counted.
        const QList<ThreadUsage> threadsStart = threadUsage();
        const ThreadUsage peerStart = processUsage(paplay.pid());
        const ThreadUsage start = selfUsage();
        QElapsedTimer clock;
        clock.start();
        wait(measureMilliseconds);
        const ThreadUsage end = selfUsage();
        const double seconds = clock.elapsed() / 1000.0;
        const ThreadUsage peerEnd = processUsage(paplay.pid());
        const QList<ThreadUsage> threadsEnd = threadUsage();

        reportSideBySide(state, between(start, end, seconds), between(peerStart, peerEnd, seconds));
        reportThreads(state, threadsStart, threadsEnd, seconds);
        state.counters["still_playing"] = player->isAudible() ? 1 : 0;
    }
}

// Every benchmark here is one long run, timed by the clock on the wall.
void once(benchmark::internal::Benchmark* benchmark) {
    benchmark->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
}

const ServerCase pulseAudio{PrivateSoundServer::Kind::pulseaudio, 0};
const ServerCase pipeWireStock{PrivateSoundServer::Kind::pipewire, 0};
const ServerCase pipeWireLongCycle{PrivateSoundServer::Kind::pipewire, 8192};

// How Tolvi plays a shipped loop.
void BM_LoopFromMemoryNextToPaplay(benchmark::State& state, ServerCase which) {
    playNextToPaplay(state, which, true);
}
BENCHMARK_CAPTURE(BM_LoopFromMemoryNextToPaplay, pulseaudio, pulseAudio)->Apply(once);
BENCHMARK_CAPTURE(BM_LoopFromMemoryNextToPaplay, pipewire, pipeWireStock)->Apply(once);
BENCHMARK_CAPTURE(BM_LoopFromMemoryNextToPaplay, pipewire_quantum_8192, pipeWireLongCycle)
    ->Apply(once);

// How music plays (Qt Multimedia with GStreamer), for comparison.
void BM_LoopThroughQtMultimediaNextToPaplay(benchmark::State& state, ServerCase which) {
    playNextToPaplay(state, which, false);
}
BENCHMARK_CAPTURE(BM_LoopThroughQtMultimediaNextToPaplay, pulseaudio, pulseAudio)->Apply(once);
BENCHMARK_CAPTURE(BM_LoopThroughQtMultimediaNextToPaplay, pipewire, pipeWireStock)->Apply(once);

// The wake-ups of this process before a loop played, and after it was played
// for five seconds and paused: read over two seconds at a time (the reading's
// own timer is one wake-up in each) until they are back to the first figure
// (within 0.2 a second), for at most a minute.
void idleAfterPlayAndPause(benchmark::State& state, const ServerCase& which, bool music) {
    application();
    OwnServer server(which);
    if (!server.ok()) {
        state.SkipWithError("the sound server did not start");
        return;
    }
    tolvi::MediaPlayerFactory factory;
    for (auto _ : state) {
        auto rate = [](int milliseconds) {
            const ThreadUsage start = selfUsage();
            QElapsedTimer clock;
            clock.start();
            wait(milliseconds);
            return between(start, selfUsage(), clock.elapsed() / 1000.0);
        };
        // Before the player is made: Qt Multimedia's starts loading at once.
        const qsizetype threadsBefore = threadUsage().size();
        const Figures before = rate(2000);
        const QUrl url = QUrl::fromLocalFile(loopFile());
        std::unique_ptr<tolvi::LocalAudioPlayer> player =
            music ? std::make_unique<tolvi::MediaLocalPlayer>(url) : factory.makeLocalPlayer(url);
        if (!player) {
            state.SkipWithError("no player for the loop");
            return;
        }
        player->setNumberOfLoops(-1);
        player->play();
        wait(5000);
        player->pause();
        QElapsedTimer sincePause;
        sincePause.start();
        const Figures first = rate(2000);
        Figures now = first;
        while (now.wakeupsPerSecond > before.wakeupsPerSecond + 0.2 &&
               sincePause.elapsed() < 60000) {
            now = rate(2000);
        }
        state.counters["before_play_wakeups_per_s"] = before.wakeupsPerSecond;
        state.counters["first_2s_after_pause_wakeups_per_s"] = first.wakeupsPerSecond;
        state.counters["settled_wakeups_per_s"] = now.wakeupsPerSecond;
        state.counters["back_after_s"] = sincePause.elapsed() / 1000.0;
        state.counters["threads_before_play"] = double(threadsBefore);
        state.counters["threads_settled"] = double(threadUsage().size());
        // Once the player has let go of the server, playing again goes on
        // from memory: how soon play() returns and the sound moves on.
        auto* pcm = dynamic_cast<tolvi::PcmAudioPlayer*>(player.get());
        const qint64 released =
            (music ? tolvi::MediaLocalPlayer::idleMilliseconds : tolvi::PcmAudioPlayer::idleMilliseconds) +
            1000;
        if (sincePause.elapsed() < released) wait(int(released - sincePause.elapsed()));
        state.counters["connected_when_resumed"] = pcm && pcm->isConnected() ? 1 : 0;
        const double paused = player->currentTime();
        QElapsedTimer resume;
        resume.start();
        player->play();
        state.counters["resume_call_ms"] = resume.nsecsElapsed() / 1e6;
        while (player->currentTime() <= paused + 0.001 && resume.elapsed() < 2000) {
            QCoreApplication::processEvents();
            usleep(1000);
        }
        state.counters["resume_moves_after_ms"] = resume.nsecsElapsed() / 1e6;
        player->pause();
    }
}
void BM_IdleAfterPlayAndPause(benchmark::State& state, ServerCase which) {
    idleAfterPlayAndPause(state, which, false);
}
BENCHMARK_CAPTURE(BM_IdleAfterPlayAndPause, pulseaudio, pulseAudio)->Apply(once);
BENCHMARK_CAPTURE(BM_IdleAfterPlayAndPause, pipewire, pipeWireStock)->Apply(once);

// The same for music, whose pipeline is let go of a while after a pause.
void BM_IdleAfterMusicPlayAndPause(benchmark::State& state, ServerCase which) {
    idleAfterPlayAndPause(state, which, true);
}
BENCHMARK_CAPTURE(BM_IdleAfterMusicPlayAndPause, pulseaudio, pulseAudio)->Apply(once);
BENCHMARK_CAPTURE(BM_IdleAfterMusicPlayAndPause, pipewire, pipeWireStock)->Apply(once);

// A damaged file, repeating without end as an ambience does, for ten
// seconds: made through the factory as the model makes it, and (for the
// header-only file) handed to Qt Multimedia directly as it was before the
// factory refused it.
enum class Damage { headerOnly, zeroLength, randomBytes, cutInHalf, headerOnlyThroughQtMultimedia };

void BM_DamagedFileRepeating(benchmark::State& state, Damage damage) {
    application();
    OwnServer server(pulseAudio);
    if (!server.ok()) {
        state.SkipWithError("the sound server did not start");
        return;
    }
    const QByteArray tone = tolvi::test::toneWav(4.0);
    QByteArray bytes;
    switch (damage) {
        case Damage::headerOnly:
        case Damage::headerOnlyThroughQtMultimedia:
            bytes = tone.left(44);
            break;
        case Damage::zeroLength:
            break;
        case Damage::randomBytes:
            bytes.resize(64 << 10);
            for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 7919) % 251);
            break;
        case Damage::cutInHalf:
            bytes = tone.left(tone.size() / 2);
            break;
    }
    const QString path = scratch().filePath(QStringLiteral("damaged.wav"));
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    file.close();
    tolvi::MediaPlayerFactory factory;
    for (auto _ : state) {
        const QUrl url = QUrl::fromLocalFile(path);
        std::unique_ptr<tolvi::LocalAudioPlayer> player =
            damage == Damage::headerOnlyThroughQtMultimedia
                ? std::make_unique<tolvi::MediaLocalPlayer>(url)
                : factory.makeLocalPlayer(url);
        int failures = 0;
        if (player) {
            QObject::connect(player.get(), &tolvi::LocalAudioPlayer::finished,
                             [&](bool successfully) { failures += successfully ? 0 : 1; });
            player->setNumberOfLoops(-1);
            player->play();
        }
        // What it costs once it has started (or failed).
        wait(settleMilliseconds);
        const ThreadUsage start = selfUsage();
        QElapsedTimer clock;
        clock.start();
        wait(measureMilliseconds);
        const Figures cost = between(start, selfUsage(), clock.elapsed() / 1000.0);
        state.counters["player_made"] = player ? 1 : 0;
        state.counters["failures_said"] = failures;
        state.counters["still_playing"] = player && player->isPlaying() ? 1 : 0;
        state.counters["wakeups_per_s"] = cost.wakeupsPerSecond;
        state.counters["cpu_percent"] = cost.cpuPercent;
    }
}
BENCHMARK_CAPTURE(BM_DamagedFileRepeating, header_only, Damage::headerOnly)->Apply(once);
BENCHMARK_CAPTURE(BM_DamagedFileRepeating, zero_length, Damage::zeroLength)->Apply(once);
BENCHMARK_CAPTURE(BM_DamagedFileRepeating, random_bytes, Damage::randomBytes)->Apply(once);
BENCHMARK_CAPTURE(BM_DamagedFileRepeating, cut_in_half, Damage::cutInHalf)->Apply(once);
BENCHMARK_CAPTURE(BM_DamagedFileRepeating, header_only_through_qt_multimedia,
                  Damage::headerOnlyThroughQtMultimedia)
    ->Apply(once);

}  // namespace

BENCHMARK_MAIN();
