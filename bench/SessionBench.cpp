#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "Core/FocusSession.h"

using namespace vorodudov;

namespace {

FocusSession sample() {
    FocusSession s;
    s.ends = Instant(800000000.5);
    s.setPlan({25, 5, true});
    return s;
}

void BM_SessionEncode(benchmark::State& state) {
    const FocusSession s = sample();
    for (auto _ : state) benchmark::DoNotOptimize(s.encode());
}
BENCHMARK(BM_SessionEncode);

void BM_SessionDecode(benchmark::State& state) {
    const QByteArray data = sample().encode();
    for (auto _ : state) benchmark::DoNotOptimize(FocusSession::decode(data));
    state.counters["bytes"] = double(data.size());
}
BENCHMARK(BM_SessionDecode);

void BM_Left(benchmark::State& state) {
    const FocusSession s = sample();
    Instant t(800000000.0 - 1000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.left(t));
        t += 0.001;
    }
}
BENCHMARK(BM_Left);

// The clock's steady state: the phase has not ended yet.
void BM_FinishNotYet(benchmark::State& state) {
    FocusSession s = sample();
    const Instant t(800000000.0 - 1000);
    for (auto _ : state) benchmark::DoNotOptimize(s.finish(t));
}
BENCHMARK(BM_FinishNotYet);

// A phase that ends, with the automatic break.
void BM_FinishEnds(benchmark::State& state) {
    const FocusSession s = sample();
    for (auto _ : state) {
        FocusSession copy = s;
        benchmark::DoNotOptimize(copy.finish(Instant(800000100.0)));
    }
}
BENCHMARK(BM_FinishEnds);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
