// What the model costs while it plays: a process builds the model on the real
// players, the system clock and the MPRIS display, plays the shipped waves loop
// for 10 seconds, and reports its CPU time and its peak resident memory. Run it
// inside the headless desktop (make bench) so there is a sound server and a bus.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "Core/DefaultsStore.h"
#include "Shared/Engine/MediaPlayerFactory.h"
#include "Shared/Engine/MprisNowPlaying.h"
#include "Shared/Engine/TolviModel.h"
#include "bench/ProcessUsage.h"

namespace {

using tolvi::bench::cpuSeconds;
using tolvi::bench::residentMemory;

// Everything the process writes goes to a folder of its own.
QTemporaryDir& home() {
    static QTemporaryDir dir;
    return dir;
}

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "model_sound_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = [] {
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            qputenv(variable, home().path().toUtf8() + '/' + variable);
        }
        return new QCoreApplication(argc, argv);
    }();
    return *app;
}

void BM_ModelPlaysTheShippedLoopTenSeconds(benchmark::State& state) {
    application();
    for (auto _ : state) {
        const double cpuAtStart = cpuSeconds();
        QElapsedTimer building;
        building.start();
        tolvi::MediaPlayerFactory players;
        tolvi::MprisNowPlaying nowPlaying;
        vorodudov::DefaultsStore store(home().filePath(QStringLiteral("defaults.sqlite3")));
        tolvi::TolviModel::Services services;
        services.clock = &vorodudov::SystemClock::shared();
        services.store = &store;
        services.players = &players;
        services.nowPlaying = &nowPlaying;
        auto model = std::make_unique<tolvi::TolviModel>(services);
        model->selectGroup(vorodudov::SoundGroup::waves, QStringLiteral("waves_1"));
        const double buildSeconds = building.elapsed() / 1000.0;

        const double cpuBeforePlay = cpuSeconds();
        QElapsedTimer clock;
        clock.start();
        model->playAudio();
        if (!model->playing()) {
            state.SkipWithError(
                ("the loop did not start: " + model->notice()).toUtf8().constData());
            return;
        }
        QEventLoop loop;
        QTimer::singleShot(10000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        const double seconds = clock.elapsed() / 1000.0;
        const double cpuAtEnd = cpuSeconds();
        const auto [rss, peak] = residentMemory();

        state.counters["build_s"] = buildSeconds;
        state.counters["cpu_s_total"] = cpuAtEnd - cpuAtStart;
        state.counters["cpu_s_playing"] = cpuAtEnd - cpuBeforePlay;
        state.counters["cpu_percent_playing"] = 100.0 * (cpuAtEnd - cpuBeforePlay) / seconds;
        state.counters["rss_MiB"] = rss;
        state.counters["peak_rss_MiB"] = peak;
        state.counters["still_playing"] = model->playing() ? 1 : 0;
        model->pauseAudio();
    }
}
BENCHMARK(BM_ModelPlaysTheShippedLoopTenSeconds)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
