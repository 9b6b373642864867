#include "Linux/Platform/Xdg/AutostartLoginItem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>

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

// The autostart folder, made 0755 and its missing parents 0700 (as the XDG
// base directories ask), never wider whatever the umask. A folder of ours
// that others could write (an older Tolvi made it under umask 000) loses
// those bits: anyone who can write it can start programs at our login.
bool makeFolder(const QString& path) {
    const QByteArray where = QFile::encodeName(path);
    for (qsizetype slash = 1; slash < where.size(); ++slash) {
        if (where[slash] == '/') ::mkdir(where.left(slash).constData(), 0700);
    }
    ::mkdir(where.constData(), 0755);
    struct stat st {};
    if (::stat(where.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (st.st_uid == ::geteuid() && (st.st_mode & 022) != 0)
        ::chmod(where.constData(), st.st_mode & 07755);
    return true;
}

// Writes `text` to `path` through a new file beside it, moved into place
// once whole. It is made 0644 less the umask, never wider: no one else ever
// holds it open for writing.
bool replaceFile(const QString& path, const QByteArray& text) {
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temporary = QFile::encodeName(path) + '.' +
                    QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0644);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool ok = true;
    for (qsizetype done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += n;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok) ::unlink(temporary.constData());
    return ok;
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
        return makeFolder(QFileInfo(ours).absolutePath()) &&
               replaceFile(ours, entry(executable_, hidden));
    };
    if (on) return write(false);
    // A system-wide copy would start Tolvi again: ours hides it.
    if (systemEntryPath()) return write(true);
    const QFileInfo info(ours);
    if (!info.exists() && !info.isSymLink()) return true;
    return QFile::remove(ours);
}

}  // namespace tolvi
