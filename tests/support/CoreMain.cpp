#include <QCoreApplication>

#include "tests/support/TestMain.h"

int main(int argc, char** argv) {
    return tolvi::test::runTests(argc, argv, [](int& c, char** v) { new QCoreApplication(c, v); });
}
