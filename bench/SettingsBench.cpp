// The settings window's first show: the form built on a model, laid out at the
// window's size and drawn once, as when the user opens Settings. Offscreen; no
// desktop needed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <memory>

#include "Linux/Platform/Xdg/AutostartLoginItem.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/Settings/SettingsForm.h"
#include "tests/support/FakeScreenPermission.h"
#include "tests/support/ModelHarness.h"

namespace {

QTemporaryDir& home() {
    static QTemporaryDir dir;
    return dir;
}

QApplication& application() {
    static int argc = 1;
    static char name[] = "settings_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            qputenv(variable, home().path().toUtf8() + '/' + variable);
        }
        qputenv("XDG_CONFIG_DIRS", home().path().toUtf8() + "/system");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Built, shown and drawn into a window-sized picture, then closed.
void BM_SettingsFirstShow(benchmark::State& state) {
    application();
    tolvi::test::ModelHarness harness;
    auto model = harness.makeModel();
    tolvi::AutostartLoginItem login(QStringLiteral("/usr/bin/tolvi"));
    tolvi::test::FakeScreenPermission permission;
    QImage surface(QSize(460, 640) * 2, QImage::Format_ARGB32_Premultiplied);
    surface.setDevicePixelRatio(2);
    const auto showOnce = [&] {
        tolvi::SettingsForm::Services services;
        services.store = harness.store.get();
        services.loginItem = &login;
        services.screenPermission = &permission;
        auto form = std::make_unique<tolvi::SettingsForm>(*model, services);
        form->resize(460, 640);
        form->show();
        form->render(&surface);
        benchmark::DoNotOptimize(surface.constBits());
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // The very first show of the process, with fonts and style still cold.
    static double coldMs = -1;
    if (coldMs < 0) {
        QElapsedTimer cold;
        cold.start();
        showOnce();
        coldMs = cold.nsecsElapsed() / 1e6;
    }
    for (auto _ : state) showOnce();
    state.counters["first_show_ms"] = coldMs;
}
BENCHMARK(BM_SettingsFirstShow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
