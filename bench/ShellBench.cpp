// The whole tolvi process on the headless desktop (`make bench` runs it under
// Xvfb with openbox and a session bus), beside a bare Qt window measured the
// same way: the time from the start of the process to the first picture drawn
// into its window (seen through the X Damage extension), the resident and
// proportional memory once the window is closed (no sound, screen details
// off) with a short and a long history, in a focus phase and with the mini
// player open in its place, the wake-ups a second while it then sits idle,
// and which libraries it maps that only sound, the network or an update need.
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
using tolvi::bench::mappedLibraries;
using tolvi::bench::proportionalKilobytes;
using tolvi::bench::residentKilobytes;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The desktop as another client sees it: top-level windows as they are made,
// and the first drawing into any of them.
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

    // Waits for a window of `windowClass` other than `other` to be drawn into.
    std::optional<xcb_window_t> firstDrawing(const QByteArray& windowClass, double timeout,
                                             xcb_window_t other = XCB_WINDOW_NONE) {
        const auto start = Clock::now();
        while (secondsSince(start) < timeout) {
            xcb_generic_event_t* event = xcb_poll_for_event(c_);
            if (!event) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            const uint8_t type = event->response_type & 0x7f;
            std::optional<xcb_window_t> drawn;
            if (type == XCB_CREATE_NOTIFY) {
                auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                xcb_damage_create(c_, xcb_generate_id(c_), created->window,
                                  XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                xcb_flush(c_);
            } else if (type == damageEvent_ + XCB_DAMAGE_NOTIFY) {
                auto* damage = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                if (damage->drawable != other && windowClassOf(damage->drawable) == windowClass)
                    drawn = damage->drawable;
            }
            free(event);
            if (drawn) return drawn;
        }
        return std::nullopt;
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

    void drain() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) free(event);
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

    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    uint8_t damageEvent_ = 0;
    bool ok_ = false;
};

struct Measurement {
    double firstPaint = 0;
    double residentMB = 0;
    double proportionalMB = 0;
    double wakeupsPerSecond = -1;
    // The libraries an idle Tolvi should not map, where it does.
    QList<QByteArray> unwanted;
    bool ok = false;
};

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

