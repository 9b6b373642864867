#include "Linux/Updater/UstarReader.h"

#include <QHash>
#include <QIODevice>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>

namespace tolvi {

namespace {

constexpr qint64 kBlock = 512;
// Far more than a release holds; keeps a hostile archive from growing the list.
constexpr int kMaxEntries = 20000;

struct Header {
    const char* bytes;
    QByteArray field(int offset, int length) const {
        const char* start = bytes + offset;
        const void* end = std::memchr(start, 0, size_t(length));
        return QByteArray(start, end ? int(static_cast<const char*>(end) - start) : length);
    }
};

// An octal number field: digits, then spaces or NULs. GNU's base-256 form and
// anything else is refused.
std::optional<qint64> octal(const char* field, int length) {
    int i = 0;
    while (i < length && field[i] == ' ') ++i;
    qint64 value = 0;
    int digits = 0;
    for (; i < length && field[i] >= '0' && field[i] <= '7'; ++i, ++digits) {
        if (digits >= 12) return std::nullopt;
        value = value * 8 + (field[i] - '0');
    }
    if (digits == 0) return std::nullopt;
    for (; i < length; ++i) {
        if (field[i] != ' ' && field[i] != '\0') return std::nullopt;
    }
    return value;
}

bool checksumMatches(const char* block) {
    const auto stored = octal(block + 148, 8);
    if (!stored) return false;
    qint64 sum = 0;
    for (int i = 0; i < kBlock; ++i) {
        sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(block[i]);
    }
    return sum == *stored;
}

bool allZero(const char* block) {
    return std::all_of(block, block + kBlock, [](char c) { return c == 0; });
}

// Whether an update may write this path: only files Tolvi installs itself, and
// the folders that lead to them. Anything else under the prefix may be a live
// path of the desktop (user services, bus activation, autostart) or another
// program's file.
bool tolvisOwn(const QStringList& parts, bool directory) {
    static const QRegularExpression module(QStringLiteral("\\Alibtolvi_[A-Za-z0-9_-]+\\.so\\z"));
    static const QRegularExpression icon(QStringLiteral("\\Aapp\\.tolvi\\.Tolvi\\.[a-z]+\\z"));
    const auto is = [&](qsizetype i, const char* name) {
        return parts.size() > i && parts[i] == QLatin1String(name);
    };
    const qsizetype n = parts.size();
    if (is(0, "bin")) {
        if (n == 1) return directory;
        // The executable and the modules it loads from beside itself.
        return n == 2 && !directory &&
               (parts[1] == QLatin1String("tolvi") || module.match(parts[1]).hasMatch());
    }
    if (!is(0, "share")) return false;
    if (n == 1) return directory;
    // Tolvi's data folder, whole.
    if (is(1, "tolvi")) return n > 2 || directory;
    // Tolvi's GNOME Shell extension, whole: the shell reads the front window for it.
    if (is(1, "gnome-shell")) {
        if (n == 2) return directory;
        if (!is(2, "extensions")) return false;
        if (n == 3) return directory;
        if (!is(3, "tolvi@tolvi.app")) return false;
        return n > 4 || directory;
    }
    if (is(1, "applications")) {
        return n == 2
                   ? directory
                   : n == 3 && !directory && parts[2] == QLatin1String("app.tolvi.Tolvi.desktop");
    }
    // share/icons/hicolor/<size>/apps/app.tolvi.Tolvi.<ext>
    if (!is(1, "icons") || (n > 2 && !is(2, "hicolor")) || (n > 4 && !is(4, "apps"))) return false;
    if (n < 6) return directory;
    return n == 6 && !directory && icon.match(parts[5]).hasMatch();
}

// The member's path checked part by part, or an empty text with the reason.
QString cleanPath(const QByteArray& raw, bool directory, QString* why) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString path = utf8(raw);
    if (utf8.hasError()) {
        *why = QStringLiteral("a path that is not UTF-8");
        return {};
    }
    if (path.startsWith(QLatin1Char('/'))) {
        *why = QStringLiteral("an absolute path");
        return {};
    }
    if (directory && path.endsWith(QLatin1Char('/'))) path.chop(1);
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('\\')) {
            *why = QStringLiteral("a control character or backslash in a path");
            return {};
        }
    }
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) {
            *why = QStringLiteral("an empty, \".\" or \"..\" part in a path");
            return {};
        }
    }
    if (!tolvisOwn(parts, directory)) {
        *why = QStringLiteral("a path that is not one of Tolvi's own files: %1").arg(path);
        return {};
    }
    return path;
}

}  // namespace

