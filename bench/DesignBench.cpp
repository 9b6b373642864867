// What the shared controls cost on screen: one redraw of the playback position
// while a track plays (its 0.25 s schedule), a redraw in which nothing moved,
// and a shadow drawn from the cache. Offscreen; no desktop needed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <memory>

#include "Shared/Engine/TolviModel.h"
#include "Shared/Sound/TrackProgress.h"
#include "Shared/Design/Glass.h"
#include "Shared/Design/Shadow.h"
#include "tests/support/ModelHarness.h"

namespace {

// Everything the process writes goes to a folder of its own.
QTemporaryDir& home() {
    static QTemporaryDir dir;
    return dir;
}

QApplication& application() {
    static int argc = 1;
    static char name[] = "design_bench";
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

struct Playing {
    tolvi::test::ModelHarness harness;
    std::unique_ptr<tolvi::TolviModel> model;
    std::unique_ptr<tolvi::TrackProgress> progress;
    QImage surface;

    Playing() {
        application();
        model = harness.makeModel();
        model->selectGroup(vorodudov::SoundGroup::waves, QStringLiteral("waves_1"));
        model->playAudio();
        if (auto* player = harness.players.local()) player->durationValue = 1800;
        progress = std::make_unique<tolvi::TrackProgress>(*model);
        progress->resize(320, progress->sizeHint().height());
        surface = QImage(progress->size() * 2, QImage::Format_ARGB32_Premultiplied);
        surface.setDevicePixelRatio(2);
    }
    void draw() {
        surface.fill(Qt::black);
        progress->render(&surface);
    }
};

// One 0.25 s step of a playing track: the position moves, the bar and the
// readouts are drawn again (at 2x, as on a high-density screen).
void BM_TrackProgressRedraw(benchmark::State& state) {
    Playing playing;
    tolvi::test::FakeLocalPlayer* player = playing.harness.players.local();
    if (!player) {
        state.SkipWithError("the shipped waves loop was not found");
        return;
    }
    for (auto _ : state) {
        player->time += 0.25;
        if (player->time > 1700) player->time = 0;
        playing.progress->refresh();
        playing.draw();
    }
}
BENCHMARK(BM_TrackProgressRedraw)->Unit(benchmark::kMicrosecond);

// A step in which nothing changed: reading the position and comparing.
void BM_TrackProgressStepWithoutChange(benchmark::State& state) {
    Playing playing;
    for (auto _ : state) playing.progress->refresh();
}
BENCHMARK(BM_TrackProgressStepWithoutChange)->Unit(benchmark::kMicrosecond);

// A selected segment's shadow, from the cache, into a 2x surface.
void BM_CachedShadow(benchmark::State& state) {
    application();
    QImage surface(400, 100, QImage::Format_ARGB32_Premultiplied);
    surface.setDevicePixelRatio(2);
    const QPainterPath shape =
        tolvi::Glass::path(QRectF(20, 10, 80, 28), tolvi::Glass::Shape::capsule);
    for (auto _ : state) {
        QPainter painter(&surface);
        tolvi::Shadow::paint(painter, shape, QColor::fromRgbF(0, 0, 0, 0.1), 2, QPointF(0, 1));
    }
}
BENCHMARK(BM_CachedShadow)->Unit(benchmark::kMicrosecond);

// The dial's drop shadow made anew (a 308 px disc, radius 22) in its two
// phase colours, as the studio does before its first paint; each round a
// shape of another size, so that nothing comes from the cache.
void BM_DialShadowFirstDraw(benchmark::State& state) {
    application();
    qreal side = 308;
    for (auto _ : state) {
        side += 0.01;
        const QPainterPath disc =
            tolvi::Glass::path(QRectF(0, 0, side, side), tolvi::Glass::Shape::circle);
        benchmark::DoNotOptimize(tolvi::Shadow::image(disc, QColor(190, 110, 80, 90), 22));
        benchmark::DoNotOptimize(tolvi::Shadow::image(disc, QColor(60, 120, 80, 90), 22));
    }
}
BENCHMARK(BM_DialShadowFirstDraw)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
