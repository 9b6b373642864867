#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QAbstractAnimation>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include "Linux/MiniPlayer/MiniPlayer.h"
#include "Linux/MiniPlayer/MiniPlayerPanel.h"
#include "bench/ProcessUsage.h"
#include "tests/support/ModelHarness.h"

using namespace tolvi;

namespace {

qint64 area(const QRegion& region) {
    qint64 sum = 0;
    for (const QRect& r : region) sum += qint64(r.width()) * r.height();
    return sum;
}

// One clock step of a running phase with the mini player shown at 300 × 340
// (cover), 280 × 56 (bar) and 420 × 480 (cover, largest): the work of the
// step and the pixels it paints again.
void BM_MiniPlayerClockStep(benchmark::State& state) {
    test::ModelHarness harness;
    auto model = harness.makeModel();
    MiniPlayerPanel panel(*model, *harness.store);
    panel.show({});
    panel.window()->resize(int(state.range(0)), int(state.range(1)));
    if (!QTest::qWaitForWindowExposed(panel.window())) state.SkipWithError("no window");
    model->start();
    for (int i = 0; i < 4; ++i) {
        harness.clock.advance(0.5);
        model->tick();
        QApplication::processEvents();
    }
    panel.view()->finishAnimations();
    QTest::qWait(250);  // the last digit slide ends
    MiniPlayer::takePaintedRegion();
    qint64 painted = 0;
    qint64 steps = 0;
    for (auto _ : state) {
        harness.clock.advance(0.5);
        model->tick();
        QApplication::processEvents();
        painted += area(MiniPlayer::takePaintedRegion());
        ++steps;
    }
    state.counters["px_per_step"] = double(painted) / double(std::max<qint64>(steps, 1));
    state.counters["tile_px"] = double(state.range(0) * state.range(1));
}
BENCHMARK(BM_MiniPlayerClockStep)
    ->Args({300, 340})
    ->Args({280, 56})
    ->Args({420, 480})
    ->Unit(benchmark::kMicrosecond);

// The first show: the window made, placed and drawn, with the memory it takes.
void BM_MiniPlayerFirstShow(benchmark::State& state) {
    for (auto _ : state) {
        test::ModelHarness harness;
        auto model = harness.makeModel();
        QApplication::processEvents();
        const double before = bench::residentMemory().first;
        QElapsedTimer timer;
        timer.start();
        MiniPlayerPanel panel(*model, *harness.store);
        panel.show({});
        if (!QTest::qWaitForWindowExposed(panel.window())) state.SkipWithError("no window");
        QApplication::processEvents();
        state.counters["show_ms"] = double(timer.nsecsElapsed()) / 1e6;
        state.counters["rss_added_mb"] = bench::residentMemory().first - before;
    }
}
BENCHMARK(BM_MiniPlayerFirstShow)->Iterations(1)->Unit(benchmark::kMillisecond);

// CPU and wake-ups (voluntary context switches of the whole process) over a
// minute of the real clock with a focus phase running, without (0) and with (1)
// the mini player shown: the difference is the mini player's. TOLVI_BENCH_SECONDS
// shortens it.
void BM_MiniPlayerMinuteRunning(benchmark::State& state) {
    const int seconds = qEnvironmentVariableIntValue("TOLVI_BENCH_SECONDS") > 0
                            ? qEnvironmentVariableIntValue("TOLVI_BENCH_SECONDS")
                            : 60;
    for (auto _ : state) {
        test::ModelHarness harness;
        vorodudov::SystemClock clock;
        auto model = harness.makeModel([&](TolviModel::Services& s) {
            s.clock = &clock;
            s.runClock = true;
        });
        MiniPlayerPanel panel(*model, *harness.store);
        if (state.range(0) == 1) panel.show({});
        model->start();
        QTest::qWait(500);
        rusage start{};
        getrusage(RUSAGE_SELF, &start);
        QTest::qWait(seconds * 1000);
        rusage end{};
        getrusage(RUSAGE_SELF, &end);
        state.counters["cpu_percent"] =
            100 * (bench::cpuSeconds(end) - bench::cpuSeconds(start)) / seconds;
        state.counters["wakeups_per_s"] = double(end.ru_nvcsw - start.ru_nvcsw) / seconds;
        int running = 0;
        if (panel.window()) {
            for (auto* a : panel.window()->findChildren<QAbstractAnimation*>())
                running += a->state() == QAbstractAnimation::Running;
        }
        state.counters["animations_running"] = running;
        model->pause();
    }
}
BENCHMARK(BM_MiniPlayerMinuteRunning)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
