// The activity views' rules and drawing: the palette of a full history, the
// duration wording, one strip of a two-hour record at one segment a second,
// and one application icon lookup, cold and cached. The icon lookup needs the
// headless desktop (scripts/test-desktop.sh --bench); without an X server it
// is skipped.
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <cstring>

#include "Linux/Platform/X11/X11AppIconSource.h"
#include "Linux/Platform/X11/X11Display.h"
#include "Shared/History/AppIcons.h"
#include "Shared/History/AppPalette.h"
#include "Shared/History/FlowStrip.h"
#include "Shared/History/SpokenDuration.h"

using namespace tolvi;
using vorodudov::FocusRecord;
using vorodudov::Instant;

namespace {

constexpr int kWindows = 40;
constexpr int kEntries = 500;

// The stored history at its largest and the record being written.
void BM_PaletteFromRecords(benchmark::State& state) {
    QList<FocusRecord> records;
    for (int r = 0; r < 101; ++r) {
        FocusRecord record(QStringLiteral("record %1").arg(r), Instant(r * 3600.0));
        for (int a = 0; a < 30; ++a)
            record.apps.insert(QStringLiteral("Application %1").arg(a),
                               double((r * 7 + a * 13) % 600));
        records << record;
    }
    for (auto _ : state) benchmark::DoNotOptimize(AppPalette(records));
}
BENCHMARK(BM_PaletteFromRecords)->Unit(benchmark::kMicrosecond);

void BM_SpokenDuration(benchmark::State& state) {
    double seconds = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(spokenDuration(seconds, state.range(0) != 0));
        seconds = seconds > 7200 ? 0 : seconds + 61.5;
    }
}
BENCHMARK(BM_SpokenDuration)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Two hours at one segment a second among five applications.
void BM_StripPaint7200Segments(benchmark::State& state) {
    QList<FlowSegment> segments;
    const QStringList apps = {"Editor", "Mail", "Chat", "Browser", "tolvi.unobserved"};
    for (int i = 0; i < 7200; ++i)
        segments.append({i, apps[(i / 7) % apps.size()], Instant(i), Instant(i + 1)});
    const AppPalette palette(apps);
    QImage image(600, 10, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        FlowStrip::paint(painter, QRectF(0, 0, 600, 10), segments, palette, Qt::black);
    }
}
BENCHMARK(BM_StripPaint7200Segments)->Unit(benchmark::kMicrosecond);

// Desktop entries in a temporary XDG_DATA_DIRS and windows of another process.
struct IconDesktop {
    QTemporaryDir dir;
    QProcess windows;
    std::unique_ptr<X11AppIconSource> source;
    bool ready = false;

    IconDesktop(const char* self) {
        const QString data = dir.filePath("data");
        QDir().mkpath(data + "/applications");
        QDir().mkpath(data + "/icons/hicolor/48x48/apps");
        QFile index(data + "/icons/hicolor/index.theme");
        index.open(QIODevice::WriteOnly);
        index.write(
            "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n"
            "[48x48/apps]\nSize=48\nType=Fixed\n");
        index.close();
        QImage picture(48, 48, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        picture.save(data + "/icons/hicolor/48x48/apps/bench-icon.png");
        for (int i = 0; i < kEntries; ++i) {
            QFile entry(data + QStringLiteral("/applications/bench%1.desktop").arg(i));
            entry.open(QIODevice::WriteOnly);
            entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Installed %1\n"
                                       "Exec=/usr/bin/bench%1\nIcon=bench-icon\n")
                            .arg(i)
                            .toUtf8());
        }
        qputenv("XDG_DATA_DIRS", data.toLocal8Bit());
        X11AppIconSource::Options options;
        options.messagesLocale = QStringLiteral("C");
        source = std::make_unique<X11AppIconSource>(options);

        windows.start(QString::fromLocal8Bit(self), {QStringLiteral("--windows")});
        const auto display = X11Display::open();
        ready = display &&
                QTest::qWaitFor([&] { return display->clientList().size() >= kWindows; }, 10000);
    }
    ~IconDesktop() {
        windows.kill();
        windows.waitForFinished();
    }
};

IconDesktop* desktop = nullptr;

// A name no window has but the last installed entry: every window and every
// entry is looked at.
void BM_IconLookupCold(benchmark::State& state) {
    if (!desktop || !desktop->ready) {
        state.SkipWithError("no X server with the bench windows");
        return;
    }
    const QString name = QStringLiteral("Installed %1").arg(kEntries - 1);
    for (auto _ : state) {
        AppIcons icons(desktop->source.get());
        benchmark::DoNotOptimize(icons.icon(name));
    }
}
BENCHMARK(BM_IconLookupCold)->Unit(benchmark::kMillisecond);

void BM_IconLookupCached(benchmark::State& state) {
    if (!desktop || !desktop->ready) {
        state.SkipWithError("no X server with the bench windows");
        return;
    }
    AppIcons icons(desktop->source.get());
    const QString name = QStringLiteral("Installed %1").arg(kEntries - 1);
    icons.icon(name);
    for (auto _ : state) benchmark::DoNotOptimize(icons.icon(name));
}
BENCHMARK(BM_IconLookupCached);

// The windows: plain X11 windows of this program started again, named by
// their class only, until it is killed.
int showWindows() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 2;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    for (int i = 0; i < kWindows; ++i) {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 100, 60, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const QByteArray klass = QStringLiteral("window%1").arg(i).toLatin1() + '\0' +
                                 QStringLiteral("Window%1").arg(i).toLatin1() + '\0';
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            std::uint32_t(klass.size()), klass.constData());
        xcb_map_window(c, w);
    }
    xcb_flush(c);
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) std::free(event);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--windows") == 0) return showWindows();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::unique_ptr<IconDesktop> icons;
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        icons = std::make_unique<IconDesktop>(argv[0]);
        desktop = icons.get();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