std::optional<QList<UstarEntry>> UstarReader::read(QIODevice& archive, qint64 limit,
                                                   QString* error) {
    QString ignored;
    QString& why = error ? *error : ignored;
    const qint64 end = std::min(archive.size(), limit);
    QList<UstarEntry> entries;
    QHash<QString, UstarEntry::Kind> paths;
    qint64 offset = 0;
    char block[kBlock];
    auto fail = [&](const QString& reason) -> std::optional<QList<UstarEntry>> {
        why = reason;
        return std::nullopt;
    };

    for (;;) {
        if (offset + kBlock > end) return fail(QStringLiteral("the archive has no end marker"));
        if (!archive.seek(offset) || archive.read(block, kBlock) != kBlock)
            return fail(QStringLiteral("the archive cannot be read"));
        if (allZero(block)) break;
        if (!checksumMatches(block)) return fail(QStringLiteral("a header with a bad checksum"));
        const Header header{block};
        if (header.field(257, 6) != "ustar" || block[262] != 0 || block[263] != '0' ||
            block[264] != '0')
            return fail(QStringLiteral("a header that is not POSIX ustar"));

        UstarEntry entry;
        const char type = block[156];
        if (type == '0' || type == '\0') {
            entry.kind = UstarEntry::Kind::file;
        } else if (type == '5') {
            entry.kind = UstarEntry::Kind::directory;
        } else if (type == '1' || type == '2') {
            return fail(QStringLiteral("a link"));
        } else if (type == '3' || type == '4' || type == '6') {
            return fail(QStringLiteral("a device or fifo"));
        } else {
            return fail(QStringLiteral("a member of type '%1'").arg(QLatin1Char(type)));
        }

        const QByteArray prefix = header.field(345, 155);
        const QByteArray name = header.field(0, 100);
        const QByteArray raw = prefix.isEmpty() ? name : prefix + '/' + name;
        entry.path = cleanPath(raw, entry.kind == UstarEntry::Kind::directory, &why);
        if (entry.path.isEmpty()) return std::nullopt;
        if (paths.contains(entry.path))
            return fail(QStringLiteral("the same path twice: %1").arg(entry.path));

        const auto size = octal(block + 124, 12);
        const auto mode = octal(block + 100, 8);
        if (!size || !mode) return fail(QStringLiteral("a header with a bad number"));
        if (entry.kind == UstarEntry::Kind::directory && *size != 0)
            return fail(QStringLiteral("a folder with contents"));
        entry.size = *size;
        entry.dataOffset = offset + kBlock;
        if (entry.size > end - entry.dataOffset)
            return fail(QStringLiteral("a member larger than the archive: %1").arg(entry.path));
        if (entry.kind == UstarEntry::Kind::directory) {
            entry.mode = 0755;
        } else {
            entry.mode = (*mode & 0111) ? 0755 : 0644;
        }
        if (entries.size() >= kMaxEntries) return fail(QStringLiteral("too many members"));
        paths.insert(entry.path, entry.kind);
        entries.append(entry);
        offset = entry.dataOffset + (entry.size + kBlock - 1) / kBlock * kBlock;
    }

    // Every folder a member lies in must not be a file of the archive.
    for (const UstarEntry& entry : entries) {
        QString parent = entry.path;
        for (qsizetype slash; (slash = parent.lastIndexOf(QLatin1Char('/'))) > 0;) {
            parent.truncate(slash);
            if (paths.value(parent, UstarEntry::Kind::directory) == UstarEntry::Kind::file)
                return fail(QStringLiteral("a file where a folder is needed: %1").arg(parent));
        }
    }
    return entries;
}

}  // namespace tolvi
