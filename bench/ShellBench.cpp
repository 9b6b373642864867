// The whole tolvi process on the headless desktop (`make bench` runs it under
// Xvfb with openbox and a session bus), beside a bare Qt window measured the
// same way: the time from the start of the process to the first picture drawn
// into its window (seen through the X Damage extension) and the CPU its main
// thread used until then, the resident and proportional memory once the
// window is closed (no sound, screen details off) with a short and a long
// history, in a focus phase and with the mini player open in its place, the
// wake-ups a second (by thread) while it then sits idle or runs a focus
// phase, and which libraries it maps that only sound, the network or an
// update need; and what 20,000 stored records cost the start beside 2,000. A
// window that stays late is started again and told, with what the desktop
// saw of it, never ending the run.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <functional>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#include "Core/DefaultsStore.h"
#include "Core/FocusRecord.h"
#include "Core/FocusSession.h"
#include "bench/ProcessUsage.h"

namespace {

using tolvi::bench::contextSwitches;
using tolvi::bench::cpuSecondsOf;
using tolvi::bench::processUsage;
using tolvi::bench::mappedLibraries;
using tolvi::bench::proportionalKilobytes;
using tolvi::bench::residentByGroup;
using tolvi::bench::residentKilobytes;
using tolvi::bench::statusValue;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// CPU seconds of a process's main thread so far, exact to the nanosecond.
double mainThreadCpuSeconds(qint64 pid) {
    QFile schedstat(QStringLiteral("/proc/%1/task/%1/schedstat").arg(pid));
    if (!schedstat.open(QIODevice::ReadOnly)) return 0;
    return schedstat.readAll().split(' ').value(0).toDouble() / 1e9;
}

// Every thread's wake-ups so far by name, the main thread as "main".
QMap<QByteArray, long> wakeupsByThread(qint64 pid) {
    QMap<QByteArray, long> counts;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks + "/" + task + "/status");
        if (!status.open(QIODevice::ReadOnly)) continue;
        QByteArray name;
        long switches = 0;
        for (const QByteArray& line : status.readAll().split('\n')) {
            const QByteArray value = line.mid(line.indexOf(':') + 1).trimmed();
            if (line.startsWith("Name:")) name = value;
            if (line.startsWith("voluntary_ctxt_switches:") ||
                line.startsWith("nonvoluntary_ctxt_switches:"))
                switches += value.toLong();
        }
        counts[task == QString::number(pid) ? QByteArray("main") : name] += switches;
    }
    return counts;
}

