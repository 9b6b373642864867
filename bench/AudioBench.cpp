// What a playing loop costs this process, next to what `paplay` costs playing
// the same file in the same run: wake-ups (context switches of every thread)
// and CPU per second while the shipped waves loop plays for 10 seconds, from
// memory as Tolvi plays it and through Qt Multimedia as music plays. Run it
// inside the headless desktop (make bench) so there is a sound server; the
// desktop's default server is used (scripts/test-desktop.sh --sound pipewire
// measures on PipeWire).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "Shared/Engine/MediaPlayerFactory.h"
#include "bench/ProcessUsage.h"

namespace {

using tolvi::bench::cpuSeconds;
using tolvi::bench::residentMemory;

constexpr int playMilliseconds = 10000;

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "audio_bench";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

QString loopFile() {
    return QStringLiteral(TOLVI_SOURCE_DIR "/assets/audio/waves_1.wav");
}

struct Usage {
    double wakeupsPerSecond = 0;
    double cpuPercent = 0;
};

Usage usageBetween(const rusage& start, const rusage& end, double seconds) {
    const double switches =
        double((end.ru_nvcsw - start.ru_nvcsw) + (end.ru_nivcsw - start.ru_nivcsw));
    return {switches / seconds, 100.0 * (cpuSeconds(end) - cpuSeconds(start)) / seconds};
}

// `paplay` on the same file for the same time, measured from its own usage.
Usage paplayUsage() {
    const QByteArray file = loopFile().toLocal8Bit();
    QElapsedTimer clock;
    clock.start();
    const pid_t child = fork();
    if (child == 0) {
        execlp("paplay", "paplay", file.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (child < 0) return {};
    usleep(playMilliseconds * 1000);
    kill(child, SIGINT);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    return usageBetween(rusage{}, usage, clock.elapsed() / 1000.0);
}

void playLoop(benchmark::State& state, bool fromMemory) {
    application();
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
        rusage start{};
        getrusage(RUSAGE_SELF, &start);
        QElapsedTimer clock;
        clock.start();
        if (!player->play()) {
            state.SkipWithError("the loop did not start");
            return;
        }
        QEventLoop loop;
        QTimer::singleShot(playMilliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        rusage end{};
        getrusage(RUSAGE_SELF, &end);
        const Usage ours = usageBetween(start, end, clock.elapsed() / 1000.0);
        const bool playing = player->isPlaying();
        player.reset();

        const Usage peer = paplayUsage();
        state.counters["wakeups_per_s"] = ours.wakeupsPerSecond;
        state.counters["cpu_percent"] = ours.cpuPercent;
        state.counters["paplay_wakeups_per_s"] = peer.wakeupsPerSecond;
        state.counters["paplay_cpu_percent"] = peer.cpuPercent;
        // The goal: at most 2 in both.
        state.counters["wakeups_vs_paplay"] =
            peer.wakeupsPerSecond > 0 ? ours.wakeupsPerSecond / peer.wakeupsPerSecond : 0;
        state.counters["cpu_vs_paplay"] =
            peer.cpuPercent > 0 ? ours.cpuPercent / peer.cpuPercent : 0;
        state.counters["rss_MiB"] = residentMemory().first;
        state.counters["still_playing"] = playing ? 1 : 0;
    }
}

// How Tolvi plays a shipped loop.
void BM_LoopFromMemoryNextToPaplay(benchmark::State& state) {
    playLoop(state, true);
}
BENCHMARK(BM_LoopFromMemoryNextToPaplay)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// How music plays (Qt Multimedia with GStreamer), for comparison.
void BM_LoopThroughQtMultimediaNextToPaplay(benchmark::State& state) {
    playLoop(state, false);
}
BENCHMARK(BM_LoopThroughQtMultimediaNextToPaplay)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
