// The history page and the record detail: a page over 20,000 stored records
// (building it, laying it out for a new width, one scroll step painted, and
// the memory it holds), the live card's update once a second over 100
// records, and the activity flow of a two-hour record of 2,000 stretches
// (painting it and finding the block under the pointer).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimeZone>
#include <memory>

#include "Core/FocusRecord.h"
#include "Core/SettingKeys.h"
#include "Shared/Engine/ActivityRecorder.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/History/FlowTimeline.h"
#include "Shared/History/HistoryView.h"
#include "Shared/History/LiveCard.h"
#include "Shared/History/RecordList.h"
#include "bench/ProcessUsage.h"
#include "tests/support/ModelHarness.h"

using namespace tolvi;
using vorodudov::FocusRecord;
using vorodudov::Instant;

namespace {

// Everything the process writes goes to a folder of its own.
QTemporaryDir& home() {
    static QTemporaryDir dir;
    return dir;
}

QApplication& application() {
    static int argc = 1;
    static char name[] = "history_bench";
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

const Instant kNow(757'000'000);  // a January evening in 2025

// `count` records, four a day going back, each with a few applications and
// some with a note.
QList<FocusRecord> history(int count) {
    static const QString apps[] = {"Editor", "Browser", "Terminal", "Mail", "Notes", "Chat"};
    QList<FocusRecord> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        const Instant start = kNow - 3600.0 - i * 21'600.0;
        FocusRecord r(QStringLiteral("record %1").arg(i), start);
        Instant t = start;
        for (int a = 0; a < 4; ++a) {
            const double length = 120 + ((i * 37 + a * 101) % 600);
            r.credit(apps[(i + a) % 6], t, t + length);
            t = t + length;
        }
        if (i % 3 == 0) r.titles = QList<vorodudov::TitleSighting>{{"A page about focus", 3}};
        out << r;
    }
    return out;
}

struct Page {
    test::ModelHarness harness;
    std::unique_ptr<TolviModel> model;
    std::unique_ptr<HistoryView> page;

    explicit Page(int records) {
        application();
        harness.clock.set(kNow);
        harness.store->setData(vorodudov::keys::records.key(),
                               FocusRecord::encodeList(history(records)));
        model = harness.makeModel();
    }
    void show() {
        page = std::make_unique<HistoryView>(*model, [] {});
        page->setTimeZone(QTimeZone("Europe/Berlin"));
        page->resize(700, 640);
        page->show();
        QApplication::processEvents();
    }
};

void BM_PageBuild20000(benchmark::State& state) {
    Page page(20'000);
    // What the first page holds, beside the model's own list, before later
    // builds reuse freed memory.
    const double before = bench::residentMemory().first;
    page.show();
    state.counters["page MiB"] = bench::residentMemory().first - before;
    state.counters["rows"] = page.page->recordList()->rowCount();
    page.page.reset();
    for (auto _ : state) {
        page.show();
        page.page.reset();
    }
}
BENCHMARK(BM_PageBuild20000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PageRelayout20000(benchmark::State& state) {
    Page page(20'000);
    page.show();
    int width = 700;
    for (auto _ : state) {
        width = width == 700 ? 640 : 700;
        page.page->resize(width, 640);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_PageRelayout20000)->Unit(benchmark::kMillisecond);

void BM_PageScrollStep20000(benchmark::State& state) {
    Page page(20'000);
    page.show();
    QScrollBar* bar = page.page->scrollArea()->verticalScrollBar();
    QImage surface(page.page->size() * 2, QImage::Format_ARGB32_Premultiplied);
    surface.setDevicePixelRatio(2);
    int value = bar->maximum() / 2;
    for (auto _ : state) {
        value += bar->singleStep();
        if (value > bar->maximum()) value = 0;
        bar->setValue(value);
        page.page->render(&surface);
    }
    state.counters["painted rows"] = page.page->recordList()->paintedRows();
}
BENCHMARK(BM_PageScrollStep20000)->Unit(benchmark::kMicrosecond);

// The recorder credits a second to the record being written, with 100
// finished records on the page.
void BM_LiveUpdate100(benchmark::State& state) {
    Page page(100);
    page.model->start();
    FocusRecord live(QStringLiteral("live"), kNow);
    page.model->activityRecorder().setCurrent(live);
    page.show();
    QImage surface(page.page->liveCard()->size() * 2, QImage::Format_ARGB32_Premultiplied);
    surface.setDevicePixelRatio(2);
    Instant t = kNow;
    int n = 0;
    for (auto _ : state) {
        live.credit(n++ % 7 == 0 ? QStringLiteral("Mail") : QStringLiteral("Editor"), t, t + 1);
        t = t + 1;
        page.model->activityRecorder().setCurrent(live);
        page.page->liveCard()->render(&surface);
    }
}
BENCHMARK(BM_LiveUpdate100)->Unit(benchmark::kMicrosecond);

// Two hours in 2,000 stretches among five applications.
FocusRecord longRecord() {
    static const QString apps[] = {"Editor", "Browser", "Terminal", "Mail", "Notes"};
    FocusRecord r(QStringLiteral("long"), kNow);
    Instant t = kNow;
    for (int i = 0; i < 2000; ++i) {
        r.credit(apps[(i * 7) % 5], t, t + 3.6);
        t = t + 3.6;
    }
    return r;
}

void BM_TimelinePaint2000Spans(benchmark::State& state) {
    application();
    const FocusRecord r = longRecord();
    FlowTimeline timeline(r, AppPalette(QList<FocusRecord>{r}), 148, QTimeZone("Europe/Berlin"));
    timeline.resize(712, timeline.heightForWidth(712));
    QImage surface(timeline.size() * 2, QImage::Format_ARGB32_Premultiplied);
    surface.setDevicePixelRatio(2);
    for (auto _ : state) {
        surface.fill(Qt::white);
        timeline.render(&surface);
    }
}
BENCHMARK(BM_TimelinePaint2000Spans)->Unit(benchmark::kMillisecond);

void BM_TimelineHitTest2000Spans(benchmark::State& state) {
    application();
    const FocusRecord r = longRecord();
    FlowTimeline timeline(r, AppPalette(QList<FocusRecord>{r}), 148, QTimeZone("Europe/Berlin"));
    timeline.resize(712, timeline.heightForWidth(712));
    qreal x = timeline.trackLeft();
    int lane = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            timeline.blockAt(QPointF(x, timeline.laneRect(lane).center().y())));
        x += 0.7;
        if (x > timeline.trackLeft() + timeline.trackWidth()) x = timeline.trackLeft();
        lane = (lane + 1) % 5;
    }
}
BENCHMARK(BM_TimelineHitTest2000Spans)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