// The desktop as another client sees it: top-level windows as they are made,
// and the first drawing into each of them. Events are handled whenever the
// benchmark waits, also for another program: a window made while nobody read
// the events would get its damage object only after its first drawing, which
// then is never reported.
class Watcher {
public:
    Watcher() : c_(xcb_connect(nullptr, nullptr)) {
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c_, &xcb_damage_id);
        ok_ = !xcb_connection_has_error(c_) && damage && damage->present;
        if (!ok_) return;
        damageEvent_ = damage->first_event;
        free(xcb_damage_query_version_reply(
            c_, xcb_damage_query_version(c_, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
            nullptr));
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c_);
    }
    ~Watcher() { xcb_disconnect(c_); }
    bool ok() const { return ok_; }

    // Handles every event waiting, without blocking.
    void pump() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                xcb_damage_create(c_, xcb_generate_id(c_), created->window,
                                  XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                xcb_flush(c_);
                made_ << Made{created->window, secondsSince(started_), false};
            } else if (type == damageEvent_ + XCB_DAMAGE_NOTIFY) {
                auto* damage = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                drawn_ << damage->drawable;
                for (Made& made : made_) {
                    if (made.window == damage->drawable) made.drawn = true;
                }
            }
            free(event);
        }
    }

    // Waits for a window of `windowClass` other than `other` to be drawn into
    // since the last wait.
    std::optional<xcb_window_t> firstDrawing(const QByteArray& windowClass, double timeout,
                                             xcb_window_t other = XCB_WINDOW_NONE) {
        const auto start = Clock::now();
        for (;;) {
            pump();
            while (!drawn_.isEmpty()) {
                const xcb_window_t window = drawn_.takeFirst();
                if (window != other && windowClassOf(window) == windowClass) return window;
            }
            if (secondsSince(start) >= timeout) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    // Waits for another program to end, handling events meanwhile.
    void waitFor(QProcess& process, int milliseconds) {
        const auto start = Clock::now();
        while (!process.waitForFinished(5) && secondsSince(start) * 1000 < milliseconds) pump();
        pump();
    }

    // What the desktop shows of `windowClass`'s windows made since this
    // watcher started: when each was made, whether it is mapped now and
    // whether anything was drawn into it.
    QString windowsOf(const QByteArray& windowClass) {
        pump();
        QStringList seen;
        for (const Made& made : std::as_const(made_)) {
            if (windowClassOf(made.window) != windowClass) continue;
            auto* attributes = xcb_get_window_attributes_reply(
                c_, xcb_get_window_attributes(c_, made.window), nullptr);
            const char* state = !attributes ? "gone"
                                : attributes->map_state == XCB_MAP_STATE_VIEWABLE ? "viewable"
                                : attributes->map_state == XCB_MAP_STATE_UNVIEWABLE ? "unviewable"
                                                                                    : "unmapped";
            free(attributes);
            seen << QStringLiteral("0x%1 made at %2 s, %3, %4")
                        .arg(made.window, 0, 16)
                        .arg(made.at, 0, 'f', 2)
                        .arg(QLatin1String(state))
                        .arg(made.drawn ? QStringLiteral("drawn") : QStringLiteral("never drawn"));
        }
        return seen.isEmpty() ? QStringLiteral("no window of its class was made")
                              : seen.join(QStringLiteral("; "));
    }

    // Asks the window to close, as its close button does.
    void close(xcb_window_t window) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        xcb_send_event(c_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(c_);
    }

    // Lets `seconds` pass, handling events meanwhile.
    void pumpFor(double seconds) {
        const auto start = Clock::now();
        while (secondsSince(start) < seconds) {
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Forgets the drawings seen so far.
    void drain() {
        pump();
        drawn_.clear();
    }

private:
    QByteArray windowClassOf(xcb_window_t window) {
        auto* reply = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64),
            nullptr);
        QByteArray value;
        if (reply) {
            value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
            free(reply);
        }
        return value.left(value.indexOf('\0'));
    }
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    }

    struct Made {
        xcb_window_t window;
        double at;  // seconds after the watcher started
        bool drawn;
    };

    xcb_connection_t* c_;
    const Clock::time_point started_ = Clock::now();
    QList<Made> made_;
    QList<xcb_window_t> drawn_;
    xcb_window_t root_ = 0;
    uint8_t damageEvent_ = 0;
    bool ok_ = false;
};

struct Measurement {
    double firstPaint = 0;
    double residentMB = 0;
    double proportionalMB = 0;
    // The resident memory by what is mapped (see residentByGroup), in MB.
    QMap<QByteArray, double> residentGroupsMB;
    double wakeupsPerSecond = -1;
    // CPU seconds of the whole process and of its main thread when its first
    // window was drawn, and of the process once its window was closed.
    double cpuUntilPaint = 0;
    double mainCpuUntilPaint = 0;
    double cpuUntilClosed = 0;
    // Wake-ups a second over the same time by thread name ("main" for the
    // main thread; threads of one name summed).
    QMap<QByteArray, double> threadWakeups;
    // The libraries an idle Tolvi should not map, where it does.
    QList<QByteArray> unwanted;
    bool ok = false;
    // What happened when it is not ok.
    QString failure;
};

// How long a window may take to show: its first one, and one asked for later.
constexpr double kFirstPaintWait = 20;
constexpr double kLaterWait = 10;

// What the process is asked to be in once its first window is closed.
struct Scenario {
    int records = 100;
    // Started from a second launch ("--action=start"), as the tray's menu does.
    bool focus = false;
    double idleSeconds = 0;  // wake-ups counted over this long; 0: not counted
    // The mini player opened from the studio with its shortcut (Ctrl+Alt+M),
    // which closes the studio window.
    bool miniPlayer = false;
};

