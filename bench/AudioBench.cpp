// What a playing loop costs this process: CPU, resident memory and context switches
// while a local loop plays for 10 seconds through the real back end. Run it
// inside the headless desktop (make bench) so there is a sound server.
// TOLVI_BENCH_LOOP may name a shipped loop to play instead of a generated tone.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "Shared/Engine/MediaPlayerFactory.h"
#include "bench/ProcessUsage.h"
#include "tests/support/ToneWav.h"

namespace {

using tolvi::bench::cpuSeconds;
using tolvi::bench::residentMemory;

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "audio_bench";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

void BM_LoopPlaysTenSeconds(benchmark::State& state) {
    application();
    QTemporaryDir dir;
    QString path = qEnvironmentVariable("TOLVI_BENCH_LOOP");
    if (path.isEmpty()) {
        // A 2-second tone, so the 10 seconds include its restarts.
        path = dir.filePath(QStringLiteral("loop.wav"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(tolvi::test::toneWav(2.0)) < 0) {
            state.SkipWithError("cannot write the loop");
            return;
        }
    }
    tolvi::MediaPlayerFactory factory;
    const double before = residentMemory().first;

    for (auto _ : state) {
        auto player = factory.makeLocalPlayer(QUrl::fromLocalFile(path));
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
        QTimer::singleShot(10000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        rusage end{};
        getrusage(RUSAGE_SELF, &end);
        const double seconds = clock.elapsed() / 1000.0;
        const auto [rss, peak] = residentMemory();

        state.counters["cpu_percent"] = 100.0 * (cpuSeconds(end) - cpuSeconds(start)) / seconds;
        state.counters["rss_MiB"] = rss;
        state.counters["peak_rss_MiB"] = peak;
        state.counters["rss_growth_MiB"] = rss - before;
        state.counters["context_switches_per_s"] =
            double((end.ru_nvcsw - start.ru_nvcsw) + (end.ru_nivcsw - start.ru_nivcsw)) / seconds;
        state.counters["still_playing"] = player->isPlaying() ? 1 : 0;
    }
}
BENCHMARK(BM_LoopPlaysTenSeconds)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
