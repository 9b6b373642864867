// A bare Qt window of the studio's first size, the yardstick of the shell
// benchmark: shown at once, kept running when closed.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QWidget window;
    window.resize(900, 725);
    window.show();
    return app.exec();
}
