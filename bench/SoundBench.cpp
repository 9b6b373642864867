// What the sound views cost: the first decode and trim of a large cover, a
// cache hit, the cache's memory after many covers, the backdrop's blur fresh
// and cached, the sound pane's work at a clock step while sound plays, and
// covers no decoder should read: the longest the main thread is busy while a
// view waits for one, and the most memory its decode takes. Offscreen; no
// desktop needed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <memory>

#include "Shared/Engine/AppBundle.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/Sound/CoverArt.h"
#include "Shared/Sound/CoverCache.h"
#include "Shared/Sound/PlayerBlock.h"
#include "Shared/Sound/SoundPane.h"
#include "bench/ProcessUsage.h"
#include "tests/Shared/Sound/HostileCovers.h"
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

// A large progressive JPEG of 299 scans, which takes far longer to decode
// than its limit allows: the thread time it costs before it is given up,
// against that limit.
void BM_CoverSlowJpegGivenUpAtItsLimit(benchmark::State& state) {
    application();
    const QByteArray large = tolvi::test::hostile::progressiveJpeg(2000);
    const QByteArray slow = tolvi::test::hostile::progressiveJpeg(
        2000, 299 - tolvi::CoverCache::jpegLayout(large).scans);
    const int limit = 50;
    double worst = 0;
    for (auto _ : state) {
        timespec before{}, after{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
        benchmark::DoNotOptimize(tolvi::CoverCache::decode(slow, limit));
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
        const double spent = (after.tv_sec - before.tv_sec) * 1e3 +
                             (after.tv_nsec - before.tv_nsec) / 1e6;
        worst = std::max(worst, spent);
    }
    state.counters["worst_ms"] = worst;
    state.counters["worst_x_limit"] = worst / limit;
}
BENCHMARK(BM_CoverSlowJpegGivenUpAtItsLimit)->Unit(benchmark::kMillisecond)->Iterations(10);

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

// The covers of BM_CoverOffTheMainThread, made once: a compressed SVG of
// 400,000 shapes under a ".jpg" name, a progressive JPEG of 2048 px with
// 30,000 empty scans (about 1 MB), one of 16 megapixels with as many scans as
// are borne, and an ordinary progressive cover.
const QList<std::pair<QString, QByteArray>>& unreadableCovers() {
    static const QList<std::pair<QString, QByteArray>> covers = [] {
        namespace hostile = tolvi::test::hostile;
        return QList<std::pair<QString, QByteArray>>{
            {"svgz", hostile::gzip(hostile::svg(64, 400'000))},
            {"scans", hostile::progressiveJpeg(2048, 30'000)},
            {"bounded", hostile::progressiveJpeg(4000, tolvi::CoverCache::kMaxJpegScans - 20)},
            {"ordinary", hostile::progressiveJpeg(1200)},
        };
    }();
    return covers;
}

// The processor time the calling thread has used, in nanoseconds.
qint64 threadNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A view asks for the cover. Between two turns of a 1 ms timer on the main
// thread: the longest wall time (main_gap_ms; on a loaded machine it also
// holds time the thread merely waited for a core) and the most processor time
// the main thread spent (main_busy_ms: how long our work kept it from its
// event loop); the lookup itself; the time until the view settled; the peak
// resident memory above where it stood. The view shows the preview meanwhile
// and, for the first two, after.
void BM_CoverOffTheMainThread(benchmark::State& state) {
    application();
    const auto& [name, bytes] = unreadableCovers().at(state.range(0));
    QTemporaryDir bundle;
    for (const char* folder : {"/assets/covers", "/assets/previews"})
        QDir().mkpath(bundle.path() + folder);
    {
        QFile cover(bundle.path() + "/assets/covers/" + name + ".jpg");
        cover.open(QIODevice::WriteOnly);
        cover.write(bytes);
        QImage preview(48, 48, QImage::Format_RGB32);
        preview.fill(QColor(230, 210, 40));
        preview.save(bundle.path() + "/assets/previews/" + name + ".jpg", "JPG");
    }
    tolvi::AppBundle::setRoot(bundle.path());
    tolvi::test::ModelHarness harness;
    auto model = harness.makeModel();
    state.SetLabel(name.toStdString() + ", " + std::to_string(bytes.size() / 1024) + " KB");

    double longestGap = 0, longestBusy = 0, longestLookup = 0, settled = 0, peak = 0;
    int source = 0;
    bool preview = true;
    for (auto _ : state) {
        tolvi::CoverCache::clear();
        // The preview at hand, as the queue rows and the backdrop keep it.
        tolvi::CoverCache::image(bundle.path() + "/assets/previews/" + name + ".jpg");
        tolvi::bench::resetPeak();
        const double before = tolvi::bench::residentMemory().first;

        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, lastBusy = threadNanoseconds(), gap = 0, busy = 0;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            const qint64 used = threadNanoseconds();
            gap = std::max(gap, now - last);
            busy = std::max(busy, used - lastBusy);
            last = now;
            lastBusy = used;
        });
        probe.start();
        tolvi::CoverArt art(*model, true, false);
        const qint64 asked = threadNanoseconds();
        art.setCoverName(name);
        const qint64 lookup = threadNanoseconds() - asked;
        preview = preview && art.source() == tolvi::CoverSource::preview;
        while (art.loading() || tolvi::CoverCache::pending() > 0) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        settled = std::max(settled, clock.nsecsElapsed() / 1e6);
        probe.stop();
        longestGap = std::max(longestGap, gap / 1e6);
        longestBusy = std::max(longestBusy, busy / 1e6);
        longestLookup = std::max(longestLookup, lookup / 1e6);
        peak = std::max(peak, tolvi::bench::residentMemory().second - before);
        source = int(art.source());
    }
    tolvi::AppBundle::setRoot(QString());
    state.counters["main_gap_ms"] = longestGap;
    state.counters["main_busy_ms"] = longestBusy;
    state.counters["lookup_ms"] = longestLookup;
    state.counters["settled_ms"] = settled;
    state.counters["peak_MB"] = peak;
    state.counters["shown_source"] = source;
    if (!preview) state.SkipWithError("no preview meanwhile");
    if (longestBusy > 16 || longestLookup > 16)
        state.SkipWithError("the main thread was kept busy");
    if (peak > 200) state.SkipWithError("a decode took more than 200 MB");
}
BENCHMARK(BM_CoverOffTheMainThread)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
