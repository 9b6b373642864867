// Screen readings of a 38-line terminal (xterm in its default font, 80x38,
// full of text) by the recorder with the real capture and recognizer, in a
// process of its own: what screen details add to the process over details off
// (resident memory between readings, and CPU as points of one core at one
// reading every 15 seconds), and how long one reading takes. Three terminals:
// one left as it is, one that scrolls by a line before each reading, and one
// that shows a screenful of new text before each (the most a reading costs).
// Medians of three runs. Needs an X server with a window manager and xterm
// (scripts/test-desktop.sh --bench).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <algorithm>

#include "Core/DefaultsStore.h"
#include "Linux/Platform/Tesseract/TextRecognizerModule.h"
#include "Linux/Platform/X11/X11Display.h"
#include "Linux/Platform/X11/X11ScreenCapture.h"
#include "Linux/Platform/X11/X11Workspace.h"
#include "Shared/Engine/ActivityRecorder.h"
#include "bench/ProcessUsage.h"
#include "tests/support/FakeClock.h"

using namespace tolvi;

namespace {

using tolvi::bench::cpuSeconds;
using tolvi::bench::residentMemory;

// What a terminal shows after a while of work: a build, prose, a listing;
// `round` tells one screenful from the next.
QStringList terminalText(int round = 0) {
    QStringList lines;
    for (int i = 1; i <= 12; ++i) {
        lines << QStringLiteral(
                     "[%1/555] Building CXX object Engine/CMakeFiles/Engine.dir/"
                     "Unit%2.cpp.o")
                     .arg(i + round * 38)
                     .arg(i * 7);
    }
    for (int i = 1; i <= 12; ++i) {
        lines << QStringLiteral(
                     "Quarterly budget review, item %1: send the draft to Mina by "
                     "Friday and ask")
                     .arg(i + round * 38);
    }
    for (int i = 1; i <= 14; ++i) {
        lines << QStringLiteral("-rw-r--r-- 1 mina staff %1 Dec %2 10:%3 report-%4.txt")
                     .arg(4096 * i)
                     .arg(i)
                     .arg(10 + i)
                     .arg(i + round * 38);
    }
    return lines;
}

enum Change { unchanged, scrolledByALine, newScreenful };

void BM_ReadingsOfA38LineTerminal(benchmark::State& state) {
    const auto change = Change(state.range(0));
    X11Workspace workspace;
    if (workspace.display() == nullptr) {
        state.SkipWithError("no X server");
        return;
    }
    QTemporaryFile text(QDir::temp().filePath(QStringLiteral("tolvi-bench-XXXXXX")));
    if (!text.open()) {
        state.SkipWithError("no temporary file");
        return;
    }
    // The last line stays on screen below the 38 of text, as a prompt would.
    text.write(terminalText().join(QLatin1Char('\n')).toUtf8());
    text.flush();
    // What the terminal shows next is written here.
    QTemporaryFile feed(QDir::temp().filePath(QStringLiteral("tolvi-bench-XXXXXX")));
    if (!feed.open()) {
        state.SkipWithError("no temporary file");
        return;
    }
    QProcess terminal;
    terminal.start(
        QStringLiteral("xterm"),
        {QStringLiteral("-T"), QStringLiteral("Build log"), QStringLiteral("-geometry"),
         QStringLiteral("80x39"), QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
         QStringLiteral("cat \"$0\"; exec tail -f \"$1\""), text.fileName(), feed.fileName()});
    const auto inFront = [&] {
        const auto owner = workspace.activeOwner();
        return owner && owner->pid == quint32(terminal.processId());
    };
    if (!terminal.waitForStarted(5000) || !QTest::qWaitFor(inFront, 10000)) {
        state.SkipWithError("xterm did not come to the front");
        return;
    }
    QTest::qWait(500);

    X11ScreenCapture capture(workspace);
    const std::unique_ptr<X11Display> display = X11Display::open();
    const auto owner = workspace.activeOwner();
    const auto picture = [&] {
        const auto shot = X11ScreenCapture::capture(*display, *owner, QStringLiteral("XTerm"));
        return shot ? shot->picture : QImage();
    };
    // The terminal shows the next text, and has drawn it.
    int round = 0;
    const auto changeText = [&] {
        if (change == unchanged) return true;
        const QImage before = picture();
        ++round;
        const QStringList next = change == scrolledByALine
                                     ? QStringList{terminalText(round).first()}
                                     : terminalText(round);
        feed.write('\n' + next.join(QLatin1Char('\n')).toUtf8());
        feed.flush();
        return QTest::qWaitFor([&] { return picture() != before; }, 5000) &&
               QTest::qWaitFor(
                   [&] {
                       // Drawn whole: two pictures in a row alike.
                       const QImage now = picture();
                       QTest::qWait(50);
                       return picture() == now;
                   },
                   5000);
    };
    TextRecognizerModule recognizer;
    QTemporaryDir dir;
    vorodudov::DefaultsStore store(dir.filePath(QStringLiteral("defaults")));
    tolvi::test::FakeClock clock;
    ActivityRecorder recorder(clock, store, workspace, &capture, &recognizer);
    vorodudov::FocusSession session;
    session.configure(vorodudov::FocusPhase::focus, 120);
    session.start(clock.now());
    recorder.sync(session, true, true);

    const double detailsOff = residentMemory().first;
    // One reading, as a clock step 15 seconds after the last starts it; its CPU.
    const auto reading = [&] {
        if (!changeText()) state.SkipWithError("the terminal did not show the next text");
        clock.advance(ActivityRecorder::kReadingInterval);
        const double before = cpuSeconds();
        recorder.sample(session, true);
        while (recorder.readingInProgress()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return cpuSeconds() - before;
    };
    const double first = reading();
    double cpu = 0;
    double most = 0;
    int readings = 0;
    for (auto _ : state) {
        const double one = reading();
        cpu += one;
        most = std::max(most, one);
        ++readings;
    }
    const double resident = residentMemory().first;
    const QStringList evidence = recorder.current()->evidence;
    state.counters["first_reading_cpu_s"] = first;
    state.counters["reading_cpu_s"] = cpu / readings;
    state.counters["reading_cpu_most_s"] = most;
    state.counters["cpu_points_at_15s"] = cpu / readings / ActivityRecorder::kReadingInterval * 100;
    state.counters["resident_details_off_MB"] = detailsOff;
    state.counters["resident_added_MB"] = resident - detailsOff;
    state.counters["lines"] =
        evidence.isEmpty() ? 0 : double(evidence.last().count(QStringLiteral(" \u00b7 ")));
    state.SetLabel(evidence.isEmpty() ? std::string("nothing read")
                                      : evidence.last().left(200).toStdString());
    recognizer.stop();
    terminal.kill();
    terminal.waitForFinished(5000);
}
BENCHMARK(BM_ReadingsOfA38LineTerminal)
    ->ArgName("change")
    ->Arg(unchanged)
    ->Arg(scrolledByALine)
    ->Arg(newScreenful)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
