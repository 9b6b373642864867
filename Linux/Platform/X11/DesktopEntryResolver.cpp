#include "Linux/Platform/X11/DesktopEntryResolver.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

namespace tolvi {

namespace {

// Desktop entries are small; anything bigger is not one.
constexpr qint64 kMaxEntryBytes = 256 * 1024;

QString unescape(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
            case 's':
                out += u' ';
                break;
            case 'n':
                out += u'\n';
                break;
            case 't':
                out += u'\t';
                break;
            case 'r':
                out += u'\r';
                break;
            case '\\':
                out += u'\\';
                break;
            default:
                out += c;
                out += next;
                break;
        }
    }
    return out;
}

// The file name of the program an Exec line runs: the first word, quotes
// honoured, after "env" and its VAR=value settings.
QString programOf(const QString& exec) {
    QStringList words;
    QString word;
    bool quoted = false, inWord = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted && c == u'\\' && i + 1 < exec.size()) {
            word += exec[++i];
        } else if (c == u'"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && c.isSpace()) {
            if (inWord) words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words << word;
    qsizetype first = 0;
    if (first < words.size() && QFileInfo(words[first]).fileName() == QLatin1String("env")) {
        ++first;
        while (first < words.size() &&
               (words[first].contains(u'=') || words[first].startsWith(u'-'))) {
            ++first;
        }
    }
    return first < words.size() ? QFileInfo(words[first]).fileName() : QString();
}

QStringList localeKeysFor(const QString& locale) {
    // lang_COUNTRY.ENCODING@MODIFIER; the encoding plays no part.
    QString rest = locale;
    QString modifier;
    if (const qsizetype at = rest.indexOf(u'@'); at >= 0) {
        modifier = rest.mid(at + 1);
        rest.truncate(at);
    }
    if (const qsizetype dot = rest.indexOf(u'.'); dot >= 0) rest.truncate(dot);
    QString lang = rest, country;
    if (const qsizetype underscore = rest.indexOf(u'_'); underscore >= 0) {
        lang = rest.left(underscore);
        country = rest.mid(underscore + 1);
    }
    if (lang.isEmpty() || lang == QLatin1String("C") || lang == QLatin1String("POSIX")) return {};
    QStringList keys;
    if (!country.isEmpty() && !modifier.isEmpty()) keys << lang + u'_' + country + u'@' + modifier;
    if (!country.isEmpty()) keys << lang + u'_' + country;
    if (!modifier.isEmpty()) keys << lang + u'@' + modifier;
    keys << lang;
    return keys;
}

QDateTime stampOf(const QString& dir) {
    const QFileInfo info(dir);
    return info.exists() ? info.lastModified() : QDateTime();
}

}  // namespace

DesktopEntryResolver::DesktopEntryResolver(std::optional<QStringList> applicationDirs,
                                           std::optional<QString> messagesLocale)
    : dirs_(applicationDirs
                ? *applicationDirs
                : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)),
      localeKeys_(localeKeysFor(messagesLocale ? *messagesLocale : environmentMessagesLocale())) {
    dirs_.removeDuplicates();
}

QString DesktopEntryResolver::environmentMessagesLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty()) return value;
    }
    return {};
}

QString DesktopEntryResolver::processName(std::uint32_t pid) {
    if (pid == 0) return {};
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(comm.read(64)).trimmed();
}

void DesktopEntryResolver::refreshIfChanged() {
    if (built_) {
        bool same = true;
        for (qsizetype i = 0; i < dirs_.size() && same; ++i) same = stamps_[i] == stampOf(dirs_[i]);
        if (same) return;
    }
    rebuild();
}

void DesktopEntryResolver::rebuild() {
    entries_.clear();
    byId_.clear();
    byLowerId_.clear();
    stamps_.clear();
    for (const QString& dir : dirs_) stamps_ << stampOf(dir);
    QSet<QString> seen;
    for (const QString& dir : dirs_) {
        const QDir base(dir);
        // The suffix is checked here: a name filter would compile a regular
        // expression, and keep its engine resident, for this one test.
        QDirIterator it(dir, QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
        QStringList paths;
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive)) paths << path;
        }
        paths.sort();
        for (const QString& path : paths) {
            // The file id: the path below the folder, with '-' for '/'.
            const QString id = base.relativeFilePath(path).replace(u'/', u'-');
            // A folder earlier in the list hides the same id further on, also
            // when its entry is hidden or no application.
            if (seen.contains(id)) continue;
            seen.insert(id);
            readEntry(path, id);
        }
    }
    built_ = true;
}