// Libraries only sound, the network or an update need.
const QList<QByteArray> kLoadedOnUse = {"libQt6Multimedia.so", "libQt6Network.so", "libpulse.so",
                                        "libcrypto.so",        "libsodium.so",     "libgssapi_krb5.so",
                                        "libproxy.so"};

// A history of `count` short phases, each with one application.
QByteArray history(int count) {
    QList<vorodudov::FocusRecord> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        const vorodudov::Instant start(700000000.0 + i * 3600.0);
        vorodudov::FocusRecord r(
            QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QChar('0')), start);
        r.credit(QStringLiteral("Editor"), start, start + 1500.0);
        list << r;
    }
    return vorodudov::FocusRecord::encodeList(list);
}

// Private XDG folders in `home` whose store holds English, a session with no
// loop and a history of `records`; the environment that points at them.
QProcessEnvironment preparedHome(const QTemporaryDir& home, int records) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(folder, home.path() + "/" + folder);
    QDir().mkpath(home.path() + "/XDG_CONFIG_HOME/tolvi");
    vorodudov::DefaultsStore store(home.path() + "/XDG_CONFIG_HOME/tolvi/defaults.sqlite3");
    store.setText("native.language", "en");
    vorodudov::FocusSession session;
    session.loop = "none";
    store.setData("native.session", session.encode());
    if (records > 0) store.setData("native.records", history(records));
    store.waitForWrites();
    return env;
}

// One process from its start to its window closed, then the scenario.
Measurement measure(const QString& program, const QByteArray& windowClass,
                    const Scenario& scenario, const QStringList& arguments = {}) {
    Measurement m;
    Watcher watcher;
    if (!watcher.ok()) {
        m.failure = QStringLiteral("no X server with the Damage extension");
        return m;
    }
    QTemporaryDir home;
    const QProcessEnvironment env = preparedHome(home, scenario.records);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    const auto start = Clock::now();
    process.start(program, arguments);
    // Why a step found no window: how far the process got, from the desktop's side.
    const auto missed = [&](const char* step, double waited) {
        const QString state =
            process.state() == QProcess::NotRunning
                ? QStringLiteral("the process had ended (exit code %1)").arg(process.exitCode())
                : QStringLiteral("the process was running and had used %1 s of CPU in %2 s")
                      .arg(cpuSecondsOf(process.processId()), 0, 'f', 2)
                      .arg(secondsSince(start), 0, 'f', 2);
        m.failure = QStringLiteral("%1: nothing drawn within %2 s; %3; its windows: %4")
                        .arg(QLatin1String(step))
                        .arg(waited)
                        .arg(state, watcher.windowsOf(windowClass));
    };
    const auto window = watcher.firstDrawing(windowClass, kFirstPaintWait);
    m.firstPaint = secondsSince(start);
    m.cpuUntilPaint = processUsage(process.processId()).cpuSeconds;
    m.mainCpuUntilPaint = mainThreadCpuSeconds(process.processId());
    bool shown = window.has_value();
    if (!shown) missed("first window", kFirstPaintWait);
    if (shown) {
        watcher.pumpFor(1);
        if (scenario.miniPlayer) {
            // Typed as a user does: xdotool goes through XTest.
            QProcess key;
            key.start(QStringLiteral("xdotool"),
                      {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                       QString::number(*window), QStringLiteral("key"),
                       QStringLiteral("ctrl+alt+m")});
            watcher.waitFor(key, 10000);
            shown = watcher.firstDrawing(windowClass, kLaterWait, *window).has_value();
            if (!shown) missed("mini player after Ctrl+Alt+M", kLaterWait);
        } else {
            watcher.close(*window);
        }
    }
    if (shown) {
        if (scenario.focus) {
            QProcess second;
            second.setProcessEnvironment(env);
            second.start(program, {QStringLiteral("--action=start")});
            watcher.waitFor(second, 10000);
            // A launch brings the studio up again; the phase runs on once it is closed.
            const auto again = watcher.firstDrawing(windowClass, kLaterWait, *window);
            if (again) watcher.close(*again);
            shown = again.has_value();
            if (!shown) missed("studio again after a second launch", kLaterWait);
        }
        watcher.pumpFor(2);
        watcher.drain();
        const qint64 pid = process.processId();
        m.cpuUntilClosed = processUsage(pid).cpuSeconds;
        m.residentMB = residentKilobytes(pid) / 1024.0;
        m.proportionalMB = proportionalKilobytes(pid) / 1024.0;
        const QMap<QByteArray, long> groups = residentByGroup(pid);
        for (auto it = groups.cbegin(); it != groups.cend(); ++it)
            m.residentGroupsMB[it.key()] = *it / 1024.0;
        m.unwanted = mappedLibraries(pid, kLoadedOnUse);
        if (scenario.idleSeconds > 0) {
            const long before = contextSwitches(pid);
            const auto threadsBefore = wakeupsByThread(pid);
            std::this_thread::sleep_for(std::chrono::duration<double>(scenario.idleSeconds));
            m.wakeupsPerSecond = double(contextSwitches(pid) - before) / scenario.idleSeconds;
            const auto threadsAfter = wakeupsByThread(pid);
            for (auto it = threadsAfter.cbegin(); it != threadsAfter.cend(); ++it) {
                const double rate = (*it - threadsBefore.value(it.key())) / scenario.idleSeconds;
                if (rate > 0) m.threadWakeups[it.key()] = rate;
            }
        }
        m.ok = shown;
    }
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!process.waitForFinished(10000)) process.kill();
    process.waitForFinished();
    return m;
}

