// Prints what the core text lookup gives for each argument, one per line, with
// the system language taken from this process's own environment.
#include <QCoreApplication>
#include <cstdio>

#include "Core/AppLanguage.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        std::printf("%s\n", vorodudov::coreText(QString::fromUtf8(argv[i])).toUtf8().constData());
    }
    std::printf("code=%s\n",
                vorodudov::AppLanguage(vorodudov::AppLanguage::system).code().toUtf8().constData());
    return 0;
}
