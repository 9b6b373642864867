// What sound costs this process, next to what a plain player costs in the
// same run, on sound servers of the benchmark's own: PulseAudio, PipeWire as
// Debian configures it, and PipeWire with the test desktop's long graph cycle.
//
//  - A playing loop and `paplay` play side by side, started together; after
//    both have settled (their start-up is not counted) the wake-ups (context
//    switches) and the CPU time of both are read over three windows of ten
//    seconds, each counting only the threads alive at both of its ends (a
//    thread born or gone inside a window would bring its whole life or
//    nothing), and the medians are reported with their ratios. The loop
//    plays from memory as Tolvi plays the shipped loops, on its own and
//    inside the model with the desktop's now-playing service as the
//    application plays it while no window is open; and through Qt
//    Multimedia, for comparison. The goal is at most twice paplay's figures
//    in both.
//  - Music (Qt Multimedia) and a bare GStreamer playbin in a child of its
//    own play the same file side by side, read the same way.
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
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <functional>
#include <memory>

#include "Core/DefaultsStore.h"
#include "Shared/Engine/MediaPlayerFactory.h"
#include "Shared/Engine/MprisNowPlaying.h"
#include "Shared/Engine/PcmAudioPlayer.h"
#include "Shared/Engine/TolviModel.h"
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
// Side by side, the figures are the medians of this many windows.
constexpr int windowCount = 3;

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