double median(QList<double> values) {
    if (values.isEmpty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each figure's median as a counter, and every run's value on a line of its own.
void report(benchmark::State& state, const QMap<QString, QList<double>>& figures) {
    for (auto it = figures.cbegin(); it != figures.cend(); ++it) {
        state.counters[it.key().toStdString()] = median(it.value());
        QStringList runs;
        for (double value : it.value()) runs << QString::number(value, 'g', 4);
        std::printf("%s: %s\n", qUtf8Printable(it.key()), qUtf8Printable(runs.join(' ')));
    }
}

constexpr int kRuns = 5;
constexpr double kIdleSeconds = 10;
// Starts of one measurement before it is left out of its run.
constexpr int kAttempts = 3;

// One measurement, started again when a window is late (on a loaded machine
// one may be); every late start is told with what the desktop saw of it.
Measurement measureTried(const char* name, int run, int& lateStarts, const QString& program,
                         const QByteArray& windowClass, const Scenario& scenario,
                         const QStringList& arguments = {}) {
    Measurement m;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        m = measure(program, windowClass, scenario, arguments);
        if (m.ok || !Watcher().ok()) return m;
        ++lateStarts;
        std::fprintf(stderr, "%s, run %d, start %d of %d: %s; %s\n", name, run + 1, attempt,
                     kAttempts, qUtf8Printable(m.failure),
                     attempt < kAttempts ? "starting it again" : "left out of this run");
    }
    return m;
}

// The longest busy period of a process's main thread while it was watched:
// the CPU time it used between two of its sleeps (a voluntary switch), read
// about every millisecond. CPU time rather than wall time, so a loaded
// machine preempting the thread does not lengthen the figure; a wait inside
// the work (a lock, a blocking call) ends a period as a sleep does.
class BusyWatch {
public:
    explicit BusyWatch(qint64 pid)
        : thread_([this, pid] {
              const QString status = QStringLiteral("/proc/%1/task/%1/status").arg(pid);
              double lastRun = mainThreadCpuSeconds(pid);
              long lastSleeps = statusValue(status, "voluntary_ctxt_switches:");
              double current = 0;
              while (!stop_) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  const double run = mainThreadCpuSeconds(pid);
                  const long sleeps = statusValue(status, "voluntary_ctxt_switches:");
                  current += run - lastRun;
                  longest_ = std::max(longest_.load(), current);
                  // It slept since the last reading: a new period begins.
                  if (sleeps != lastSleeps) current = 0;
                  lastRun = run;
                  lastSleeps = sleeps;
              }
          }) {}
    ~BusyWatch() { stop(); }
    // Seconds.
    double stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return longest_;
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<double> longest_{0};
    std::thread thread_;
};

