// The privacy rules on hostile lines of 4, 16 and 64 KB: each shape repeats a
// piece that makes a careless pattern try every position again. Linear time
// shows as the same time per kilobyte at every length (and as "O(N)" in the
// fitted complexity that Google Benchmark prints for each shape).
#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include "Shared/Engine/PrivateText.h"

namespace {

struct Shape {
    const char* name;
    QString piece;
};

const QList<Shape>& shapes() {
    static const QList<Shape> shapes = {
        {"web_token_heads", QStringLiteral("eyJ")},
        {"dashes", QStringLiteral("-")},
        {"key_headers", QStringLiteral("begin ")},
        {"labels", QStringLiteral("token ")},
        {"token_prefixes", QStringLiteral("sk-a")},
        {"slack_prefixes", QStringLiteral("xoxb")},
        {"digits", QStringLiteral("4")},
        {"digit_groups", QStringLiteral("4111 ")},
        {"short_groups", QStringLiteral("1 ")},
        {"base64", QStringLiteral("aZ0/")},
        {"spaced_joints", QStringLiteral(" - _ : ")},
        {"hangul_labels", QStringLiteral("암호 ")},
    };
    return shapes;
}

void BM_PrivacyRulesOnHostileLine(benchmark::State& state) {
    const Shape& shape = shapes().at(state.range(0));
    const qsizetype bytes = state.range(1);
    QString line;
    while (line.toUtf8().size() < bytes) line += shape.piece;
    bool matched = false;
    for (auto _ : state) {
        matched = tolvi::PrivateText::looksPrivate(line);
        benchmark::DoNotOptimize(matched);
    }
    state.SetLabel(shape.name);
    state.SetComplexityN(bytes);
    state.counters["private"] = matched ? 1 : 0;
    state.counters["per_KB"] = benchmark::Counter(
        double(bytes) / 1024.0, benchmark::Counter::kIsIterationInvariantRate |
                                    benchmark::Counter::kInvert);
}

void register_() {
    for (qsizetype i = 0; i < shapes().size(); ++i) {
        benchmark::RegisterBenchmark(
            (std::string("BM_PrivacyRulesOnHostileLine/") + shapes().at(i).name).c_str(),
            BM_PrivacyRulesOnHostileLine)
            ->Args({i, 4 << 10})
            ->Args({i, 16 << 10})
            ->Args({i, 64 << 10})
            ->Complexity(benchmark::oN)
            ->Unit(benchmark::kMicrosecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    register_();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
