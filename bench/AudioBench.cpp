// What a playing loop costs this process: CPU, resident memory and context switches
// while a local loop plays for 10 seconds through the real back end. Run it
// inside the headless desktop (make bench) so there is a sound server.
// TOLVI_BENCH_LOOP may name a shipped loop to play instead of a generated tone.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <cmath>
#include <cstring>

#include "AudioPlayersQt.h"

namespace {

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "audio_bench";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

// A 2-second 16-bit stereo tone, so the 10 seconds include its restarts.
QByteArray toneWav() {
    constexpr int rate = 44100;
    constexpr int frames = rate * 2;
    constexpr int size = frames * 4;
    QByteArray wav(44 + size, Qt::Uninitialized);
    char* p = wav.data();
    std::memcpy(p, "RIFF", 4);
    qToLittleEndian<quint32>(36 + size, p + 4);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, p + 16);
    qToLittleEndian<quint16>(1, p + 20);
    qToLittleEndian<quint16>(2, p + 22);
    qToLittleEndian<quint32>(rate, p + 24);
    qToLittleEndian<quint32>(rate * 4, p + 28);
    qToLittleEndian<quint16>(4, p + 32);
    qToLittleEndian<quint16>(16, p + 34);
    std::memcpy(p + 36, "data", 4);
    qToLittleEndian<quint32>(size, p + 40);
    for (int i = 0; i < frames; ++i) {
        const auto sample =
            static_cast<qint16>(std::lround(3000.0 * std::sin(2 * M_PI * 440.0 * i / rate)));
        qToLittleEndian<qint16>(sample, p + 44 + i * 4);
        qToLittleEndian<qint16>(sample, p + 46 + i * 4);
    }
    return wav;
}

// Resident and peak resident memory in MiB.
std::pair<double, double> residentMemory() {
    QFile status(QStringLiteral("/proc/self/status"));
    double rss = 0;
    double peak = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2 && parts[0] == "VmRSS:") {
                rss = parts[1].toDouble() / 1024.0;
            } else if (parts.size() >= 2 && parts[0] == "VmHWM:") {
                peak = parts[1].toDouble() / 1024.0;
            }
        }
    }
    return {rss, peak};
}

double cpuSeconds(const rusage& usage) {
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_LoopPlaysTenSeconds(benchmark::State& state) {
    application();
    QTemporaryDir dir;
    QString path = qEnvironmentVariable("TOLVI_BENCH_LOOP");
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("loop.wav"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(toneWav()) < 0) {
            state.SkipWithError("cannot write the loop");
            return;
        }
    }
    tolvi::MediaPlayerFactory factory;
    const double before = residentMemory().first;

    for (auto _ : state) {
        auto player = factory.makeLocalPlayer(QUrl::fromLocalFile(path));
        if (!player) {
            state.SkipWithError("no player for the loop");
            return;
        }
        player->setNumberOfLoops(-1);
        rusage start{};
        getrusage(RUSAGE_SELF, &start);
        QElapsedTimer clock;
        clock.start();
        if (!player->play()) {
            state.SkipWithError("the loop did not start");
            return;
        }
        QEventLoop loop;
        QTimer::singleShot(10000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        rusage end{};
        getrusage(RUSAGE_SELF, &end);
        const double seconds = clock.elapsed() / 1000.0;
        const auto [rss, peak] = residentMemory();

        state.counters["cpu_percent"] = 100.0 * (cpuSeconds(end) - cpuSeconds(start)) / seconds;
        state.counters["rss_MiB"] = rss;
        state.counters["peak_rss_MiB"] = peak;
        state.counters["rss_growth_MiB"] = rss - before;
        state.counters["context_switches_per_s"] =
            double((end.ru_nvcsw - start.ru_nvcsw) + (end.ru_nivcsw - start.ru_nivcsw)) / seconds;
        state.counters["still_playing"] = player->isPlaying() ? 1 : 0;
    }
}
BENCHMARK(BM_LoopPlaysTenSeconds)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
