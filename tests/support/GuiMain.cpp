#include <QApplication>

#include "tests/support/TestMain.h"

int main(int argc, char** argv) {
    return tolvi::test::runTests(argc, argv, [](int& c, char** v) {
        auto* app = new QApplication(c, v);
        app->setQuitOnLastWindowClosed(false);
    });
}
