#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "Core/DefaultsStore.h"
#include "Shared/Engine/TolviModel.h"
#include "tests/support/ModelHarness.h"

using namespace vorodudov;
using namespace tolvi;

namespace {

// One application in front the whole time.
struct Bench : test::ModelHarness {
    std::unique_ptr<TolviModel> model;

    explicit Bench(bool recording) {
        store->setBoolean("native.recording", recording);
        workspace.setFront(test::FakeWorkspace::app(QStringLiteral("Editor")));
        model = makeModel();
    }
};

// A large record: 1,000 spans over ten applications, 100 lines of evidence.
FocusRecord largeRecord(int n, Instant start) {
    FocusRecord r(QStringLiteral("R%1").arg(n), start);
    Instant t = start;
    for (int i = 0; i < 1000; ++i) {
        r.credit(QStringLiteral("Application %1").arg(i % 10), t, t + 1.5);
        t += 2.0;  // a gap after each span keeps them apart
    }
    for (int i = 0; i < 100; ++i)
        r.evidence << QStringLiteral("A line read from the screen, number %1").arg(i);
    return r;
}

void BM_TickSteadyState(benchmark::State& state) {
    Bench b(false);
    b.model->start();
    for (auto _ : state) {
        b.clock.advance(0.5);
        b.model->tick();
    }
}
BENCHMARK(BM_TickSteadyState);

// With recording on every second step credits the front application and
// stores the running record.
void BM_TickRecording(benchmark::State& state) {
    Bench b(true);
    b.model->adjustTime(7200);
    b.model->start();
    for (auto _ : state) {
        b.clock.advance(0.5);
        b.model->tick();
        // The phase is lengthened before it ends, so every step records.
        if (b.model->session().left(b.clock.now()) < 10) b.model->adjustTime(7200);
    }
}
BENCHMARK(BM_TickRecording);

void BM_PersistWith100LargeRecords(benchmark::State& state) {
    Bench b(false);
    for (int i = 0; i < 100; ++i) b.model->handOver(largeRecord(i, b.clock.now()));
    std::int64_t bytes = 0;
    for (auto _ : state) {
        b.model->persist();
    }
    bytes = b.store->data("native.records").value_or(QByteArray()).size();
    state.counters["records_bytes"] = double(bytes);
}
BENCHMARK(BM_PersistWith100LargeRecords);

// A hand-over with a full history: the record list is encoded and written once.
void BM_HandOverWith100LargeRecords(benchmark::State& state) {
    Bench b(false);
    for (int i = 0; i < 100; ++i) b.model->handOver(largeRecord(i, b.clock.now()));
    const FocusRecord next = largeRecord(1000, b.clock.now());
    for (auto _ : state) b.model->handOver(next);
}
BENCHMARK(BM_HandOverWith100LargeRecords)->Unit(benchmark::kMillisecond);

// The bytes the store is asked to write in one minute of a running focus
// phase, recording the front application.
void reportBytesPerMinute() {
    Bench b(true);
    for (int i = 0; i < 100; ++i) b.model->handOver(largeRecord(i, b.clock.now()));
    b.model->start();
    std::int64_t bytes = 0;
    int writes = 0;
    QObject::connect(b.store.get(), &DefaultsStore::changed, [&](const QString& key) {
        ++writes;
        bytes +=
            b.store->data(key).value_or(b.store->text(key).value_or(QString()).toUtf8()).size();
    });
    for (int i = 0; i < 120; ++i) {
        b.clock.advance(0.5);
        b.model->tick();
    }
    std::printf("One minute of a running focus phase: %d writes, %lld bytes\n", writes,
                static_cast<long long>(bytes));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    reportBytesPerMinute();
    return 0;
}
