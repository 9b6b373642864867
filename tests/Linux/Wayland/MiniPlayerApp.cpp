// The mini player on a Wayland desktop, in a process of its own on Qt's
// Wayland platform, for the desktop tests: the panel on a model with fakes,
// and the session's workspace (KWin's script or GNOME's extension under this
// process, which takes Tolvi's bus name for it), as Tolvi shows it.
//
// It prints "shown PID" once the window is on screen, and on "quit" on its
// standard input hides the window and prints "stored yes" or "stored no":
// whether a frame was kept.
#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

#include "Core/Setting.h"
#include "Core/SettingKeys.h"
#include "Linux/MiniPlayer/MiniPlayerPanel.h"
#include "Linux/Platform/Wayland/WaylandWorkspace.h"
#include "tests/support/ModelHarness.h"

namespace {

void say(const QByteArray& line) {
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDBusConnection::sessionBus().registerService(QStringLiteral("app.tolvi.Tolvi"));
    tolvi::WaylandWorkspace::Options options;
    options.kwinScriptName = QStringLiteral("tolvi-front-window-mini-player");
    std::unique_ptr<tolvi::WaylandWorkspace> workspace =
        tolvi::WaylandWorkspace::forSession(options);

    tolvi::test::ModelHarness harness;
    auto model = harness.makeModel();
    tolvi::MiniPlayerPanel panel(*model, *harness.store);
    panel.setWorkspace(workspace.get());
    // Shown as Tolvi shows it, once the extension (on GNOME) answers.
    QTimer::singleShot(500, &app, [&] { panel.show({}); });
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        QWidget* window = panel.window();
        if (window && window->windowHandle() && window->windowHandle()->isExposed()) {
            poll.stop();
            say("shown " + QByteArray::number(QCoreApplication::applicationPid()));
        }
    });
    poll.start();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0 || QByteArray(buffer, int(n)).contains("quit")) {
            panel.close();
            const bool stored = !vorodudov::Setting<QByteArray>(
                                     *harness.store, vorodudov::keys::miniPlayerFrame)
                                     .value()
                                     .isEmpty();
            say(stored ? "stored yes" : "stored no");
            QCoreApplication::quit();
        }
    });
    const int rc = app.exec();
    std::fflush(stdout);
    std::_Exit(rc);
}
