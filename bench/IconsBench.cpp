#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "Linux/Icons/FocusDockIcon.h"
#include "Linux/Icons/MenuBarWave.h"
#include "Shared/Design/ReduceMotion.h"
#include "bench/ProcessUsage.h"

using namespace tolvi;

namespace {

// The tray's 64 frames, drawn at four times and scaled down, at 1x and 2x.
void BM_BuildTrayFrames(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(MenuBarWave::drawFrames({16, 18}));
}
BENCHMARK(BM_BuildTrayFrames)->Unit(benchmark::kMillisecond);

// Tinting the 64 frames again after a change of colour scheme.
void BM_TintTrayFrames(benchmark::State& state) {
    MenuBarWave wave;
    wave.setActive(true);
    bool light = false;
    for (auto _ : state) {
        wave.setPreferLight(light = !light);
        benchmark::DoNotOptimize(wave.image());
    }
    wave.setActive(false);
}
BENCHMARK(BM_TintTrayFrames)->Unit(benchmark::kMicrosecond);

// One window icon picture with glows.
void BM_WindowIconGlowFrame(benchmark::State& state) {
    double now = 0;
    MenuBarWave wave;
    FocusDockIcon dock(wave, [&now] { return now; });
    if (!dock.hasIcon()) {
        state.SkipWithError("no icon in the data folder");
        return;
    }
    dock.setFocusing(true);
    now = 1.6;  // t = 0.5
    for (auto _ : state) benchmark::DoNotOptimize(dock.draw());
    dock.setFocusing(false);
}
BENCHMARK(BM_WindowIconGlowFrame)->Unit(benchmark::kMicrosecond);

// Focus running with a window shown: the window icon writes and tray frames
// a second, and the CPU they take, over `seconds` of real time.
void runFocus(benchmark::State& state, double seconds, bool reduceMotion) {
    // No desktop settings: the environment alone decides.
    qputenv(ReduceMotion::environmentVariable, reduceMotion ? "1" : "0");
    ReduceMotion::setPortal(nullptr);
    QWidget window;
    window.resize(240, 160);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    MenuBarWave wave;
    FocusDockIcon dock(wave);
    if (!dock.hasIcon()) {
        state.SkipWithError("no icon in the data folder");
        return;
    }
    for (auto _ : state) {
        int writes = 0;
        int frames = 0;
        QObject::connect(&dock, &FocusDockIcon::pictureSent, [&writes] { ++writes; });
        QObject::connect(&wave, &MenuBarWave::frameChanged, [&frames] { ++frames; });
        // The tray's pictures are built at the first frame; leave that out.
        wave.setActive(true);
        wave.setActive(false);
        const double cpuBefore = bench::cpuSeconds();
        QElapsedTimer clock;
        clock.start();
        dock.setFocusing(true);
        QEventLoop loop;
        QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
        dock.setFocusing(false);
        const double cpu = bench::cpuSeconds() - cpuBefore;
        const double elapsed = clock.elapsed() / 1000.0;
        state.counters["icon_writes_per_s"] = writes / elapsed;
        state.counters["tray_frames_per_s"] = frames / elapsed;
        state.counters["cpu_percent_of_core"] = 100 * cpu / elapsed;
    }
    qunsetenv(ReduceMotion::environmentVariable);
    ReduceMotion::setPortal(nullptr);
}

void BM_Focus30s(benchmark::State& state) {
    runFocus(state, 30, false);
}
BENCHMARK(BM_Focus30s)->Unit(benchmark::kSecond)->Iterations(1);

void BM_Focus10sReduceMotion(benchmark::State& state) {
    runFocus(state, 10, true);
}
BENCHMARK(BM_Focus10sReduceMotion)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
