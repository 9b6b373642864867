#include "Linux/Platform/Xdg/AutostartLoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tolvi {

const QString AutostartLoginItem::fileName = QStringLiteral("app.tolvi.Tolvi.desktop");

namespace {

QString configHome() {
    const QString set = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!set.isEmpty() && QDir::isAbsolutePath(set)) return set;
    return QDir::homePath() + QStringLiteral("/.config");
}

QStringList configDirs() {
    QStringList dirs;
    for (const QString& dir :
         qEnvironmentVariable("XDG_CONFIG_DIRS").split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir)) dirs.append(dir);
    }
    if (dirs.isEmpty()) dirs.append(QStringLiteral("/etc/xdg"));
    return dirs;
}

// The value of `key` in the "[Desktop Entry]" group, when present.
std::optional<QString> entryValue(const QByteArray& text, const QString& key) {
    bool inGroup = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[')) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inGroup) continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) continue;
        if (line.left(eq).trimmed() == key) return line.mid(eq + 1).trimmed();
    }
    return std::nullopt;
}

}  // namespace

AutostartLoginItem::AutostartLoginItem(QString executable) : executable_(std::move(executable)) {}

QString AutostartLoginItem::entryPath() {
    return configHome() + QStringLiteral("/autostart/") + fileName;
}

std::optional<QString> AutostartLoginItem::systemEntryPath() {
    for (const QString& dir : configDirs()) {
        const QString path = dir + QStringLiteral("/autostart/") + fileName;
        if (QFileInfo(path).isFile()) return path;
    }
    return std::nullopt;
}

bool AutostartLoginItem::entryEnabled(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = file.read(64 * 1024);
    if (entryValue(text, QStringLiteral("Hidden")) == QLatin1String("true")) return false;
    if (entryValue(text, QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false"))
        return false;
    return true;
}

bool AutostartLoginItem::enabled() const {
    const QString ours = entryPath();
    if (QFileInfo(ours).isFile()) return entryEnabled(ours);
    const auto system = systemEntryPath();
    return system && entryEnabled(*system);
}

QString AutostartLoginItem::execValue(const QString& program) {
    QString quoted;
    quoted.reserve(program.size() + 8);
    quoted += u'"';
    for (QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    quoted.replace(u'%', QStringLiteral("%%"));
    // Then as a string value: backslashes doubled, control characters escaped.
    QString value;
    value.reserve(quoted.size() + 8);
    for (QChar c : quoted) {
        switch (c.unicode()) {
            case '\\':
                value += QStringLiteral("\\\\");
                break;
            case '\n':
                value += QStringLiteral("\\n");
                break;
            case '\t':
                value += QStringLiteral("\\t");
                break;
            case '\r':
                value += QStringLiteral("\\r");
                break;
            default:
                value += c;
        }
    }
    return value;
}

QByteArray AutostartLoginItem::entry(const QString& executable, bool hidden) {
    QByteArray text =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Tolvi\n";
    text += "Exec=" + execValue(executable).toUtf8() + "\n";
    text +=
        "Icon=app.tolvi.Tolvi\n"
        "X-GNOME-Autostart-enabled=true\n";
    if (hidden) text += "Hidden=true\n";
    return text;
}

bool AutostartLoginItem::setEnabled(bool on) {
    const QString ours = entryPath();
    const auto write = [&](bool hidden) {
        if (!QDir().mkpath(QFileInfo(ours).absolutePath())) return false;
        QSaveFile file(ours);
        if (!file.open(QIODevice::WriteOnly)) return false;
        const QByteArray text = entry(executable_, hidden);
        if (file.write(text) != text.size()) {
            file.cancelWriting();
            return false;
        }
        return file.commit();
    };
    if (on) return write(false);
    // A system-wide copy would start Tolvi again: ours hides it.
    if (systemEntryPath()) return write(true);
    const QFileInfo info(ours);
    if (!info.exists() && !info.isSymLink()) return true;
    return QFile::remove(ours);
}

}  // namespace tolvi
