#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include "Linux/Icons/MenuBarWave.h"
#include "Linux/Tray/StatusItem.h"
#include "Linux/Tray/StatusNotifierItem.h"
#include "Shared/Design/ReduceMotion.h"
#include "bench/ProcessUsage.h"
#include "tests/support/ModelHarness.h"

using namespace tolvi;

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

bool waitFor(const std::function<bool()>& condition, int ms) {
    return QTest::qWaitFor(condition, ms);
}

// 30 s of focus with the desktop's watcher and a tray on the session bus, the
// panel closed and no studio window: the icon and label signals a second,
// our CPU and our resident memory.
void BM_TrayFocus30s(benchmark::State& state) {
    qputenv(ReduceMotion::environmentVariable, "0");
    ReduceMotion::setPortal(nullptr);
    QProcess watcher;
    watcher.start(QStringLiteral("status-notifier-watcher"), {});
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnection host = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "bench-host");
    const QString hostName = QStringLiteral("org.kde.StatusNotifierHost-bench");
    host.registerService(hostName);
    const bool registered = waitFor(
        [&] {
            QDBusMessage call =
                QDBusMessage::createMethodCall(QStringLiteral("org.kde.StatusNotifierWatcher"),
                                               QStringLiteral("/StatusNotifierWatcher"),
                                               QStringLiteral("org.kde.StatusNotifierWatcher"),
                                               QStringLiteral("RegisterStatusNotifierHost"));
            call << hostName;
            return host.call(call, QDBus::Block, 500).type() == QDBusMessage::ReplyMessage;
        },
        5000);
    if (!registered) {
        state.SkipWithError("no status-notifier-watcher on the session bus");
        return;
    }

    test::ModelHarness harness;
    auto model = harness.makeModel();
    MenuBarWave wave;
    QObject::connect(model.get(), &TolviModel::focusingChanged, &wave,
                     [&] { wave.setActive(model->focusing()); });
    StatusItem item(*model, *harness.store, TrayActions{}, wave, bus);
    auto* sni = qobject_cast<StatusNotifierItem*>(item.itemBackend());
    if (!sni) {
        state.SkipWithError("the item found no tray");
        return;
    }
    Listener listener;
    const QString path = QStringLiteral("/StatusNotifierItem");
    const QString iface = QStringLiteral("org.kde.StatusNotifierItem");
    host.connect(sni->serviceName(), path, iface, "NewIcon", &listener, SLOT(newIcon()));
    host.connect(sni->serviceName(), path, iface, "XAyatanaNewLabel", &listener,
                 SLOT(newLabel(QString, QString)));
    // The model's clock: a step every half second.
    QTimer clock;
    clock.setInterval(500);
    QObject::connect(&clock, &QTimer::timeout, [&] {
        harness.clock.advance(0.5);
        model->tick();
    });
    // The tray's pictures are built at the first frame; leave that out.
    wave.setActive(true);
    wave.setActive(false);
    for (auto _ : state) {
        listener.icons = 0;
        listener.labels = 0;
        const double cpuBefore = bench::cpuSeconds();
        QElapsedTimer elapsedClock;
        elapsedClock.start();
        model->start();
        clock.start();
        QEventLoop loop;
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        const double cpu = bench::cpuSeconds() - cpuBefore;
        const double elapsed = elapsedClock.elapsed() / 1000.0;
        clock.stop();
        model->pause();
        state.counters["new_icon_per_s"] = listener.icons / elapsed;
        state.counters["label_changes_per_s"] = listener.labels / elapsed;
        state.counters["cpu_percent_of_core"] = 100 * cpu / elapsed;
        state.counters["resident_MiB"] = bench::residentMemory().first;
    }
    watcher.terminate();
    watcher.waitForFinished(3000);
    qunsetenv(ReduceMotion::environmentVariable);
}
BENCHMARK(BM_TrayFocus30s)->Unit(benchmark::kSecond)->Iterations(1);

// One icon frame converted for the bus and compared with the last one sent.
void BM_IconFrameForTheBus(benchmark::State& state) {
    MenuBarWave wave;
    wave.setActive(true);
    for (auto _ : state) {
        wave.advance();
        benchmark::DoNotOptimize(SniIconPixmap::fromImage(wave.picture(1)));
        benchmark::DoNotOptimize(SniIconPixmap::fromImage(wave.picture(2)));
    }
    wave.setActive(false);
}
BENCHMARK(BM_IconFrameForTheBus)->Unit(benchmark::kMicrosecond);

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
