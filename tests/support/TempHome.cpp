#include "tests/support/TempHome.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "Core/AppLanguage.h"
#include "Core/DefaultsStore.h"

namespace tolvi::test {

namespace {
std::unique_ptr<QTemporaryDir> home;
std::unique_ptr<vorodudov::DefaultsStore> language;
}  // namespace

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
    language = std::make_unique<vorodudov::DefaultsStore>(root + "/language.sqlite3");
    vorodudov::AppLanguage::bindDefaults(language.get());
}

void removeHome() {
    vorodudov::AppLanguage::bindDefaults(nullptr);
    language.reset();
    if (home) QDir(home->path()).removeRecursively();
    home.reset();
}

QString homePath() {
    return home ? home->path() : QString();
}

vorodudov::DefaultsStore& languageStore() {
    return *language;
}

}  // namespace tolvi::test
