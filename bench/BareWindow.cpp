// A bare Qt window of the studio's first size, the yardstick of the shell
// benchmark: shown at once, kept running when closed. With "--text" it shows
// one line of text, the least any window with words in it pays for fonts.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QWidget window;
    window.resize(900, 725);
    if (app.arguments().contains(QStringLiteral("--text"))) {
        auto* line = new QLabel(QStringLiteral("Focus 25:00"), &window);
        line->move(20, 20);
    }
    window.show();
    return app.exec();
}