// One process from its start to its window closed, then the scenario.
Measurement measure(const QString& program, const QByteArray& windowClass,
                    const Scenario& scenario, const QStringList& arguments = {}) {
    Measurement m;
    Watcher watcher;
    if (!watcher.ok()) return m;
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(folder, home.path() + "/" + folder);
    {
        QDir().mkpath(home.path() + "/XDG_CONFIG_HOME/tolvi");
        vorodudov::DefaultsStore store(home.path() + "/XDG_CONFIG_HOME/tolvi/defaults.sqlite3");
        store.setText("native.language", "en");
        vorodudov::FocusSession session;
        session.loop = "none";
        store.setData("native.session", session.encode());
        if (scenario.records > 0) store.setData("native.records", history(scenario.records));
        store.waitForWrites();
    }
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    const auto start = Clock::now();
    process.start(program, arguments);
    const auto window = watcher.firstDrawing(windowClass, 20);
    m.firstPaint = secondsSince(start);
    bool shown = window.has_value();
    if (shown) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        if (scenario.miniPlayer) {
            // Typed as a user does: xdotool goes through XTest.
            QProcess key;
            key.start(QStringLiteral("xdotool"),
                      {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                       QString::number(*window), QStringLiteral("key"),
                       QStringLiteral("ctrl+alt+m")});
            key.waitForFinished(10000);
            shown = watcher.firstDrawing(windowClass, 10, *window).has_value();
        } else {
            watcher.close(*window);
        }
    }
    if (shown) {
        if (scenario.focus) {
            QProcess second;
            second.setProcessEnvironment(env);
            second.start(program, {QStringLiteral("--action=start")});
            second.waitForFinished(10000);
            // A launch brings the studio up again; the phase runs on once it is closed.
            const auto again = watcher.firstDrawing(windowClass, 10, *window);
            if (again) watcher.close(*again);
            shown = again.has_value();
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
        watcher.drain();
        const qint64 pid = process.processId();
        m.residentMB = residentKilobytes(pid) / 1024.0;
        m.proportionalMB = proportionalKilobytes(pid) / 1024.0;
        m.unwanted = mappedLibraries(pid, kLoadedOnUse);
        if (scenario.idleSeconds > 0) {
            const long before = contextSwitches(pid);
            std::this_thread::sleep_for(std::chrono::duration<double>(scenario.idleSeconds));
            m.wakeupsPerSecond = double(contextSwitches(pid) - before) / scenario.idleSeconds;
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

constexpr int kRuns = 3;
constexpr double kIdleSeconds = 10;

// Tolvi and a bare Qt window of the studio's first size, started in turn in
// each of three runs, so that both see the same load; the medians of the
// runs, and of each run's ratio to the bare window. Goals: first paint at
// most 1.4 x bare; resident memory with the studio closed at most 1.3 x bare
// and never over 48 MB (in focus and with the mini player too); 20,000
// records as 100; about 2 wake-ups a second
// (the model's clock) while idle; none of the libraries only sound, the
// network or an update need mapped.
void BM_TolviBesideBareWindow(benchmark::State& state) {
    struct Case {
        const char* name;
        Scenario scenario;
    };
    const Case cases[] = {
        {"closed", {100, false, kIdleSeconds}},
        {"focus", {100, true, 0}},
        {"closed_20000_records", {20000, false, 0}},
        {"mini_player", {100, false, 0, true}},
    };
    QMap<QString, QList<double>> figures;
    QList<QByteArray> unwanted;
    bool ok = true;
    for (auto _ : state) {
        for (int run = 0; run < kRuns && ok; ++run) {
            const Measurement bare =
                measure(TOLVI_BARE_WINDOW, "tolvi_bare_window", {0, false, kIdleSeconds});
            ok = bare.ok;
            figures["bare_first_paint_ms"] << bare.firstPaint * 1000;
            figures["bare_rss_MB"] << bare.residentMB;
            figures["bare_pss_MB"] << bare.proportionalMB;
            figures["bare_wakeups_per_s"] << bare.wakeupsPerSecond;
            // Not a yardstick of the goals: what one line of text adds to the bare window.
            const Measurement text = measure(TOLVI_BARE_WINDOW, "tolvi_bare_window", {0, false, 0},
                                             {QStringLiteral("--text")});
            ok = ok && text.ok;
            figures["bare_text_first_paint_ms"] << text.firstPaint * 1000;
            figures["bare_text_rss_MB"] << text.residentMB;
            for (const Case& c : cases) {
                const Measurement m = measure(TOLVI_BINARY, "tolvi", c.scenario);
                ok = ok && m.ok;
                const QString name = QString::fromLatin1(c.name);
                figures[name + "_first_paint_ms"] << m.firstPaint * 1000;
                figures[name + "_first_paint_vs_bare"] << m.firstPaint / bare.firstPaint;
                figures[name + "_rss_MB"] << m.residentMB;
                figures[name + "_rss_vs_bare"] << m.residentMB / bare.residentMB;
                figures[name + "_pss_MB"] << m.proportionalMB;
                figures[name + "_pss_vs_bare"] << m.proportionalMB / bare.proportionalMB;
                if (m.wakeupsPerSecond >= 0) figures[name + "_wakeups_per_s"] << m.wakeupsPerSecond;
                for (const QByteArray& library : m.unwanted) {
                    if (!unwanted.contains(library)) unwanted << library;
                }
            }
        }
    }
    if (!ok) {
        state.SkipWithError("no window was drawn (is there an X server with Damage?)");
        return;
    }
    for (auto it = figures.cbegin(); it != figures.cend(); ++it)
        state.counters[it.key().toStdString()] = median(it.value());
    state.counters["unwanted_libraries_mapped"] = double(unwanted.size());
    if (!unwanted.isEmpty())
        std::printf("Mapped before use: %s\n", unwanted.join(' ').constData());
}
BENCHMARK(BM_TolviBesideBareWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
