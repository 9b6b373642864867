#include "Linux/Platform/X11/DesktopIconTheme.h"

#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>

namespace tolvi::DesktopIconTheme {

namespace {

const QLatin1String kKinds[] = {QLatin1String(".png"), QLatin1String(".svg"),
                                QLatin1String(".xpm")};

bool hasImageKind(const QString& value) {
    for (const QLatin1String kind : kKinds) {
        if (value.endsWith(kind)) return true;
    }
    return false;
}

}  // namespace

void setUp() {
    QStringList paths;
    // XDG_DATA_HOME first, then XDG_DATA_DIRS in order.
    for (const QString& dir :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        paths << dir + QLatin1String("/icons");
    paths.removeDuplicates();
    QIcon::setThemeSearchPaths(paths);
    QIcon::setFallbackSearchPaths({QStringLiteral("/usr/share/pixmaps")});
    if (QIcon::themeName().isEmpty()) QIcon::setThemeName(QStringLiteral("hicolor"));
}

QIcon icon(const QString& value) {
    if (value.isEmpty() || value.contains(QChar(u'\0'))) return {};
    if (value.startsWith(u'/')) {
        if (!hasImageKind(value)) return {};
        const QFileInfo info(value);
        // A device or a folder is never read, whatever it is called.
        if (!info.isFile() || !info.isReadable()) return {};
        QImageReader reader(value);
        if (!reader.canRead()) return {};
        return QIcon(value);
    }
    if (value.contains(u'/')) return {};
    QString name = value;
    if (hasImageKind(name)) name.chop(4);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return {};
    const QIcon themed = QIcon::fromTheme(name);
    if (themed.isNull() || themed.availableSizes().isEmpty()) return {};
    return themed;
}

}  // namespace tolvi::DesktopIconTheme
