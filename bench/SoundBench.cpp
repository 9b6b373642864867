// What the sound views cost: the first decode and trim of a large cover, a
// cache hit, the cache's memory after many covers, the backdrop's blur fresh
// and cached, and the sound pane's work at a clock step while sound plays.
// Offscreen; no desktop needed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <memory>

#include "Shared/Engine/TolviModel.h"
#include "Shared/Sound/CoverCache.h"
#include "Shared/Sound/PlayerBlock.h"
#include "Shared/Sound/SoundPane.h"
#include "tests/support/ModelHarness.h"

namespace {

QTemporaryDir& home() {
    static QTemporaryDir dir;
    return dir;
}

QApplication& application() {
    static int argc = 1;
    static char name[] = "sound_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            qputenv(variable, home().path().toUtf8() + '/' + variable);
        }
        return new QApplication(argc, argv);
    }();
    return *app;
}

// A photograph-like cover of 1200 × 1200 inside a white frame of 6 px, as a
// JPEG file; `seed` varies its content.
QString coverFile(int seed) {
    const QString path = home().path() + QString("/cover%1.jpg").arg(seed);
    if (QFile::exists(path)) return path;
    QImage image(1200, 1200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QRandomGenerator random(seed);
    for (int y = 6; y < 1194; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 6; x < 1194; ++x) {
            row[x] = qRgb((x + seed * 13) % 256, (y * 2) % 256, int(random.bounded(64)) + 96);
        }
    }
    image.save(path, "JPG", 88);
    return path;
}

void BM_CoverFirstDecodeAndTrim(benchmark::State& state) {
    application();
    const QString path = coverFile(1);
    for (auto _ : state) {
        tolvi::CoverCache::clear();
        benchmark::DoNotOptimize(tolvi::CoverCache::image(path));
    }
}
BENCHMARK(BM_CoverFirstDecodeAndTrim)->Unit(benchmark::kMillisecond);

void BM_CoverCacheHit(benchmark::State& state) {
    application();
    const QString path = coverFile(1);
    tolvi::CoverCache::clear();
    tolvi::CoverCache::image(path);
    for (auto _ : state) benchmark::DoNotOptimize(tolvi::CoverCache::image(path));
}
BENCHMARK(BM_CoverCacheHit)->Unit(benchmark::kMicrosecond);

// Sixty covers read one after another: what the cache holds then, against its cap.
void BM_CoverCacheMemoryAfter60Covers(benchmark::State& state) {
    application();
    QStringList paths;
    for (int i = 0; i < 60; ++i) paths << coverFile(100 + i);
    for (auto _ : state) {
        tolvi::CoverCache::clear();
        for (const QString& path : paths) benchmark::DoNotOptimize(tolvi::CoverCache::image(path));
    }
    state.counters["cache_MB"] = double(tolvi::CoverCache::cost()) / (1024 * 1024);
    state.counters["cap_MB"] = double(tolvi::CoverCache::kCapacity) / (1024 * 1024);
    if (tolvi::CoverCache::cost() > tolvi::CoverCache::kCapacity) {
        state.SkipWithError("the cover cache went past its capacity");
    }
}
BENCHMARK(BM_CoverCacheMemoryAfter60Covers)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BackdropBlur(benchmark::State& state) {
    application();
    const QImage cover = tolvi::CoverCache::image(coverFile(1));
    for (auto _ : state) {
        benchmark::DoNotOptimize(tolvi::CoverCache::blur(cover, 48, QSize(380, 620)));
    }
}
BENCHMARK(BM_BackdropBlur)->Unit(benchmark::kMillisecond);

void BM_BackdropBlurCached(benchmark::State& state) {
    application();
    const QString path = coverFile(1);
    const QImage cover = tolvi::CoverCache::image(path);
    tolvi::CoverCache::blurred(cover, path, 48, QSize(380, 620));
    for (auto _ : state) {
        benchmark::DoNotOptimize(tolvi::CoverCache::blurred(cover, path, 48, QSize(380, 620)));
    }
}
BENCHMARK(BM_BackdropBlurCached)->Unit(benchmark::kMicrosecond);

// One 0.5 s clock step while a loop plays, with the sound pane shown: the
// pane computes its state and, as nothing it shows changed, touches nothing.
void BM_SoundPaneClockStep(benchmark::State& state) {
    application();
    tolvi::test::ModelHarness harness;
    auto model = harness.makeModel();
    model->selectGroup(vorodudov::SoundGroup::waves, QStringLiteral("waves_1"));
    model->playAudio();
    tolvi::SoundPane pane(*model);
    pane.resize(380, 620);
    pane.show();
    QCoreApplication::processEvents();
    const int changes = pane.changes();
    for (auto _ : state) {
        harness.clock.advance(0.5);
        model->tick();
    }
    state.counters["pane_changes"] = pane.changes() - changes;
    state.counters["block_changes"] = pane.player()->changes();
    if (pane.changes() != changes) state.SkipWithError("a clock step changed the pane");
}
BENCHMARK(BM_SoundPaneClockStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
