// Prints what the core text lookup gives for each argument, one per line, with
// the system language taken from this process's own environment and the stored
// choice from the store named by TOLVI_PROBE_STORE.
#include <QCoreApplication>
#include <cstdio>

#include "Core/AppLanguage.h"
#include "Core/DefaultsStore.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    vorodudov::DefaultsStore store(qEnvironmentVariable("TOLVI_PROBE_STORE"));
    vorodudov::AppLanguage::bindDefaults(&store);
    for (int i = 1; i < argc; ++i) {
        std::printf("%s\n", vorodudov::coreText(QString::fromUtf8(argv[i])).toUtf8().constData());
    }
    std::printf("code=%s\n",
                vorodudov::AppLanguage(vorodudov::AppLanguage::system).code().toUtf8().constData());
    return 0;
}
