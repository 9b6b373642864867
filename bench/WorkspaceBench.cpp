// What watching the application in front costs a process that sits idle (no
// focus phase, nothing changing on screen): its resident memory and its
// wake-ups a second, beside the same process without a workspace. The X11
// workspace is measured on the test desktop's X server; the Wayland one in a
// headless sway, KWin and GNOME Shell (with Tolvi's extension), each started
// for the measurement by tests/Linux/Wayland/wayland-desktop.sh. Each
// measurement runs two processes of this program side by side:
//
//   workspace_bench --idle none|x11|wayland   one process: its workspace, idle
//   workspace_bench --measure x11|wayland     both processes, measured together
#include <benchmark/benchmark.h>
#include <signal.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>
#include <cstdio>
#include <memory>

#include "Linux/Platform/Wayland/WaylandWorkspace.h"
#include "Linux/Platform/X11/X11Workspace.h"
#include "bench/ProcessUsage.h"

using namespace tolvi;
using tolvi::bench::contextSwitches;
using tolvi::bench::residentKilobytes;

namespace {

constexpr double kIdleSeconds = 10;

// One idle process with the workspace of `kind`.
int idle(int argc, char** argv, const QString& kind) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::unique_ptr<Workspace> workspace;
    if (kind == QLatin1String("x11")) workspace = std::make_unique<X11Workspace>();
    if (kind == QLatin1String("wayland")) workspace = WaylandWorkspace::forSession();
    if (kind != QLatin1String("none") && !workspace) return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

// The two processes side by side; prints the figures.
int measure(const QString& kind) {
    QProcess bare, watching;
    const QString self = QCoreApplication::applicationFilePath();
    bare.start(self, {QStringLiteral("--idle"), QStringLiteral("none")});
    watching.start(self, {QStringLiteral("--idle"), kind});
    for (QProcess* p : {&bare, &watching}) {
        if (!p->waitForReadyRead(20000) || !p->readAll().startsWith("ready")) {
            std::printf("failed\n");
            return 1;
        }
    }
    // Whatever start-up work remains settles first.
    QThread::sleep(2);
    const long bareBefore = contextSwitches(bare.processId());
    const long watchingBefore = contextSwitches(watching.processId());
    QThread::msleep(static_cast<unsigned long>(kIdleSeconds * 1000));
    std::printf("bare_rss_kb=%ld watching_rss_kb=%ld bare_wakeups=%.2f watching_wakeups=%.2f\n",
                residentKilobytes(bare.processId()), residentKilobytes(watching.processId()),
                double(contextSwitches(bare.processId()) - bareBefore) / kIdleSeconds,
                double(contextSwitches(watching.processId()) - watchingBefore) / kIdleSeconds);
    for (QProcess* p : {&bare, &watching}) {
        ::kill(pid_t(p->processId()), SIGTERM);
        if (!p->waitForFinished(5000)) p->kill();
        p->waitForFinished();
    }
    return 0;
}

// Runs a measurement (in a Wayland desktop started for it, unless X11) and
// reports its figures.
void report(benchmark::State& state, const QString& desktop) {
    QProcess run;
    const QString self = QCoreApplication::applicationFilePath();
    const QString kind = desktop == QLatin1String("x11") ? desktop : QStringLiteral("wayland");
    for (auto _ : state) {
        if (desktop == QLatin1String("x11")) {
            run.start(self, {QStringLiteral("--measure"), kind});
        } else {
            run.start(QStringLiteral("bash"),
                      {QStringLiteral(TOLVI_SOURCE_DIR "/tests/Linux/Wayland/wayland-desktop.sh"),
                       desktop, QStringLiteral(TOLVI_BINARY_DIR), self, QStringLiteral("--measure"),
                       kind});
        }
        run.waitForFinished(180000);
    }
    QMap<QString, double> figures;
    for (const QByteArray& line : run.readAllStandardOutput().split('\n')) {
        for (const QByteArray& pair : line.split(' ')) {
            const qsizetype eq = pair.indexOf('=');
            if (eq > 0) figures[QString::fromLatin1(pair.left(eq))] = pair.mid(eq + 1).toDouble();
        }
    }
    if (!figures.contains(QStringLiteral("watching_rss_kb"))) {
        state.SkipWithError(("no figures from " + desktop).toStdString().c_str());
        return;
    }
    state.counters["rss_MB"] = figures["watching_rss_kb"] / 1024;
    state.counters["rss_over_bare_MB"] =
        (figures["watching_rss_kb"] - figures["bare_rss_kb"]) / 1024;
    state.counters["idle_wakeups_per_s"] = figures["watching_wakeups"];
    state.counters["bare_wakeups_per_s"] = figures["bare_wakeups"];
}

void BM_IdleWorkspace(benchmark::State& state, const char* desktop) {
    report(state, QString::fromLatin1(desktop));
}
BENCHMARK_CAPTURE(BM_IdleWorkspace, x11, "x11")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_IdleWorkspace, sway, "sway")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_IdleWorkspace, kwin, "kwin")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_IdleWorkspace, gnome, "gnome")->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && qstrcmp(argv[1], "--idle") == 0) return idle(argc, argv, argv[2]);
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--measure") == 0) return measure(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
