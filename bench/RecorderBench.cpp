// The recorder's clock step, and one screen reading of an 800x600 window with
// the recognizer's peak memory. The reading needs the headless desktop
// (scripts/test-desktop.sh --bench); without an X server it is skipped.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <atomic>
#include <cstdlib>

#include "Core/DefaultsStore.h"
#include "Linux/Platform/Tesseract/TesseractRecognizer.h"
#include "Linux/Platform/X11/X11Display.h"
#include "Linux/Platform/X11/X11ScreenCapture.h"
#include "Linux/Platform/X11/X11Workspace.h"
#include "Shared/Engine/ActivityRecorder.h"
#include "bench/ProcessUsage.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeWorkspace.h"

using namespace tolvi;

// Every allocation of the process is counted, C and C++ alike.
static std::atomic<long> allocations{0};
extern "C" void* __libc_malloc(size_t);
extern "C" void* malloc(size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

namespace {

using tolvi::bench::resetPeak;
using tolvi::bench::statusKilobytes;

struct Recording {
    QTemporaryDir dir;
    vorodudov::DefaultsStore store{dir.filePath("defaults")};
    tolvi::test::FakeClock clock;
    tolvi::test::FakeWorkspace workspace;
    ActivityRecorder recorder{clock, store, workspace, nullptr, nullptr};
    vorodudov::FocusSession session;

    Recording() {
        workspace.setFront(FrontApplication{QStringLiteral("Editor"), false});
        session.configure(vorodudov::FocusPhase::focus, 120);
        session.start(clock.now());
        recorder.sync(session, false, true);
    }
};

// A clock step between two credits: the common case, twice a second.
void BM_SampleBetweenCredits(benchmark::State& state) {
    Recording r;
    r.clock.advance(1.0);
    r.recorder.sample(r.session, false);
    const long before = allocations.load();
    for (auto _ : state) r.recorder.sample(r.session, false);
    state.counters["allocations"] =
        benchmark::Counter(double(allocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SampleBetweenCredits);

// A clock step that credits a second and stores the running record.
void BM_SampleWithCredit(benchmark::State& state) {
    Recording r;
    for (auto _ : state) {
        r.clock.advance(1.0);
        r.recorder.sample(r.session, false);
    }
    state.counters["record_bytes"] = double(r.recorder.current()->encode().size());
}
BENCHMARK(BM_SampleWithCredit)->Iterations(600);

// One capture of the front window and the recognition of its text.
void BM_CaptureAndRecognize800x600(benchmark::State& state) {
    X11Workspace workspace;
    if (workspace.display() == nullptr) {
        state.SkipWithError("no X server");
        return;
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("Quarterly plan"));
    window.setStyleSheet(
        QStringLiteral("background: white; color: black; font: 28px 'NanumGothic';"));
    auto* layout = new QVBoxLayout(&window);
    for (const QString& line :
         {QStringLiteral("Quarterly budget review"), QStringLiteral("회의 일정 정리"),
          QStringLiteral("Send the draft to Mina"), QStringLiteral("Revenue up 4 percent"),
          QStringLiteral("Hiring plan for spring")}) {
        layout->addWidget(new QLabel(line));
    }
    window.resize(800, 600);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        state.SkipWithError("window not shown");
        return;
    }
    for (int i = 0; i < 20 && workspace.activeWindow() != quint32(window.winId()); ++i) {
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("windowactivate"), QString::number(window.winId())});
        QTest::qWait(100);
    }
    X11ScreenCapture capture(workspace);
    TesseractRecognizer recognizer;
    QObject context;

    const long baseline = statusKilobytes("VmRSS:");
    resetPeak();
    qsizetype lines = 0;
    for (auto _ : state) {
        const auto picture = capture.captureFrontWindow();
        if (!picture) {
            state.SkipWithError("no picture");
            return;
        }
        bool done = false;
        recognizer.recognize(picture->picture, 5, &context, [&](const QStringList& got) {
            lines = got.size();
            done = true;
        });
        while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    state.counters["lines"] = double(lines);
    state.counters["recognizer_peak_MB"] = double(statusKilobytes("VmHWM:") - baseline) / 1024.0;
    recognizer.unload();
    QTest::qWait(200);
    state.counters["resident_after_unload_MB"] =
        double(statusKilobytes("VmRSS:") - baseline) / 1024.0;
}
BENCHMARK(BM_CaptureAndRecognize800x600)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
