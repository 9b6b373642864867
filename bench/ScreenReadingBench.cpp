// Screen readings of a 38-line terminal (xterm in its default font, 80x38,
// full of text) by the recorder with the real capture and recognizer, in a
// process of its own: what screen details add to the process over details off
// (resident memory between readings, and CPU as points of one core at one
// reading every 15 seconds), and how long one reading takes. Three terminals:
// one left as it is, one that scrolls by a line before each reading, and one
// that shows a screenful of new text before each (the most a reading costs).
// Medians of three runs. Then details off and on side by side in one run, with
// a new screenful before every turn: CPU, resident and peak resident memory
// added. Needs an X server with a window manager and xterm
// (scripts/test-desktop.sh --bench).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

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

// An xterm in front showing `terminalText()`, which `next()` changes as
// `change` says and waits until it is drawn.
class Terminal {
public:
    Terminal(X11Workspace& workspace, Change change) : workspace_(workspace), change_(change) {}
    ~Terminal() {
        terminal_.kill();
        terminal_.waitForFinished(5000);
    }

    // Empty when the terminal is in front; else why not.
    std::string start() {
        if (!text_.open() || !feed_.open()) return "no temporary file";
        // The last line stays on screen below the 38 of text, as a prompt would.
        text_.write(terminalText().join(QLatin1Char('\n')).toUtf8());
        text_.flush();
        terminal_.start(QStringLiteral("xterm"),
                        {QStringLiteral("-T"), QStringLiteral("Build log"),
                         QStringLiteral("-geometry"), QStringLiteral("80x39"),
                         QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                         QStringLiteral("cat \"$0\"; exec tail -f \"$1\""), text_.fileName(),
                         feed_.fileName()});
        const auto inFront = [&] {
            const auto owner = workspace_.activeOwner();
            return owner && owner->pid == quint32(terminal_.processId());
        };
        if (!terminal_.waitForStarted(5000) || !QTest::qWaitFor(inFront, 10000)) {
            return "xterm did not come to the front";
        }
        QTest::qWait(500);
        display_ = X11Display::open();
        owner_ = workspace_.activeOwner();
        if (!display_ || !owner_) return "no display";
        return {};
    }

    // The terminal shows the next text, and has drawn it.
    bool next() {
        if (change_ == unchanged) return true;
        const QImage before = picture();
        ++round_;
        const QStringList next = change_ == scrolledByALine
                                     ? QStringList{terminalText(round_).first()}
                                     : terminalText(round_);
        feed_.write('\n' + next.join(QLatin1Char('\n')).toUtf8());
        feed_.flush();
        return QTest::qWaitFor([&] { return picture() != before; }, 5000) &&
               QTest::qWaitFor(
                   [&] {
                       // Drawn whole: two pictures in a row alike.
                       const QImage now = picture();
                       QTest::qWait(50);
                       return picture() == now;
                   },
                   5000);
    }

private:
    QImage picture() {
        const auto shot = X11ScreenCapture::capture(*display_, *owner_, QStringLiteral("XTerm"));
        return shot ? shot->picture : QImage();
    }

    X11Workspace& workspace_;
    const Change change_;
    QTemporaryFile text_{QDir::temp().filePath(QStringLiteral("tolvi-bench-XXXXXX"))};
    // What the terminal shows next is written here.
    QTemporaryFile feed_{QDir::temp().filePath(QStringLiteral("tolvi-bench-XXXXXX"))};
    QProcess terminal_;
    std::unique_ptr<X11Display> display_;
    std::optional<X11Workspace::Owner> owner_;
    int round_ = 0;
};

// The recorder with the real capture and recognizer, recording a focus phase.
struct Recording {
    explicit Recording(X11Workspace& workspace)
        : capture(workspace),
          store(dir.filePath(QStringLiteral("defaults"))),
          recorder(clock, store, workspace, &capture, &recognizer) {
        session.configure(vorodudov::FocusPhase::focus, 120);
        session.start(clock.now());
    }
    ~Recording() { recognizer.stop(); }