void DesktopEntryResolver::readEntry(const QString& path, const QString& id) {
    QFile file(path);
    if (file.size() > kMaxEntryBytes || !file.open(QIODevice::ReadOnly)) return;
    const QString content = QString::fromUtf8(file.read(kMaxEntryBytes));

    bool inMain = false;
    QHash<QString, QString> values;
    for (QStringView line : QStringView(content).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[')) {
            if (inMain) break;
            inMain = line == u"[Desktop Entry]";
            continue;
        }
        if (!inMain) continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed().toString();
        if (!values.contains(key))
            values.insert(key, unescape(line.mid(eq + 1).trimmed().toString()));
    }
    if (values.value(QStringLiteral("Type")) != QLatin1String("Application")) return;
    if (values.value(QStringLiteral("Hidden")) == QLatin1String("true")) return;

    DesktopEntry entry;
    entry.id = id;
    entry.name = values.value(QStringLiteral("Name"));
    for (const QString& locale : localeKeys_) {
        const QString localized = values.value(QStringLiteral("Name[%1]").arg(locale));
        if (!localized.isEmpty()) {
            entry.name = localized;
            break;
        }
    }
    entry.icon = values.value(QStringLiteral("Icon"));
    entry.startupWMClass = values.value(QStringLiteral("StartupWMClass"));
    entry.program = programOf(values.value(QStringLiteral("Exec")));
    if (entry.program.isEmpty())
        entry.program = QFileInfo(values.value(QStringLiteral("TryExec"))).fileName();

    byId_.insert(id, entries_.size());
    byLowerId_.insert(id.toLower(), entries_.size());
    entries_ << entry;
}

std::optional<DesktopEntry> DesktopEntryResolver::byId(const QString& id) const {
    const auto it = byId_.constFind(id);
    if (it == byId_.constEnd()) return std::nullopt;
    return entries_[*it];
}

std::optional<DesktopEntry> DesktopEntryResolver::byIdIgnoringCase(const QString& id) const {
    const auto it = byLowerId_.constFind(id.toLower());
    if (it == byLowerId_.constEnd()) return std::nullopt;
    return entries_[*it];
}

std::optional<DesktopEntry> DesktopEntryResolver::resolve(const WindowIdentity& window) {
    refreshIfChanged();
    const QString suffix = QStringLiteral(".desktop");
    const auto withSuffix = [&](const QString& name) {
        return name.endsWith(suffix) ? name : name + suffix;
    };

    if (!window.gtkApplicationId.isEmpty()) {
        if (auto entry = byId(withSuffix(window.gtkApplicationId))) return entry;
    }
    if (!window.kdeDesktopFile.isEmpty()) {
        if (auto entry = byId(withSuffix(window.kdeDesktopFile))) return entry;
    }
    for (const QString& name : {window.wmClass, window.wmInstance}) {
        if (name.isEmpty()) continue;
        for (const DesktopEntry& entry : entries_) {
            if (entry.startupWMClass == name) return entry;
        }
    }
    for (const QString& name : {window.wmClass, window.wmInstance}) {
        if (name.isEmpty()) continue;
        if (auto entry = byIdIgnoringCase(withSuffix(name))) return entry;
    }
    if (window.pid != 0) {
        QStringList programs;
        const QString exe =
            QFileInfo(QStringLiteral("/proc/%1/exe").arg(window.pid)).symLinkTarget();
        if (!exe.isEmpty()) programs << QFileInfo(exe).fileName();
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(window.pid));
        if (cmdline.open(QIODevice::ReadOnly)) {
            const QByteArray argv0 = cmdline.read(4096).split('\0').value(0);
            if (!argv0.isEmpty()) programs << QFileInfo(QString::fromLocal8Bit(argv0)).fileName();
        }
        for (const QString& program : programs) {
            for (const DesktopEntry& entry : entries_) {
                if (!entry.program.isEmpty() && entry.program == program) return entry;
            }
        }
    }
    return std::nullopt;
}

QString DesktopEntryResolver::applicationName(const WindowIdentity& window) {
    return applicationName(resolve(window), window);
}

QString DesktopEntryResolver::applicationName(const std::optional<DesktopEntry>& entry,
                                              const WindowIdentity& window) {
    if (entry && !entry->name.isEmpty()) return entry->name;
    if (!window.wmClass.isEmpty()) return window.wmClass;
    return processName(window.pid);
}

std::optional<DesktopEntry> DesktopEntryResolver::entryNamed(const QString& name) {
    refreshIfChanged();
    if (name.isEmpty()) return std::nullopt;
    for (const DesktopEntry& entry : entries_) {
        if (entry.name == name) return entry;
    }
    return std::nullopt;
}

}  // namespace tolvi
