// The recorder: its clock step; what the text recognition module costs in
// memory before it is loaded, while it is and after it is unloaded; how long
// the main thread stalls while a 3840x2160 window is read (on a headless X
// server of that size, started here); and the process's CPU over a minute of
// a phase with screen details on. Runs in the headless desktop
// (scripts/test-desktop.sh --bench); without an X server the screen parts
// are skipped.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Core/DefaultsStore.h"
#include "Linux/Platform/Tesseract/TextRecognizerModule.h"
#include "Linux/Platform/X11/X11Display.h"
#include "Linux/Platform/X11/X11ScreenCapture.h"
#include "Linux/Platform/X11/X11Workspace.h"
#include "Shared/Engine/ActivityRecorder.h"
#include "bench/ProcessUsage.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeWorkspace.h"
#include "tests/support/TextPage.h"

using namespace tolvi;

// Every allocation of the process is counted, C and C++ alike.
static std::atomic<long> allocations{0};
extern "C" void* __libc_malloc(size_t);
extern "C" void* malloc(size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

namespace {

using tolvi::bench::cpuSeconds;
using tolvi::bench::statusKilobytes;

const QStringList kLines = {
    QStringLiteral("Quarterly budget review"), QStringLiteral("회의 일정 정리"),
    QStringLiteral("Send the draft to Mina"), QStringLiteral("Revenue up 4 percent"),
    QStringLiteral("Hiring plan for spring")};

double residentMegabytes() {
    return double(statusKilobytes("VmRSS:")) / 1024.0;
}

// Threads of this process whose name starts with `prefix`, and their CPU.
std::pair<int, double> threadsNamed(const QByteArray& prefix) {
    int count = 0;
    double seconds = 0;
    const long ticks = sysconf(_SC_CLK_TCK);
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith(prefix)) continue;
        ++count;
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // Fields after the command's closing parenthesis; utime and stime are 14 and 15.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        seconds += double(fields.value(11).toLong() + fields.value(12).toLong()) / double(ticks);
    }
    return {count, seconds};
}

double threadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

qsizetype threadCount() {
    return QDir(QStringLiteral("/proc/self/task"))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
        .size();
}

// Waits on the main loop for a recognition and gives its lines.
QStringList recognizeNow(TextRecognizer& recognizer, const QImage& picture) {
    QObject context;
    std::optional<QStringList> lines;
    recognizer.recognize(picture, 5, &context, [&](const QStringList& got) { lines = got; });
    while (!lines) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return *lines;
}

