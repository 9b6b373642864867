// The stored history at its largest: 100 records of 1,000 spans and 100
// evidence lines each, encoded and decoded as one list. Prints the time per
// run and the size of the stored text ("bytes").
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "Core/FocusRecord.h"

using namespace vorodudov;

namespace {

QString recordID(int n) {
    return QString("00000000-0000-4000-8000-%1").arg(n, 12, 10, QChar('0'));
}

const QList<FocusRecord>& history() {
    static const QList<FocusRecord> records = [] {
        const QStringList apps{"Safari", "Terminal", "Visual Studio Code", "톨비",
                               "tolvi.unobserved"};
        QList<FocusRecord> list;
        for (int r = 0; r < 100; ++r) {
            FocusRecord record(recordID(r), Instant(700000000.0 + r * 3600.0));
            Instant t = record.start;
            for (int s = 0; s < 1000; ++s) {
                // A switch at every step, so every credit is a span of its own.
                record.credit(apps[s % apps.size()], t, t + 1.5);
                t = t + 1.5;
            }
            for (int e = 0; e < 100; ++e) {
                record.evidence
                    << QString(
                           "Recognized line %1 of record %2, with some text read from the screen")
                           .arg(e)
                           .arg(r);
            }
            for (int i = 0; i < 20; ++i)
                record.sight(QString("Document %1 — Safari").arg(i), "Safari");
            list << record;
        }
        return list;
    }();
    return records;
}

}  // namespace

void BM_HistoryEncode(benchmark::State& state) {
    const QList<FocusRecord>& records = history();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray data = FocusRecord::encodeList(records);
        bytes = data.size();
        benchmark::DoNotOptimize(data.constData());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_HistoryEncode)->Unit(benchmark::kMillisecond);

void BM_HistoryDecode(benchmark::State& state) {
    const QByteArray data = FocusRecord::encodeList(history());
    for (auto _ : state) {
        bool damaged = false;
        const QList<FocusRecord> records = FocusRecord::decodeList(data, &damaged);
        if (damaged || records.size() != 100) state.SkipWithError("history did not decode");
        benchmark::DoNotOptimize(records.constData());
    }
    state.counters["bytes"] = double(data.size());
}
BENCHMARK(BM_HistoryDecode)->Unit(benchmark::kMillisecond);

// The running record as it is written about once a second.
void BM_RunningRecordEncode(benchmark::State& state) {
    const FocusRecord& record = history().first();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray data = record.encode();
        bytes = data.size();
        benchmark::DoNotOptimize(data.constData());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_RunningRecordEncode)->Unit(benchmark::kMicrosecond);

// One clock step's credit: the same application continues its span.
void BM_Credit(benchmark::State& state) {
    FocusRecord record("ID", Instant(0));
    Instant t(0);
    record.credit("Safari", t, t + 1);
    for (auto _ : state) {
        record.credit("Safari", t + 1, t + 2);
        t = t + 1;
    }
}
BENCHMARK(BM_Credit);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