// Types `keys` into `window` as a user does (xdotool goes through XTest).
void type(Watcher& watcher, xcb_window_t window, const QString& keys) {
    QProcess key;
    key.start(QStringLiteral("xdotool"),
              {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window),
               QStringLiteral("key"), keys});
    watcher.waitFor(key, 10000);
    if (key.state() != QProcess::NotRunning) {
        std::fprintf(stderr, "xdotool key %s: still running after 10 s\n", qUtf8Printable(keys));
        key.kill();
        key.waitForFinished();
    }
}

// The main thread's longest busy period while Tolvi, started with its studio
// shown, opens settings (Ctrl+,), shows the library (Ctrl+L), starts a phase
// (Ctrl+Shift+S) and brings the studio up again from a second launch after
// it was closed, each typed through XTest; medians of five runs. Goal: at
// most 16 ms on a quiet machine.
void BM_MainThreadStalls(benchmark::State& state) {
    if (!Watcher().ok()) {
        state.SkipWithError("no X server with the Damage extension (DISPLAY unset or Xvfb without it)");
        return;
    }
    QMap<QString, QList<double>> figures;
    int lateStarts = 0;
    for (auto _ : state) {
        for (int run = 0; run < kRuns; ++run) {
            Watcher watcher;
            QTemporaryDir home;
            const QProcessEnvironment env = preparedHome(home, 100);
            QProcess process;
            process.setProcessEnvironment(env);
            process.setProcessChannelMode(QProcess::ForwardedChannels);
            process.start(TOLVI_BINARY);
            const auto studio = watcher.firstDrawing("tolvi", kFirstPaintWait);
            if (!studio) {
                ++lateStarts;
                std::fprintf(stderr, "stalls, run %d: the studio was not drawn within %g s; %s\n",
                             run + 1, kFirstPaintWait, qUtf8Printable(watcher.windowsOf("tolvi")));
            } else {
                const qint64 pid = process.processId();
                watcher.pumpFor(2);
                // Each step: what it asks for, then time to finish and settle.
                const auto step = [&](const char* name, const std::function<void()>& act,
                                      const std::function<void()>& then = {}) {
                    watcher.drain();
                    BusyWatch busy(pid);
                    act();
                    watcher.pumpFor(1.5);
                    figures[QStringLiteral("%1_longest_busy_ms").arg(QLatin1String(name))]
                        << busy.stop() * 1000;
                    if (then) then();
                    watcher.pumpFor(0.5);
                };
                // The window a step opened (settings, the library's sheet) is closed again.
                const auto closeOpened = [&] {
                    if (const auto opened = watcher.firstDrawing("tolvi", 0, *studio))
                        watcher.close(*opened);
                };
                step("settings", [&] { type(watcher, *studio, QStringLiteral("ctrl+comma")); },
                     closeOpened);
                step("library", [&] { type(watcher, *studio, QStringLiteral("ctrl+l")); },
                     closeOpened);
                step("start_phase",
                     [&] { type(watcher, *studio, QStringLiteral("ctrl+shift+s")); });
                watcher.close(*studio);
                watcher.pumpFor(1.5);
                step("reopen_studio", [&] {
                    QProcess second;
                    second.setProcessEnvironment(env);
                    second.start(TOLVI_BINARY);
                    watcher.waitFor(second, 10000);
                });
            }
            ::kill(pid_t(process.processId()), SIGTERM);
            if (!process.waitForFinished(10000)) process.kill();
            process.waitForFinished();
        }
    }
    if (figures.isEmpty()) {
        state.SkipWithError("no window was drawn in any run (see the lines above for what was seen)");
        return;
    }
    report(state, figures);
    state.counters["late_starts"] = lateStarts;
}
BENCHMARK(BM_MainThreadStalls)->Iterations(1)->Unit(benchmark::kMillisecond);