// Resident memory of the process before the module was ever loaded, while it
// is loaded (after a recognition) and after it is unloaded again. Runs first,
// in a process that has not loaded the module yet.
void BM_RecognizerMemory(benchmark::State& state) {
    TextRecognizerModule recognizer;
    if (recognizer.modulePath().isEmpty()) {
        state.SkipWithError("the module was not built");
        return;
    }
    const QImage picture = tolvi::test::textPage(kLines);
    double before = 0, loaded = 0, after = 0;
    qsizetype lines = 0;
    for (auto _ : state) {
        const qsizetype threads = threadCount();
        before = residentMegabytes();
        lines = recognizeNow(recognizer, picture).size();
        loaded = residentMegabytes();
        recognizer.unload();
        QElapsedTimer waited;
        waited.start();
        while (threadCount() > threads && waited.elapsed() < 5000) QTest::qWait(10);
        QTest::qWait(100);
        after = residentMegabytes();
    }
    state.counters["lines"] = double(lines);
    state.counters["resident_before_MB"] = before;
    state.counters["resident_loaded_MB"] = loaded;
    state.counters["resident_after_MB"] = after;
    state.counters["after_minus_before_MB"] = after - before;
}
BENCHMARK(BM_RecognizerMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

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

// A headless X server with a 3840x2160 screen and one window filling it,
// showing lines of text, set as the active window by hand (no window manager).
class LargeScreen {
public:
    LargeScreen() {
        server_.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("3840x2160x24"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!server_.waitForReadyRead(10000)) return;
        display_ = ":" + server_.readLine().trimmed();
        c_ = xcb_connect(display_.constData(), nullptr);
        if (xcb_connection_has_error(c_) != 0) return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        const int width = 3840, height = 2160;
        window_ = xcb_generate_id(c_);
        const std::uint32_t values[] = {screen->white_pixel};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, width, height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                          values);
        const QByteArray klass("bench\0Bench\0", 12);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING,
                            8, klass.size(), klass.constData());
        const QByteArray title("Quarterly plan");
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                            8, title.size(), title.constData());
        // The text as the window's background, put in bands that fit a request.
        const QImage page = tolvi::test::textPage(kLines, QSize(width, height));
        const xcb_pixmap_t pixmap = xcb_generate_id(c_);
        xcb_create_pixmap(c_, 24, pixmap, window_, width, height);
        const xcb_gcontext_t gc = xcb_generate_id(c_);
        xcb_create_gc(c_, gc, pixmap, 0, nullptr);
        const int rows = int((xcb_get_maximum_request_length(c_) * 4 - 64) / (width * 4));
        for (int top = 0; top < height; top += rows) {
            const int n = std::min(rows, height - top);
            xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, width, n, 0, top, 0, 24,
                          std::uint32_t(n * width * 4), page.constScanLine(top));
        }
        xcb_change_window_attributes(c_, window_, XCB_CW_BACK_PIXMAP, &pixmap);
        xcb_map_window(c_, window_);
        setRoot(screen->root, "_NET_CLIENT_LIST_STACKING");
        setRoot(screen->root, "_NET_ACTIVE_WINDOW");
        xcb_aux_sync();
    }
    ~LargeScreen() {
        if (c_ != nullptr) xcb_disconnect(c_);
        server_.kill();
        server_.waitForFinished(5000);
    }
    bool ok() const { return window_ != 0; }
    const QByteArray& display() const { return display_; }

private:
    void setRoot(xcb_window_t root, const char* name) {
        auto* reply = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root, reply->atom, XCB_ATOM_WINDOW, 32, 1,
                            &window_);
        std::free(reply);
    }
    void xcb_aux_sync() {
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }

    QProcess server_;
    QByteArray display_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
};