    // One turn of the recorder 15 seconds after the last, with details on or
    // off, and the reading it starts run to its end; its CPU seconds.
    double turn(bool details) {
        clock.advance(ActivityRecorder::kReadingInterval);
        const double before = cpuSeconds();
        recorder.sample(session, details);
        while (recorder.readingInProgress()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return cpuSeconds() - before;
    }

    X11ScreenCapture capture;
    TextRecognizerModule recognizer;
    QTemporaryDir dir;
    vorodudov::DefaultsStore store;
    tolvi::test::FakeClock clock;
    ActivityRecorder recorder;
    vorodudov::FocusSession session;
};

void BM_ReadingsOfA38LineTerminal(benchmark::State& state) {
    const auto change = Change(state.range(0));
    X11Workspace workspace;
    if (workspace.display() == nullptr) {
        state.SkipWithError("no X server");
        return;
    }
    Terminal terminal(workspace, change);
    if (const std::string error = terminal.start(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    Recording recording(workspace);
    recording.recorder.sync(recording.session, true, true);

    const double detailsOff = residentMemory().first;
    // One reading, as a clock step 15 seconds after the last starts it; its CPU.
    const auto reading = [&] {
        if (!terminal.next()) state.SkipWithError("the terminal did not show the next text");
        return recording.turn(true);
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
    const QStringList evidence = recording.recorder.current()->evidence;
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

// Screen details off and on side by side, with a new screenful before every
// turn of the recorder: the same terminal, the same changes, the same turns
// of the recorder, in rounds that alternate. Each round starts the peak
// resident size afresh, so each gives its own CPU (points of one core at one
// turn every 15 seconds), resident size after its turns and peak; the counters
// are the differences (on minus the off round before it), medians of the
// rounds, and each round's own figures in the label (CPU points, resident,
// peak, and peak after the first turn). The first round of each is left
// out: it loads what the process needs once (the module, the capture's
// fonts). A round's first turn takes details up (with details on, it loads
// the recognizer): its CPU is not counted, its peak is; the peak after the
// first turn is that of a reading alone.
void BM_DetailsOffAndOnWithNewTextEachTurn(benchmark::State& state) {
    constexpr int kRounds = 5;
    constexpr int kTurns = 4;
    X11Workspace workspace;
    if (workspace.display() == nullptr) {
        state.SkipWithError("no X server");
        return;
    }
    Terminal terminal(workspace, newScreenful);
    if (const std::string error = terminal.start(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    Recording recording(workspace);
    struct Round {
        double points = 0;
        double resident = 0;
        double peak = 0;
        // The peak of the turns after the first.
        double laterPeak = 0;
    };
    // `kTurns` turns with details as `details`, after the recorder took them up.
    const auto round = [&](bool details) {
        recording.recorder.sync(recording.session, details, true);
        // Unloading the recognizer ends its thread a moment later.
        QTest::qWait(500);
        tolvi::bench::resetPeak();
        if (!terminal.next()) state.SkipWithError("the terminal did not show the next text");
        (void)recording.turn(details);
        const double firstPeak = residentMemory().second;
        tolvi::bench::resetPeak();
        double cpu = 0;
        for (int i = 0; i < kTurns; ++i) {
            if (!terminal.next()) state.SkipWithError("the terminal did not show the next text");
            cpu += recording.turn(details);
        }
        const auto [resident, peak] = residentMemory();
        return Round{cpu / kTurns / ActivityRecorder::kReadingInterval * 100, resident,
                     std::max(firstPeak, peak), peak};
    };
    const auto median = [](QList<double> values) {
        std::sort(values.begin(), values.end());
        const qsizetype n = values.size();
        return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    };
    for (auto _ : state) {
        (void)round(false);
        (void)round(true);
        QList<double> points, resident, peak, laterPeak, offPoints, offPeak, onPeak;
        std::string rounds;
        for (int i = 0; i < kRounds; ++i) {
            const Round off = round(false);
            const Round on = round(true);
            points << on.points - off.points;
            resident << on.resident - off.resident;
            peak << on.peak - off.peak;
            laterPeak << on.laterPeak - off.laterPeak;
            offPoints << off.points;
            offPeak << off.peak;
            onPeak << on.peak;
            rounds += QStringLiteral("off %1 pt %2/%3/%4 MB, on %5 pt %6/%7/%8 MB; ")
                          .arg(off.points, 0, 'f', 2)
                          .arg(off.resident, 0, 'f', 1)
                          .arg(off.peak, 0, 'f', 1)
                          .arg(off.laterPeak, 0, 'f', 1)
                          .arg(on.points, 0, 'f', 2)
                          .arg(on.resident, 0, 'f', 1)
                          .arg(on.peak, 0, 'f', 1)
                          .arg(on.laterPeak, 0, 'f', 1)
                          .toStdString();
        }
        state.counters["off_cpu_points"] = median(offPoints);
        state.counters["off_peak_MB"] = median(offPeak);
        state.counters["on_peak_MB"] = median(onPeak);
        state.counters["added_cpu_points"] = median(points);
        state.counters["added_resident_MB"] = median(resident);
        state.counters["added_peak_MB"] = median(peak);
        state.counters["added_peak_after_first_MB"] = median(laterPeak);
        const QStringList evidence = recording.recorder.current()->evidence;
        state.SetLabel(rounds + "last read: " +
                       (evidence.isEmpty() ? std::string("nothing")
                                           : evidence.last().left(120).toStdString()));
    }
}
BENCHMARK(BM_DetailsOffAndOnWithNewTextEachTurn)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
