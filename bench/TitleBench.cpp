// Cleaning window titles into topics: an ordinary title, and a title that
// repeats a name many times (any web page can set one), which is stripped one
// name per pass. Argument: the number of repeats.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "Core/WindowTitle.h"

using namespace vorodudov;

namespace {

void BM_TopicOrdinary(benchmark::State& state) {
    const QString title = QStringLiteral("Quarterly report draft, section 3 — Google Chrome");
    for (auto _ : state) benchmark::DoNotOptimize(WindowTitle::topic(title, "Google Chrome"));
}
BENCHMARK(BM_TopicOrdinary);

void BM_TopicRepeatedNames(benchmark::State& state) {
    QString title;
    for (int64_t i = 0; i < state.range(0); ++i) title += QStringLiteral("Google Chrome - ");
    title += QStringLiteral("Report");
    for (auto _ : state) benchmark::DoNotOptimize(WindowTitle::topic(title, "Google Chrome"));
    state.counters["chars"] = double(title.size());
}
// 256 repeats make a title of 4 KB, 6,400 one of 100 KB: the time grows with the length.
BENCHMARK(BM_TopicRepeatedNames)->Arg(64)->Arg(256)->Arg(6400)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
