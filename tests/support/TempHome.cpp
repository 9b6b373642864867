#include "tests/support/TempHome.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

namespace tolvi::test {

namespace {
std::unique_ptr<QTemporaryDir> home;
}

void isolateHome() {
    home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tolvi-test-XXXXXX"));
    home->setAutoRemove(false);
    const QString root = home->path();
    const struct {
        const char* name;
        const char* folder;
    } folders[] = {{"XDG_CONFIG_HOME", "/config"},
                   {"XDG_DATA_HOME", "/data"},
                   {"XDG_CACHE_HOME", "/cache"},
                   {"XDG_STATE_HOME", "/state"}};
    for (const auto& f : folders) {
        const QString path = root + QLatin1String(f.folder);
        QDir().mkpath(path);
        qputenv(f.name, path.toUtf8());
    }
}

void removeHome() {
    if (home) QDir(home->path()).removeRecursively();
    home.reset();
}

QString homePath() {
    return home ? home->path() : QString();
}

}  // namespace tolvi::test
