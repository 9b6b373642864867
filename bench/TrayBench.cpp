#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "Linux/Icons/FocusDockIcon.h"
#include "Linux/Icons/MenuBarWave.h"
#include "Linux/Tray/StatusItem.h"
#include "Linux/Tray/StatusNotifierItem.h"
#include "Shared/Design/ReduceMotion.h"
#include "bench/ProcessUsage.h"
#include "tests/Linux/Tray/PrivateTrayBus.h"
#include "tests/support/ModelHarness.h"

using namespace tolvi;
using test::PrivateTrayBus;

namespace {

// What a tray hears from the item.
class Listener : public QObject {
    Q_OBJECT
public:
    int icons = 0;
    int labels = 0;
public slots:
    void newIcon() { ++icons; }
    void newLabel(const QString&, const QString&) { ++labels; }
};

// How often this process's threads were switched out so far: the main
// thread, the bus's thread and every other.
struct Wakes {
    double main = 0;
    double bus = 0;
    double other = 0;
};
Wakes wakes() {
    QFile comm(QStringLiteral("/proc/self/comm"));
    const QByteArray self = comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
    Wakes w;
    bool mainSeen = false;
    for (const bench::ThreadUsage& t : bench::threadUsage()) {
        // The first thread of that name is the main one (threads are listed by id).
        if (t.name == self && !mainSeen) {
            w.main += t.switches;
            mainSeen = true;
        } else if (t.name == "QDBusConnection") {
            w.bus += t.switches;
        } else {
            w.other += t.switches;
        }
    }
    return w;
}

// Seconds of one focus phase measured; TOLVI_TRAY_BENCH_SECONDS changes it.
int measuredSeconds() {
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("TOLVI_TRAY_BENCH_SECONDS", &ok);
    return ok && seconds > 0 ? seconds : 20;
}

void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(QList<double> values) {
    if (values.isEmpty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The method calls of the bus, by member, as dbus-monitor sees them.
class CallCounter {
public:
    explicit CallCounter(const QString& address) {
        monitor_.setProgram(QStringLiteral("dbus-monitor"));
        monitor_.setArguments({QStringLiteral("--address"), address, QStringLiteral("--profile"),
                               QStringLiteral("type='method_call'")});
        monitor_.start();
        monitor_.waitForStarted(3000);
        spin(300);
        monitor_.readAllStandardOutput();
    }
    ~CallCounter() {
        monitor_.terminate();
        monitor_.waitForFinished(3000);
    }
    // Calls of `member` since the last reading.
    QHash<QByteArray, int> take() {
        QHash<QByteArray, int> counts;
        for (const QByteArray& line : monitor_.readAllStandardOutput().split('\n')) {
            // mc  time  serial  sender  destination  path  interface  member
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() >= 8 && fields[0] == "mc") ++counts[fields.last().trimmed()];
        }
        return counts;
    }

private:
    QProcess monitor_;
};

// A focus phase as a user has it with the studio closed: the desktop's
// watcher and a real tray (gtk-sni-tray-standalone) drawing the item on the
// X server, all on a bus of their own, the window icon and the hidden tray
// panel as the application has them. Reports what the tray hears a second,
// the method calls on the bus a second (from a pass of its own, watched by
// dbus-monitor), and the CPU of Tolvi, the tray and the bus daemon: medians
// of 3 passes. Arguments: Reduce Motion (0 or 1), frames sent over the bus
// one in every n (0: the item's own choice).
void BM_TrayFocusWithHost(benchmark::State& state) {
    const bool reduceMotion = state.range(0) != 0;
    const int step = int(state.range(1));
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("needs an X server for the tray to draw on");
        return;
    }
    qputenv(ReduceMotion::environmentVariable, reduceMotion ? "1" : "0");
    ReduceMotion::setPortal(nullptr);

    PrivateTrayBus bus;
    if (!bus.startWatcher() || !bus.startTray({"--top", "--beginning", "--size", "30"}) ||
        !PrivateTrayBus::waitFor([&] { return StatusNotifierItem::hostAvailable(bus.hostBus()); },
                                 10000)) {
        state.SkipWithError("no status-notifier-watcher or gtk-sni-tray-standalone");
        return;
    }

    test::ModelHarness harness;
    auto model = harness.makeModel();
    MenuBarWave wave;
    FocusDockIcon dock(wave);
    QObject::connect(model.get(), &TolviModel::focusingChanged, &dock,
                     [&] { dock.setFocusing(model->focusing()); });
    StatusItem item(*model, *harness.store, TrayActions{}, wave, bus.itemBus());
    auto* sni = qobject_cast<StatusNotifierItem*>(item.itemBackend());
    if (!sni) {
        state.SkipWithError("the item found no tray");
        return;
    }
    // Another step than the item's, to compare what the tray pays for each.
    if (step > 0) wave.setFrameStep(step);
    Listener listener;
    const QString path = QStringLiteral("/StatusNotifierItem");
    const QString iface = QStringLiteral("org.kde.StatusNotifierItem");
    bus.hostBus().connect(sni->serviceName(), path, iface, "NewIcon", &listener, SLOT(newIcon()));
    bus.hostBus().connect(sni->serviceName(), path, iface, "XAyatanaNewLabel", &listener,
                          SLOT(newLabel(QString, QString)));
    // The model's clock: a step every half second.
    QTimer clock;
    clock.setInterval(500);
    QObject::connect(&clock, &QTimer::timeout, [&] {
        harness.clock.advance(0.5);
        model->tick();
    });
    // The tray takes the item in and draws it; the pictures are built at
    // the first frame: both stay out of the measurement.
    spin(1500);
    wave.setActive(true);
    wave.setActive(false);

    const int seconds = measuredSeconds();
    const auto focusFor = [&](int ms, auto&& measured) {
        listener.icons = 0;
        listener.labels = 0;
        const double tolvi = bench::cpuSeconds();
        const double host = bench::cpuSecondsOf(bus.trayPid());
        const double daemon = bench::cpuSecondsOf(bus.daemonPid());
        QElapsedTimer elapsed;
        elapsed.start();
        model->start();
        clock.start();
        spin(ms);
        const double wall = elapsed.elapsed() / 1000.0;
        clock.stop();
        model->reset();
        measured(wall, bench::cpuSeconds() - tolvi, bench::cpuSecondsOf(bus.trayPid()) - host,
                 bench::cpuSecondsOf(bus.daemonPid()) - daemon);
        // Let the tray settle before the next pass.
        spin(1000);
    };

    for (auto _ : state) {
        // The calls on the bus, from a pass watched by dbus-monitor.
        {
            CallCounter calls(bus.address());
            focusFor(std::max(5, seconds / 2) * 1000, [&](double wall, double, double, double) {
                spin(300);
                const QHash<QByteArray, int> counts = calls.take();
                state.counters["new_icon_per_s"] = listener.icons / wall;
                state.counters["label_per_s"] = listener.labels / wall;
                state.counters["get_per_s"] = counts.value("Get") / wall;
                state.counters["get_all_per_s"] = counts.value("GetAll") / wall;
                state.counters["get_name_owner_per_s"] = counts.value("GetNameOwner") / wall;
            });
        }
        // CPU and wake-ups, unwatched, medians of 3.
        QList<double> tolvi, host, daemon, mainWakes, busWakes, otherWakes;
        for (int pass = 0; pass < 3; ++pass) {
            const Wakes before = wakes();
            focusFor(seconds * 1000, [&](double wall, double self, double tray, double bus) {
                const Wakes after = wakes();
                tolvi << 100 * self / wall;
                host << 100 * tray / wall;
                daemon << 100 * bus / wall;
                mainWakes << (after.main - before.main) / wall;
                busWakes << (after.bus - before.bus) / wall;
                otherWakes << (after.other - before.other) / wall;
            });
        }
        state.counters["tolvi_cpu_pct"] = median(tolvi);
        // The clock of the bench's model wakes the main thread twice a second
        // as the application's does.
        state.counters["main_wakeups_per_s"] = median(mainWakes);
        state.counters["bus_thread_wakeups_per_s"] = median(busWakes);
        state.counters["other_wakeups_per_s"] = median(otherWakes);
        state.counters["host_cpu_pct"] = median(host);
        state.counters["bus_cpu_pct"] = median(daemon);
        state.counters["frame_step"] = wave.frameStep();
        state.counters["window_icon_redrawing"] = dock.redrawing() ? 1 : 0;
        state.counters["resident_MiB"] = bench::residentMemory().first;
    }
    qunsetenv(ReduceMotion::environmentVariable);
}
// The item's own step with and without Reduce Motion; then, for the record,
// every frame (the 20 a second of the in-process animation) and steps
// around the chosen one.
BENCHMARK(BM_TrayFocusWithHost)
    ->ArgNames({"reduce_motion", "step"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({0, 4})
    ->Args({0, 8})
    ->Args({0, 16})
    ->Args({0, 32})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// One frame handed to the bus item, as the animation does at every step:
// encoded once per ink, then only looked up and compared.
void BM_IconFrameForTheBus(benchmark::State& state) {
    StatusNotifierItem::registerTypes();
    QDBusConnection none(QStringLiteral("tray-bench-none"));
    StatusNotifierItem item(none);
    MenuBarWave wave;
    wave.setActive(true);
    for (auto _ : state) {
        wave.advance();
        item.setIcon(wave.picture(1), wave.picture(2));
    }
    wave.setActive(false);
}
BENCHMARK(BM_IconFrameForTheBus)->Unit(benchmark::kMicrosecond);

// The same frame encoded anew each time, as before the encoding was kept.
void BM_IconFrameEncodedAnew(benchmark::State& state) {
    MenuBarWave wave;
    wave.setActive(true);
    for (auto _ : state) {
        wave.advance();
        benchmark::DoNotOptimize(SniIconPixmap::fromImage(wave.picture(1)));
        benchmark::DoNotOptimize(SniIconPixmap::fromImage(wave.picture(2)));
    }
    wave.setActive(false);
}
BENCHMARK(BM_IconFrameEncodedAnew)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "TrayBench.moc"