// Tolvi and a bare Qt window of the studio's first size, started in turn in
// each of five runs, so that both see the same load; the medians of the
// runs, and of each run's ratio to the bare window. A late window is started
// again, and left out of its run (and counted) when it stays late. Goals:
// first paint at most 1.4 x bare; resident memory with the studio closed at
// most 1.3 x bare and never over 48 MB (in focus and with the mini player
// too); 20,000 records as 100; about 2 wake-ups a second (the model's clock)
// while idle; none of the libraries only sound, the network or an update
// need mapped.
void BM_TolviBesideBareWindow(benchmark::State& state) {
    struct Case {
        const char* name;
        Scenario scenario;
    };
    const Case cases[] = {
        {"closed", {100, false, kIdleSeconds}},
        {"focus", {100, true, kIdleSeconds}},
        {"closed_20000_records", {20000, false, 0}},
        {"mini_player", {100, false, 0, true}},
    };
    if (!Watcher().ok()) {
        state.SkipWithError("no X server with the Damage extension (DISPLAY unset or Xvfb without it)");
        return;
    }
    QMap<QString, QList<double>> figures;
    QList<QByteArray> unwanted;
    int lateStarts = 0;
    int leftOut = 0;
    for (auto _ : state) {
        for (int run = 0; run < kRuns; ++run) {
            const Measurement bare = measureTried("bare", run, lateStarts, TOLVI_BARE_WINDOW,
                                                  "tolvi_bare_window", {0, false, kIdleSeconds});
            if (bare.ok) {
                figures["bare_first_paint_ms"] << bare.firstPaint * 1000;
                figures["bare_main_cpu_until_paint_ms"] << bare.mainCpuUntilPaint * 1000;
                figures["bare_rss_MB"] << bare.residentMB;
                figures["bare_pss_MB"] << bare.proportionalMB;
                figures["bare_wakeups_per_s"] << bare.wakeupsPerSecond;
                for (auto it = bare.residentGroupsMB.cbegin(); it != bare.residentGroupsMB.cend(); ++it)
                    figures["bare_rss_MB_" + QString::fromLatin1(it.key())] << *it;
            } else {
                ++leftOut;
            }
            // Not a yardstick of the goals: what one line of text adds to the bare window.
            const Measurement text =
                measureTried("bare_text", run, lateStarts, TOLVI_BARE_WINDOW, "tolvi_bare_window",
                             {0, false, 0}, {QStringLiteral("--text")});
            if (text.ok) {
                figures["bare_text_first_paint_ms"] << text.firstPaint * 1000;
                figures["bare_text_rss_MB"] << text.residentMB;
                for (auto it = text.residentGroupsMB.cbegin(); it != text.residentGroupsMB.cend(); ++it)
                    figures["bare_text_rss_MB_" + QString::fromLatin1(it.key())] << *it;
            } else {
                ++leftOut;
            }
            for (const Case& c : cases) {
                const Measurement m =
                    measureTried(c.name, run, lateStarts, TOLVI_BINARY, "tolvi", c.scenario);
                if (!m.ok) {
                    ++leftOut;
                    continue;
                }
                const QString name = QString::fromLatin1(c.name);
                figures[name + "_first_paint_ms"] << m.firstPaint * 1000;
                figures[name + "_main_cpu_until_paint_ms"] << m.mainCpuUntilPaint * 1000;
                figures[name + "_rss_MB"] << m.residentMB;
                figures[name + "_pss_MB"] << m.proportionalMB;
                // Where the memory above the bare window's is, for the first case.
                if (&c == &cases[0]) {
                    for (auto it = m.residentGroupsMB.cbegin(); it != m.residentGroupsMB.cend(); ++it)
                        figures[name + "_rss_MB_" + QString::fromLatin1(it.key())] << *it;
                }
                // A ratio needs the bare window of the same run.
                if (bare.ok) {
                    figures[name + "_first_paint_vs_bare"] << m.firstPaint / bare.firstPaint;
                    // What the time is made of: the main thread's own work.
                    figures[name + "_main_cpu_until_paint_vs_bare"]
                        << m.mainCpuUntilPaint / bare.mainCpuUntilPaint;
                    figures[name + "_rss_vs_bare"] << m.residentMB / bare.residentMB;
                    figures[name + "_pss_vs_bare"] << m.proportionalMB / bare.proportionalMB;
                }
                if (m.wakeupsPerSecond >= 0) figures[name + "_wakeups_per_s"] << m.wakeupsPerSecond;
                for (auto it = m.threadWakeups.cbegin(); it != m.threadWakeups.cend(); ++it) {
                    figures[name + "_wakeups_per_s_" + QString::fromLatin1(it.key())] << *it;
                }
                for (const QByteArray& library : m.unwanted) {
                    if (!unwanted.contains(library)) unwanted << library;
                }
            }
        }
    }
    if (figures.isEmpty()) {
        state.SkipWithError("no window was drawn in any run (see the lines above for what was seen)");
        return;
    }
    report(state, figures);
    state.counters["unwanted_libraries_mapped"] = double(unwanted.size());
    state.counters["late_starts"] = lateStarts;
    state.counters["measurements_left_out"] = leftOut;
    if (!unwanted.isEmpty())
        std::printf("Mapped before use: %s\n", unwanted.join(' ').constData());
}
BENCHMARK(BM_TolviBesideBareWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

// What a long history costs the start: Tolvi with 2,000 and with 20,000
// stored records, started in turn in each of five runs; the CPU the whole
// process and its main thread used until the first paint, and the process
// until its window was closed a second later, with the median of each run's
// ratio of 20,000 to 2,000. Goal: at most 1.05.
void BM_StoredHistorySize(benchmark::State& state) {
    if (!Watcher().ok()) {
        state.SkipWithError("no X server with the Damage extension (DISPLAY unset or Xvfb without it)");
        return;
    }
    QMap<QString, QList<double>> figures;
    int lateStarts = 0;
    int leftOut = 0;
    for (auto _ : state) {
        for (int run = 0; run < kRuns; ++run) {
            const Measurement shorter =
                measureTried("records_2000", run, lateStarts, TOLVI_BINARY, "tolvi", {2000});
            const Measurement longer =
                measureTried("records_20000", run, lateStarts, TOLVI_BINARY, "tolvi", {20000});
            leftOut += int(!shorter.ok) + int(!longer.ok);
            for (const auto& [name, m] : {std::pair{"2000", &shorter}, std::pair{"20000", &longer}}) {
                if (!m->ok) continue;
                const QString prefix = QStringLiteral("records_%1_").arg(QLatin1String(name));
                figures[prefix + "first_paint_ms"] << m->firstPaint * 1000;
                figures[prefix + "cpu_until_paint_ms"] << m->cpuUntilPaint * 1000;
                figures[prefix + "main_cpu_until_paint_ms"] << m->mainCpuUntilPaint * 1000;
                figures[prefix + "cpu_until_closed_ms"] << m->cpuUntilClosed * 1000;
                figures[prefix + "rss_MB"] << m->residentMB;
            }
            if (shorter.ok && longer.ok) {
                figures["cpu_until_paint_20000_vs_2000"] << longer.cpuUntilPaint / shorter.cpuUntilPaint;
                figures["main_cpu_until_paint_20000_vs_2000"]
                    << longer.mainCpuUntilPaint / shorter.mainCpuUntilPaint;
                figures["cpu_until_closed_20000_vs_2000"]
                    << longer.cpuUntilClosed / shorter.cpuUntilClosed;
            }
        }
    }
    if (figures.isEmpty()) {
        state.SkipWithError("no window was drawn in any run (see the lines above for what was seen)");
        return;
    }
    report(state, figures);
    state.counters["late_starts"] = lateStarts;
    state.counters["measurements_left_out"] = leftOut;
}
BENCHMARK(BM_StoredHistorySize)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