// The waves loop four times over in one file, for paplay (and the music
// players) to play as long as the measurement lasts, in the loop's own format.
QString longFile() {
    const QString path = scratch().filePath(QStringLiteral("waves-long-4.wav"));
    if (QFile::exists(path)) return path;
    QFile in(loopFile());
    in.open(QIODevice::ReadOnly);
    const QByteArray loop = in.readAll();
    const auto sound = tolvi::WavFile::parse(loop);
    if (!sound) return {};
    // The loop's header with three times its sound.
    const qsizetype header = loop.size() - sound->frames.size();
    QByteArray file = loop.left(header);
    for (int i = 0; i < 4; ++i) file += sound->frames;
    qToLittleEndian<quint32>(quint32(file.size() - 8), file.data() + 4);
    qToLittleEndian<quint32>(quint32(sound->frames.size() * 4), file.data() + header - 4);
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

// A plain player playing the long file, as a child of ours: `paplay`, or
// a bare GStreamer playbin.
class Child {
public:
    enum class Program { paplay, playbin };
    explicit Child(Program program) {
        const QByteArray file = longFile().toLocal8Bit();
        const QByteArray uri = QUrl::fromLocalFile(longFile()).toEncoded();
        pid_ = fork();
        if (pid_ == 0) {
            if (program == Program::paplay) {
                execlp("paplay", "paplay", file.constData(), static_cast<char*>(nullptr));
            } else {
                execl(TOLVI_BARE_PLAYBIN, "tolvi_bare_playbin", uri.constData(),
                      static_cast<char*>(nullptr));
            }
            _exit(127);
        }
    }
    ~Child() {
        if (pid_ <= 0) return;
        kill(pid_, SIGINT);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    pid_t pid() const { return pid_; }
    // Still there (a player that could not start has ended).
    bool running() const {
        int status = 0;
        return pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0;
    }

private:
    pid_t pid_ = -1;
};

// What the threads alive at both readings did between them; `counted`
// picks some of them.
Figures between(const QList<ThreadUsage>& start, const QList<ThreadUsage>& end, double seconds,
                const std::function<bool(const ThreadUsage&)>& counted = {}) {
    long switches = 0;
    double cpu = 0;
    for (const ThreadUsage& after : end) {
        if (counted && !counted(after)) continue;
        const auto before = std::find_if(start.cbegin(), start.cend(),
                                         [&](const ThreadUsage& t) { return t.tid == after.tid; });
        if (before == start.cend()) continue;
        switches += after.switches - before->switches;
        cpu += after.cpuSeconds - before->cpuSeconds;
    }
    return {double(switches) / seconds, 100.0 * cpu / seconds};
}

// The main thread's own wake-ups and CPU time so far, read without a file:
// what reading the other threads' figures costs it is left out of a window
// when this is read right after the readings at its start and right before
// those at its end.
ThreadUsage mainThreadNow() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    return {"main", usage.ru_nvcsw + usage.ru_nivcsw, double(cpu.tv_sec) + cpu.tv_nsec / 1e9,
            long(getpid())};
}

// This process over one window: its main thread read by mainThreadNow(),
// the other threads alive at both ends from their files.
struct OwnWindow {
    Figures all, main, sound, others;
};

// Reads this process over `milliseconds`; `alsoAtStart` and `alsoAtEnd` read
// other figures at the window's ends, outside what is counted of ours.
OwnWindow measureOwn(int milliseconds, const std::function<void()>& alsoAtStart = {},
                     const std::function<void()>& alsoAtEnd = {}) {
    const long self = long(getpid());
    auto isSound = [](const ThreadUsage& t) { return t.name == "threaded-ml"; };
    auto isOther = [&](const ThreadUsage& t) { return t.tid != self && !isSound(t); };
    const QList<ThreadUsage> start = threadUsage();
    if (alsoAtStart) alsoAtStart();
    const ThreadUsage mainStart = mainThreadNow();
    QElapsedTimer clock;
    clock.start();
    wait(milliseconds);
    const double seconds = clock.elapsed() / 1000.0;
    const ThreadUsage mainEnd = mainThreadNow();
    if (alsoAtEnd) alsoAtEnd();
    const QList<ThreadUsage> end = threadUsage();
    OwnWindow window;
    window.main = between(mainStart, mainEnd, seconds);
    window.sound = between(start, end, seconds, isSound);
    window.others = between(start, end, seconds, isOther);
    window.all = {window.main.wakeupsPerSecond + window.sound.wakeupsPerSecond +
                      window.others.wakeupsPerSecond,
                  window.main.cpuPercent + window.sound.cpuPercent + window.others.cpuPercent};
    return window;
}

double median(QList<double> values) {
    if (values.isEmpty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Three windows of ten seconds with this process and `peer` side by side:
// the medians of both, their ratios (the goal: at most 2 against paplay),
// and where this process's wake-ups go: its main thread (the benchmark's own
// wait is one wake-up in a window), the sound library's thread
// ("threaded-ml") and the rest.
void measureSideBySide(benchmark::State& state, pid_t peer, const std::string& peerName) {
    QMap<std::string, QList<double>> series;
    auto add = [&](const std::string& name, const Figures& figures) {
        series[name + "_wakeups_per_s"] << figures.wakeupsPerSecond;
        series[name + "_cpu_percent"] << figures.cpuPercent;
    };
    for (int window = 0; window < windowCount; ++window) {
        QList<ThreadUsage> peerStart;
        QList<ThreadUsage> peerEnd;
        QElapsedTimer peerClock;
        const OwnWindow ours = measureOwn(
            measureMilliseconds,
            [&] {
                peerStart = threadUsage(peer);
                peerClock.start();
            },
            [&] { peerEnd = threadUsage(peer); });
        const Figures other = between(peerStart, peerEnd, peerClock.elapsed() / 1000.0);
        add("ours", ours.all);
        add(peerName, other);
        add("main_thread", ours.main);
        add("sound_thread", ours.sound);
        add("other_threads", ours.others);
        series["wakeups_vs_" + peerName]
            << (other.wakeupsPerSecond > 0 ? ours.all.wakeupsPerSecond / other.wakeupsPerSecond
                                           : 0);
        series["cpu_vs_" + peerName]
            << (other.cpuPercent > 0 ? ours.all.cpuPercent / other.cpuPercent : 0);
        series["threads"] << double(threadUsage().size());
    }
    for (auto it = series.cbegin(); it != series.cend(); ++it) {
        // Ours under the names the earlier runs reported.
        std::string name = it.key();
        if (name.rfind("ours_", 0) == 0) name = name.substr(5);
        state.counters[name] = median(it.value());
    }
    // The spread of the ratio over the windows, to see how steady it was.
    const QList<double> ratios = series.value("wakeups_vs_" + peerName);
    state.counters["wakeups_vs_" + peerName + "_max"] =
        ratios.isEmpty() ? 0 : *std::max_element(ratios.cbegin(), ratios.cend());
    const QList<double> cpuRatios = series.value("cpu_vs_" + peerName);
    state.counters["cpu_vs_" + peerName + "_max"] =
        cpuRatios.isEmpty() ? 0 : *std::max_element(cpuRatios.cbegin(), cpuRatios.cend());
}

// Starts `player` looping at half volume; false, with the benchmark skipped
// and told why, where there is no player or it does not start.
bool startLooping(benchmark::State& state, tolvi::LocalAudioPlayer* player, const char* what) {
    if (!player) {
        state.SkipWithError(("no player for " + std::string(what)).c_str());
        return false;
    }
    player->setNumberOfLoops(-1);
    player->setVolume(0.5F);
    if (!player->play()) {
        state.SkipWithError((std::string(what) + " did not start").c_str());
        return false;
    }
    return true;
}

// `readEvery` > 0: the position is read that often (milliseconds), as the
// position view does while it is on screen.
void playNextToPaplay(benchmark::State& state, const ServerCase& which, bool fromMemory,
                      int readEvery = 0) {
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
        if (!startLooping(state, player.get(), "the loop")) return;
        QTimer reader;
        double lastRead = 0;
        QObject::connect(&reader, &QTimer::timeout, [&] { lastRead = player->currentTime(); });
        if (readEvery > 0) reader.start(readEvery);
        Child paplay(Child::Program::paplay);
        wait(settleMilliseconds);
        measureSideBySide(state, paplay.pid(), "paplay");
        state.counters["still_playing"] = player->isAudible() ? 1 : 0;
        state.counters["paplay_still_playing"] = paplay.running() ? 1 : 0;
        if (readEvery > 0) state.counters["last_position_read_s"] = lastRead;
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

// A 40 ms loop, repeated inside the stream: what it costs this process,
// medians of three windows (goal: under half a percent of one core).
void BM_VeryShortLoop(benchmark::State& state, ServerCase which) {
    application();
    OwnServer server(which);
    if (!server.ok()) {
        state.SkipWithError("the sound server did not start");
        return;
    }
    const QString path = scratch().filePath(QStringLiteral("tick-40ms.wav"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(tolvi::test::toneWav(0.04)) < 0) {
        state.SkipWithError("the 40 ms file could not be written");
        return;
    }
    out.close();
    tolvi::MediaPlayerFactory factory;
    for (auto _ : state) {
        std::unique_ptr<tolvi::LocalAudioPlayer> player =
            factory.makeLocalPlayer(QUrl::fromLocalFile(path));
        if (!startLooping(state, player.get(), "the 40 ms loop")) return;
        wait(settleMilliseconds);
        QList<double> cpu;
        QList<double> wakeups;
        QList<double> mainWakeups;
        for (int window = 0; window < windowCount; ++window) {
            const OwnWindow ours = measureOwn(measureMilliseconds);
            cpu << ours.all.cpuPercent;
            wakeups << ours.all.wakeupsPerSecond;
            mainWakeups << ours.main.wakeupsPerSecond;
        }
        state.counters["cpu_percent"] = median(cpu);
        state.counters["wakeups_per_s"] = median(wakeups);
        state.counters["main_thread_wakeups_per_s"] = median(mainWakeups);
        state.counters["still_playing"] = player->isAudible() ? 1 : 0;
    }
}
BENCHMARK_CAPTURE(BM_VeryShortLoop, pulseaudio, pulseAudio)->Apply(once);
BENCHMARK_CAPTURE(BM_VeryShortLoop, pipewire, pipeWireStock)->Apply(once);

// The same while the position view is on screen and reads the position four
// times a second.
void BM_LoopFromMemoryReadByAViewNextToPaplay(benchmark::State& state, ServerCase which) {
    playNextToPaplay(state, which, true, 250);
}
BENCHMARK_CAPTURE(BM_LoopFromMemoryReadByAViewNextToPaplay, pulseaudio, pulseAudio)->Apply(once);
BENCHMARK_CAPTURE(BM_LoopFromMemoryReadByAViewNextToPaplay, pipewire, pipeWireStock)->Apply(once);

// How music plays (Qt Multimedia with GStreamer), for comparison.
void BM_LoopThroughQtMultimediaNextToPaplay(benchmark::State& state, ServerCase which) {
    playNextToPaplay(state, which, false);
}
BENCHMARK_CAPTURE(BM_LoopThroughQtMultimediaNextToPaplay, pulseaudio, pulseAudio)->Apply(once);
BENCHMARK_CAPTURE(BM_LoopThroughQtMultimediaNextToPaplay, pipewire, pipeWireStock)->Apply(once);

// The application's share while only a loop plays and no window is open: the
// model on the real players, the system clock and the desktop's now-playing
// service, beside paplay. What the process costs before anything plays (the
// model's own clock) is read first, over one window, to tell the loop's
// share from it.
void BM_ModelLoopNextToPaplay(benchmark::State& state, ServerCase which) {
    application();
    OwnServer server(which);
    if (!server.ok()) {
        state.SkipWithError("the sound server did not start");
        return;
    }
    for (auto _ : state) {
        tolvi::MediaPlayerFactory players;
        tolvi::MprisNowPlaying nowPlaying;
        vorodudov::DefaultsStore store(
            scratch().filePath(QStringLiteral("model-defaults.sqlite3")));
        tolvi::TolviModel::Services services;
        services.clock = &vorodudov::SystemClock::shared();
        services.store = &store;
        services.players = &players;
        services.nowPlaying = &nowPlaying;
        services.musicFolder = scratch().filePath(QStringLiteral("music"));
        auto model = std::make_unique<tolvi::TolviModel>(services);
        model->selectGroup(vorodudov::SoundGroup::waves, QStringLiteral("waves_1"));
        model->setVolume(0.5);
        wait(settleMilliseconds);
        const OwnWindow idle = measureOwn(measureMilliseconds);
        state.counters["idle_wakeups_per_s"] = idle.all.wakeupsPerSecond;
        state.counters["idle_cpu_percent"] = idle.all.cpuPercent;
        state.counters["idle_main_thread_wakeups_per_s"] = idle.main.wakeupsPerSecond;
        state.counters["idle_main_thread_cpu_percent"] = idle.main.cpuPercent;
        model->playAudio();
        if (!model->playing()) {
            state.SkipWithError(
                ("the loop did not start: " + model->notice()).toUtf8().constData());
            return;
        }
        Child paplay(Child::Program::paplay);
        wait(settleMilliseconds);
        measureSideBySide(state, paplay.pid(), "paplay");
        state.counters["still_playing"] = model->playing() ? 1 : 0;
        state.counters["paplay_still_playing"] = paplay.running() ? 1 : 0;
        model->pauseAudio();
    }
}
BENCHMARK_CAPTURE(BM_ModelLoopNextToPaplay, pulseaudio, pulseAudio)->Apply(once);
BENCHMARK_CAPTURE(BM_ModelLoopNextToPaplay, pipewire, pipeWireStock)->Apply(once);

// Music as Tolvi plays it (Qt Multimedia with GStreamer) beside a bare
// GStreamer playbin, both playing the same file once through. The goal: at
// most 1.3 times the bare pipeline's CPU.
void BM_MusicNextToBarePlaybin(benchmark::State& state, ServerCase which) {
    application();
    OwnServer server(which);
    if (!server.ok()) {
        state.SkipWithError("the sound server did not start");
        return;
    }
    for (auto _ : state) {
        auto player = std::make_unique<tolvi::MediaLocalPlayer>(QUrl::fromLocalFile(longFile()));
        player->setVolume(0.5F);
        if (!player->play()) {
            state.SkipWithError("the music did not start");
            return;
        }
        Child playbin(Child::Program::playbin);
        wait(settleMilliseconds);
        if (!playbin.running()) {
            state.SkipWithError("the bare playbin did not play (see its message above)");
            return;
        }
        measureSideBySide(state, playbin.pid(), "playbin");
        state.counters["still_playing"] = player->isAudible() ? 1 : 0;
        state.counters["playbin_still_playing"] = playbin.running() ? 1 : 0;
    }
}
BENCHMARK_CAPTURE(BM_MusicNextToBarePlaybin, pulseaudio, pulseAudio)->Apply(once);
BENCHMARK_CAPTURE(BM_MusicNextToBarePlaybin, pipewire, pipeWireStock)->Apply(once);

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
        const qint64 released = (music ? tolvi::MediaLocalPlayer::idleMilliseconds
                                       : tolvi::PcmAudioPlayer::idleMilliseconds) +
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
