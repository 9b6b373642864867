#include "Shared/Engine/AppBundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace tolvi::AppBundle {

namespace {

QString& overrideRoot() {
    static QString path;
    return path;
}

QString findRoot() {
    QDir dir(QCoreApplication::applicationDirPath());
    for (int level = 0; level < 6; ++level) {
        const QString candidate = dir.filePath(QStringLiteral("share/tolvi"));
        if (QFileInfo(candidate).isDir()) return candidate;
        if (!dir.cdUp()) break;
    }
    return QStringLiteral(TOLVI_DATA_DIR_BUILD);
}

}  // namespace

QString root() {
    if (!overrideRoot().isEmpty()) return overrideRoot();
    static const QString found = findRoot();
    return found;
}

void setRoot(const QString& path) {
    overrideRoot() = path;
}

std::optional<QString> info(const QString& key) {
    QFile file(root() + QStringLiteral("/Info.json"));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QJsonValue value = QJsonDocument::fromJson(file.readAll()).object().value(key);
    if (!value.isString() || value.toString().isEmpty()) return std::nullopt;
    return value.toString();
}

}  // namespace tolvi::AppBundle