// The main thread's longest stall while the recorder reads a 3840x2160
// window, from the start of the reading to its result: the most CPU time the
// main loop spent between two waits, and the longest gap between the turns of
// a 1 ms timer (which includes the machine's own scheduling; the same timer
// on an idle loop shows how much). Also the main thread's CPU time
// over the reading and, for comparison, the same picture taken on the main
// thread, as the recorder once did.
void BM_ReadingOf3840x2160Window(benchmark::State& state) {
    LargeScreen screen;
    if (!screen.ok()) {
        state.SkipWithError("no Xvfb for the large screen");
        return;
    }
    const QByteArray saved = qgetenv("DISPLAY");
    qputenv("DISPLAY", screen.display());
    {
        X11Workspace::Options options;
        options.applicationDirs = QStringList();
        options.ownDesktopId = QString();
        X11Workspace workspace(options);
        X11ScreenCapture capture(workspace);
        TextRecognizerModule recognizer;
        QTemporaryDir dir;
        vorodudov::DefaultsStore store(dir.filePath("defaults"));
        tolvi::test::FakeClock clock;
        ActivityRecorder recorder(clock, store, workspace, &capture, &recognizer);
        vorodudov::FocusSession session;
        session.configure(vorodudov::FocusPhase::focus, 120);
        session.start(clock.now());
        recorder.sync(session, true, true);
        QTest::qWait(100);
        if (!workspace.activeOwner()) {
            state.SkipWithError("no window in front");
        } else {
            double longest = 0, reading = 0, longestBusy = 0;
            bool measuring = false;
            // In the main thread's own CPU time, so the machine's other work
            // does not count.
            double awakeAt = -1;
            QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
            QObject listening;  // the connections end with this benchmark
            QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &listening,
                             [&] { awakeAt = threadCpuMilliseconds(); });
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &listening, [&] {
                if (measuring && awakeAt >= 0) {
                    longestBusy = std::max(longestBusy, threadCpuMilliseconds() - awakeAt);
                }
                awakeAt = -1;
            });
            double mainCpu = 0;
            qsizetype lines = 0;
            QElapsedTimer turns;
            QTimer probe;
            probe.setTimerType(Qt::PreciseTimer);
            QObject::connect(&probe, &QTimer::timeout, [&] {
                longest = std::max(longest, double(turns.nsecsElapsed()) / 1e6);
                turns.restart();
            });
            // The same probe on an idle loop, for the machine's own noise.
            turns.start();
            probe.start(1);
            QTest::qWait(300);
            probe.stop();
            state.counters["idle_longest_turn_ms"] = longest;
            longest = 0;
            for (auto _ : state) {
                clock.advance(15);
                QElapsedTimer whole;
                whole.start();
                turns.start();
                probe.start(1);
                measuring = true;
                const double cpuStart = threadCpuMilliseconds();
                recorder.sample(session, true);
                while (recorder.readingInProgress()) {
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                }
                mainCpu = threadCpuMilliseconds() - cpuStart;
                measuring = false;
                probe.stop();
                reading = double(whole.elapsed());
                lines = recorder.current()->evidence.isEmpty()
                            ? 0
                            : recorder.current()->evidence.last().count(QStringLiteral(" \u00b7 "));
            }
            state.counters["main_longest_turn_ms"] = longest;
            state.counters["main_longest_busy_cpu_ms"] = longestBusy;
            state.counters["main_cpu_ms"] = mainCpu;
            state.counters["reading_ms"] = reading;
            state.counters["lines"] = double(lines);

            const auto display = X11Display::open();
            QElapsedTimer onMain;
            onMain.start();
            const auto picture =
                X11ScreenCapture::capture(*display, *workspace.activeOwner(), QString());
            state.counters["capture_if_on_main_thread_ms"] = double(onMain.elapsed());
            state.counters["picture_width"] = picture ? picture->picture.width() : 0;
        }
    }
    qputenv("DISPLAY", saved);
}
BENCHMARK(BM_ReadingOf3840x2160Window)->Unit(benchmark::kMillisecond)->Iterations(3);

// A minute of a focus phase in real time, with screen details off (argument
// 0) and on (1): then a reading every 15 seconds of an 800x600 window of text.
// The process's CPU over the minute, that of the recognition thread, and the
// most threads seen.
void BM_RecognizerCpuOverAMinute(benchmark::State& state) {
    const bool details = state.range(0) != 0;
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
    for (const QString& line : kLines) layout->addWidget(new QLabel(line));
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
    TextRecognizerModule recognizer;
    QTemporaryDir dir;
    vorodudov::DefaultsStore store(dir.filePath("defaults"));
    tolvi::test::FakeClock clock;
    ActivityRecorder recorder(clock, store, workspace, &capture, &recognizer);
    vorodudov::FocusSession session;
    session.configure(vorodudov::FocusPhase::focus, 25);
    session.start(clock.now());
    recorder.sync(session, details, true);

    for (auto _ : state) {
        const double cpuBefore = cpuSeconds();
        int mostThreads = 0;
        double recognition = 0;
        QElapsedTimer minute;
        minute.start();
        QTimer clockStep;
        const vorodudov::Instant start = clock.now();
        QObject::connect(&clockStep, &QTimer::timeout, [&] {
            clock.set(start + double(minute.elapsed()) / 1000.0);
            recorder.sample(session, details);
            mostThreads = std::max(mostThreads, int(threadCount()));
        });
        clockStep.start(500);
        while (minute.elapsed() < 60000) QTest::qWait(100);
        clockStep.stop();
        const double cpu = cpuSeconds() - cpuBefore;
        // The recognition thread lives while details are on.
        recognition = threadsNamed("text-recogniti").second;
        state.counters["process_cpu_percent"] = cpu / 60.0 * 100.0;
        state.counters["recognition_thread_cpu_s"] = recognition;
        state.counters["threads_most"] = mostThreads;
        state.counters["evidence_lines"] = double(recorder.current()->evidence.size());
    }
    recognizer.stop();
}
BENCHMARK(BM_RecognizerCpuOverAMinute)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
