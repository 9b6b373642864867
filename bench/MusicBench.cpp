// Hashing a downloaded file before it is kept: our SHA-256 of a 50 MB file
// next to the system's sha256sum on the very same file, in one run.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "Core/MusicAsset.h"

using namespace vorodudov;

namespace {

constexpr qint64 kFileBytes = 50 * 1024 * 1024;

// One file for both measurements, written once.
struct Sample {
    QTemporaryDir dir;
    QString path;
    QString sha256;

    Sample() : path(dir.path() + "/sample.m4a") {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return;
        QByteArray block(1 << 20, Qt::Uninitialized);
        quint64 x = 0x9E3779B97F4A7C15ULL;
        for (qint64 written = 0; written < kFileBytes; written += block.size()) {
            for (char& c : block) {
                x ^= x << 13, x ^= x >> 7, x ^= x << 17;
                c = char(x);
            }
            file.write(block);
        }
    }
};

Sample& sample() {
    static Sample s;
    return s;
}

void BM_DigestOfFile(benchmark::State& state) {
    Sample& s = sample();
    for (auto _ : state) {
        const auto digest = MusicAsset::digestOfFile(s.path);
        if (!digest || digest->bytes != kFileBytes) state.SkipWithError("cannot read the sample");
        s.sha256 = digest ? digest->sha256 : QString();
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_DigestOfFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sha256sum(benchmark::State& state) {
    Sample& s = sample();
    for (auto _ : state) {
        QProcess process;
        process.start("sha256sum", {s.path});
        if (!process.waitForFinished(60'000) || process.exitCode() != 0) {
            state.SkipWithError("sha256sum did not run");
            break;
        }
        const QString sum = QString::fromLatin1(process.readAllStandardOutput().left(64));
        if (!s.sha256.isEmpty() && sum != s.sha256) state.SkipWithError("the digests differ");
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_Sha256sum)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
