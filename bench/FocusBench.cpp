#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "Core/FocusRecord.h"
#include "Shared/Engine/ActivityRecorder.h"
#include "Shared/Studio/NativeDial.h"
#include "Shared/Studio/TimerPanel.h"
#include "tests/support/ModelHarness.h"

using namespace tolvi;
using vorodudov::FocusRecord;

namespace {

// The running record of the session with `spans` spans of 4 s, in 30 applications.
void giveSpans(TolviModel& model, test::ModelHarness& harness, int spans) {
    if (spans == 0) {
        model.activityRecorder().setCurrent(std::nullopt);
        return;
    }
    FocusRecord record(model.session().id, harness.clock.now());
    vorodudov::Instant at = harness.clock.now();
    for (int i = 0; i < spans; ++i) {
        record.credit(QStringLiteral("App %1").arg(i % 30), at, at + 4);
        at = at + 4;
    }
    model.activityRecorder().setCurrent(record);
}

// One paint of a 280 px dial as the face moves by a second, with 0 or 300 arcs.
void BM_DialPaintPerSecond(benchmark::State& state) {
    test::ModelHarness harness;
    auto model = harness.makeModel();
    model->setRecordingEnabled(true);
    giveSpans(*model, harness, int(state.range(0)));
    NativeDial dial(*model, {[] { return std::nullopt; }, [](auto) {}});
    dial.resize(280, 280);
    QImage image(280, 280, QImage::Format_ARGB32_Premultiplied);
    std::int64_t seconds = 1200;
    dial.setSeconds(seconds);
    dial.render(&image);  // the still layers are drawn once, outside the loop
    for (auto _ : state) {
        dial.setSeconds(--seconds);
        image.fill(Qt::white);
        dial.render(&image);
        benchmark::DoNotOptimize(image.constBits());
        if (seconds < 60) seconds = 1200;
    }
    state.counters["arcs"] = double(dial.face().arcs.size());
}
BENCHMARK(BM_DialPaintPerSecond)->Arg(0)->Arg(300)->Unit(benchmark::kMicrosecond);

// What the dial does when the running record grows by a second (about once a
// second while recording): its colours, its arcs and whether to paint, with
// 300 and 3,000 spans in the time line and 100 finished records behind them.
void BM_DialFollowsTheRecord(benchmark::State& state) {
    test::ModelHarness harness;
    auto model = harness.makeModel();
    for (int r = 0; r < 100; ++r) {
        FocusRecord old(QStringLiteral("OLD-%1").arg(r), harness.clock.now());
        for (int a = 0; a < 20; ++a)
            old.credit(QStringLiteral("App %1").arg((a + r) % 40), harness.clock.now() + a * 60.0,
                       harness.clock.now() + a * 60.0 + 30);
        model->handOver(old);
    }
    giveSpans(*model, harness, int(state.range(0)));
    NativeDial dial(*model, {[] { return std::nullopt; }, [](auto) {}});
    dial.resize(280, 280);
    dial.setSeconds(600);
    FocusRecord record = *model->activityRecorder().current();
    const vorodudov::Instant end = record.flow->last().end;
    int second = 0;
    for (auto _ : state) {
        // The newest span a second longer, then back: the arcs differ every time.
        record.flow->last().end = end + double(++second % 2);
        model->activityRecorder().setCurrent(record);
    }
    state.counters["arcs"] = double(dial.face().arcs.size());
}
BENCHMARK(BM_DialFollowsTheRecord)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond);

// Counts paints of a panel's widgets.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// The panel's work for one clock step: the model's tick and every slot the
// panel runs for it, without drawing (the second case is the model alone).
void BM_PanelWorkPerTick(benchmark::State& state) {
    test::ModelHarness harness;
    auto model = harness.makeModel();
    std::unique_ptr<TimerPanel> panel;
    if (state.range(0)) {
        panel = std::make_unique<TimerPanel>(*model, false);
        panel->resize(900, 660);
    }
    model->start();
    for (auto _ : state) {
        harness.clock.advance(0.5);
        model->tick();
        if (model->session().left(model->now()) < 120) {
            state.PauseTiming();
            model->reset();
            model->start();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_PanelWorkPerTick)->ArgName("panel")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// A shown panel over 120 clock steps (a minute), with every paint done: how
// many steps paint nothing at all, running and paused.
void BM_TicksThatPaintNothing(benchmark::State& state) {
    const bool running = state.range(0);
    test::ModelHarness harness;
    auto model = harness.makeModel();
    TimerPanel panel(*model, false);
    panel.resize(900, 660);
    panel.show();
    (void)QTest::qWaitForWindowExposed(&panel);
    PaintCounter counter;
    for (QWidget* w : panel.findChildren<QWidget*>()) w->installEventFilter(&counter);
    panel.installEventFilter(&counter);
    if (running) model->start();
    QApplication::processEvents();
    for (auto _ : state) {
        int quiet = 0;
        int paints = 0;
        for (int i = 0; i < 120; ++i) {
            harness.clock.advance(0.5);
            model->tick();
            counter.paints = 0;
            QApplication::processEvents();
            if (counter.paints == 0) ++quiet;
            paints += counter.paints;
        }
        state.counters["ticks"] = 120;
        state.counters["ticks_painting_nothing"] = quiet;
        state.counters["widget_paints_per_tick"] = paints / 120.0;
    }
}
BENCHMARK(BM_TicksThatPaintNothing)
    ->ArgName("running")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
