// A window of another application for the workspace tests, on whichever
// platform Qt is given (Wayland or X11): it carries the application id and
// title it is told, and follows commands on its standard input, one a line:
//
//   title TEXT   sets the window's title
//   quit         ends the program
//
//   tolvi_test_app --app-id ID --title TEXT [--class NAME]
//
// On X11 the application id goes nowhere a window manager reads (Qt sets no
// _GTK_APPLICATION_ID); the window's class is NAME, which desktop entries
// name in StartupWMClass.
//
// It prints "ready WINDOW-ID" once its window is exposed, then "front SECONDS"
// and "back SECONDS" (Unix time) whenever the window becomes or stops being
// the active one, which is what the desktop tells every other program too.
#include <unistd.h>

#include <QDateTime>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>

namespace {

void say(const QByteArray& line) {
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QByteArray now() {
    return QByteArray::number(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0, 'f', 3);
}

class Window : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect area(QPoint(), size());
        painter.fillRect(area, Qt::white);
        painter.drawText(area, Qt::AlignCenter, title());
    }
    void exposeEvent(QExposeEvent* event) override {
        QRasterWindow::exposeEvent(event);
        if (isExposed() && !told_) {
            told_ = true;
            say("ready " + QByteArray::number(winId()));
        }
    }

private:
    bool told_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QString appId, title, windowClass;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray option = argv[i];
        if (option == "--app-id") appId = QString::fromUtf8(argv[i + 1]);
        if (option == "--title") title = QString::fromUtf8(argv[i + 1]);
        if (option == "--class") windowClass = QString::fromUtf8(argv[i + 1]);
    }
    // The application id on Wayland; WM_CLASS's class on X11.
    QGuiApplication::setDesktopFileName(appId);
    if (!windowClass.isEmpty()) QCoreApplication::setApplicationName(windowClass);
    QGuiApplication app(argc, argv);

    Window window;
    window.setTitle(title);
    window.resize(480, 320);
    QObject::connect(&window, &QWindow::activeChanged, &window,
                     [&window] { say((window.isActive() ? "front " : "back ") + now()); });
    window.show();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, n);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.startsWith("title ")) {
                window.setTitle(QString::fromUtf8(line.mid(6)));
                window.update();
            } else if (line == "quit") {
                QCoreApplication::quit();
            }
        }
    });
    const int rc = app.exec();
    // Without the toolkit's teardown, which leaves the Wayland platform's
    // objects to the leak checker.
    std::fflush(stdout);
    std::_Exit(rc);
}
