#include "Core/DefaultsStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "Core/Json.h"
#include "Core/SettingKeys.h"

Q_LOGGING_CATEGORY(lcDefaults, "defaults")

namespace vorodudov {

namespace {

using Value = DefaultsStore::Value;
using Kind = DefaultsStore::Kind;
using Rows = QHash<QString, Value>;
using Lists = QHash<QString, qsizetype>;
using SteadyClock = std::chrono::steady_clock;

// A batch this large has its freed memory handed back to the system at once.
constexpr qsizetype kLargeBatchBytes = 1 << 20;
// How long one statement waits for a lock before it gives up and is tried later.
constexpr int kBusyTimeoutMs = 40;

std::optional<std::int64_t> parseInteger(const QString& text) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (ok) return v;
    const double d = text.trimmed().toDouble(&ok);
    if (ok) return json::checkedInt64(std::trunc(d));
    return std::nullopt;
}

std::optional<double> parseReal(const QString& text) {
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (ok && std::isfinite(d)) return d;
    return std::nullopt;
}

bool isBusy(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool isDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool isMemoryPath(const QString& path) {
    return path.isEmpty() || path == QLatin1String(":memory:");
}

QByteArray fileName(const QString& path) {
    return isMemoryPath(path) ? QByteArray(":memory:") : QFile::encodeName(path);
}

// The store and its journal files are readable by the user alone. SQLite
// gives the journal files the mode of the store's file, so creating that one
// private is enough for new stores; older ones are made private here.
void makePrivate(const QString& path) {
    if (isMemoryPath(path)) return;
    const QByteArray file = QFile::encodeName(path);
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        ::chmod((file + suffix).constData(), 0600);
    }
}

int exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

void closeDatabase(sqlite3*& db) {
    if (db) sqlite3_close_v2(db);
    db = nullptr;
}

// The value in columns `at` (kind) and `at + 1` (content); nothing for a kind
// written by a newer version, which is left alone.
std::optional<Value> readValue(sqlite3_stmt* statement, int at) {
    const auto text = [&](int column) {
        return QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
            sqlite3_column_bytes(statement, column));
    };
    switch (sqlite3_column_int(statement, at)) {
        case int(Kind::Boolean):
            return Value{Kind::Boolean, sqlite3_column_int64(statement, at + 1) != 0};
        case int(Kind::Integer):
            return Value{Kind::Integer, qint64(sqlite3_column_int64(statement, at + 1))};
        case int(Kind::Real):
            return Value{Kind::Real, sqlite3_column_double(statement, at + 1)};
        case int(Kind::Text):
            return Value{Kind::Text, text(at + 1)};
        case int(Kind::Data): {
            const void* blob = sqlite3_column_blob(statement, at + 1);
            return Value{Kind::Data, QByteArray(static_cast<const char*>(blob),
                                                sqlite3_column_bytes(statement, at + 1))};
        }
        default:
            return std::nullopt;
    }
}

// Binds `value` (or `data` for a data value made elsewhere) as parameter `at`;
// data `asText` is stored as text, which marks a list's whole copy.
void bindValue(sqlite3_stmt* statement, int at, const Value& value, const QByteArray* data,
               QByteArray& keep, bool asText = false) {
    switch (value.kind) {
        case Kind::Boolean:
            sqlite3_bind_int64(statement, at, value.value.toBool() ? 1 : 0);
            return;
        case Kind::Integer:
            sqlite3_bind_int64(statement, at, value.value.toLongLong());
            return;
        case Kind::Real:
            sqlite3_bind_double(statement, at, value.value.toDouble());
            return;
        case Kind::Text:
            keep = value.value.toString().toUtf8();
            sqlite3_bind_text(statement, at, keep.constData(), int(keep.size()), SQLITE_STATIC);
            return;
        case Kind::Data:
            keep = data ? *data : value.value.toByteArray();
            // A zero-length blob with no pointer would bind as NULL.
            if (asText) {
                sqlite3_bind_text(statement, at, keep.constData(), int(keep.size()), SQLITE_STATIC);
            } else {
                sqlite3_bind_blob(statement, at, keep.constData(), int(keep.size()), SQLITE_STATIC);
            }
            return;
    }
}

// The integrity check: SQLITE_OK when the file is sound, SQLITE_CORRUPT when
// it is not, or the failure that kept it from being checked (a lock).
int checkIntegrity(sqlite3* db) {
    sqlite3_stmt* check = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(check);
        if (rc == SQLITE_ROW) {
            const char* answer = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
            rc = qstrcmp(answer, "ok") == 0 ? SQLITE_OK : SQLITE_CORRUPT;
        }
    }
    sqlite3_finalize(check);
    return rc;
}

// Opens the store's file for reading and writing, with its table, checked;
// `error` (when given) takes SQLite's words for a failure.
int openFile(const QString& path, sqlite3** db, QString* error = nullptr) {
    *db = nullptr;
    int rc =
        sqlite3_open_v2(fileName(path).constData(), db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(*db, 1);
        sqlite3_busy_timeout(*db, kBusyTimeoutMs);
        // NORMAL is durable against a crash of the process in WAL mode, which
        // is what matters for a store written about once a second.
        rc = exec(*db, "PRAGMA journal_mode=WAL");
        if (rc == SQLITE_OK) rc = exec(*db, "PRAGMA synchronous=NORMAL");
        // The connection lives as long as Tolvi: SQLite's default 2 MB page
        // cache, filled by the check below reading every page of a long
        // history, would stay resident for nothing. The pages are in the
        // system's file cache anyway.
        if (rc == SQLITE_OK) rc = exec(*db, "PRAGMA cache_size=-256");
        if (rc == SQLITE_OK) {
            rc =
                exec(*db,
                     "CREATE TABLE IF NOT EXISTS defaults ("
                     " key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID");
        }
        if (rc == SQLITE_OK) {
            rc = exec(*db,
                      "CREATE TABLE IF NOT EXISTS list_elements ("
                      " key TEXT NOT NULL, position INTEGER NOT NULL, value BLOB NOT NULL,"
                      " PRIMARY KEY (key, position)) WITHOUT ROWID");
        }
        // Values written lately, read over `defaults`. A long history's whole
        // copy in `defaults` spills over many pages, and SQLite copies such a
        // row out of them whenever a lookup of a neighbouring key compares
        // with it; the running record, written every second, stays off that
        // table until it is settled there. `written` (when, in ms since the
        // epoch) gives these rows a shape of their own for a page scan.
        if (rc == SQLITE_OK) {
            rc = exec(*db,
                      "CREATE TABLE IF NOT EXISTS recent_defaults ("
                      " key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value,"
                      " written INTEGER NOT NULL) WITHOUT ROWID");
        }
        // Whoever writes a key in `defaults` (this version settling it, or a
        // Tolvi that knows only that table) makes it the newest value: the
        // triggers live in the file, so they run for every writer.
        if (rc == SQLITE_OK) {
            rc = exec(*db,
                      "CREATE TRIGGER IF NOT EXISTS defaults_inserted AFTER INSERT ON defaults "
                      "BEGIN DELETE FROM recent_defaults WHERE key = NEW.key; END;"
                      "CREATE TRIGGER IF NOT EXISTS defaults_updated AFTER UPDATE ON defaults "
                      "BEGIN DELETE FROM recent_defaults WHERE key IN (OLD.key, NEW.key); END;"
                      "CREATE TRIGGER IF NOT EXISTS defaults_deleted AFTER DELETE ON defaults "
                      "BEGIN DELETE FROM recent_defaults WHERE key = OLD.key; END;");
        }
        if (rc == SQLITE_OK) rc = checkIntegrity(*db);
    }
    if (rc != SQLITE_OK) {
        if (error) *error = QString::fromUtf8(*db ? sqlite3_errmsg(*db) : sqlite3_errstr(rc));
        closeDatabase(*db);
    }
    return rc;
}

QString columnText(sqlite3_stmt* statement, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                             sqlite3_column_bytes(statement, column));
}

// One statement with `key` bound as its first parameter.
struct Query {
    Query(sqlite3* db, const char* sql, const QString& key) : key_(key.toUtf8()) {
        rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, key_.constData(), int(key_.size()), SQLITE_STATIC);
        }
    }
    ~Query() { sqlite3_finalize(statement); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    // SQLITE_ROW, SQLITE_DONE or the failure.
    int step() { return rc = rc == SQLITE_OK || rc == SQLITE_ROW ? sqlite3_step(statement) : rc; }

    sqlite3_stmt* statement = nullptr;
    int rc = SQLITE_OK;

private:
    QByteArray key_;
};

bool hasTable(sqlite3* db, const char* name) {
    sqlite3_stmt* find = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1,
                           &find, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(find, 1, name, -1, SQLITE_STATIC);
        found = sqlite3_step(find) == SQLITE_ROW;
    }
    sqlite3_finalize(find);
    return found;
}

bool hasListTable(sqlite3* db) {
    return hasTable(db, "list_elements");
}

// Every row of the table of values written lately, which override those of
// `defaults`. A file without it (an earlier version's, read only) has none.
int readRecentRows(sqlite3* db, Rows& rows) {
    if (!hasTable(db, "recent_defaults")) return SQLITE_OK;
    sqlite3_stmt* select = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM recent_defaults", -1, &select,
                                nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(select)) == SQLITE_ROW) {
        rc = SQLITE_OK;
        if (auto value = readValue(select, 1))
            rows.insert(columnText(select, 0), std::move(*value));
    }
    sqlite3_finalize(select);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The texts of a data value's array elements, or nothing when it is not a
// whole array of non-empty elements (then it is kept as it is).
std::optional<QList<std::string_view>> elementsOf(const QByteArray& data) {
    QList<std::string_view> elements;
    if (!json::splitArray(std::string_view(data.constData(), size_t(data.size())), elements)) {
        return std::nullopt;
    }
    for (std::string_view element : elements) {
        if (element.empty()) return std::nullopt;
    }
    return elements;
}

QByteArray joined(const QList<QByteArray>& elements) {
    qsizetype size = 2 + std::max<qsizetype>(0, elements.size() - 1);
    for (const QByteArray& element : elements) size += element.size();
    QByteArray out;
    out.reserve(size);
    out.append('[');
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (i > 0) out.append(',');
        out.append(elements[i]);
    }
    out.append(']');
    return out;
}

// A list's value as the store keeps it in memory: its first `kept` elements.
Value headOf(const Value& value, qsizetype kept) {
    if (value.kind != Kind::Data) return value;
    const QByteArray data = value.value.toByteArray();
    const auto elements = elementsOf(data);
    if (!elements || elements->size() <= kept) return value;
    QList<QByteArray> head;
    head.reserve(kept);
    for (qsizetype i = 0; i < kept; ++i) {
        head.append(QByteArray((*elements)[i].data(), qsizetype((*elements)[i].size())));
    }
    return Value{Kind::Data, joined(head)};
}

// The first `kept` elements of a list kept row by row.
int readListHead(sqlite3* db, const QString& key, qsizetype kept, QByteArray& out) {
    Query select(db, "SELECT value FROM list_elements WHERE key = ?1 ORDER BY position LIMIT ?2",
                 key);
    if (select.rc == SQLITE_OK) sqlite3_bind_int64(select.statement, 2, kept);
    QList<QByteArray> elements;
    while (select.step() == SQLITE_ROW) {
        elements.append(
            QByteArray(static_cast<const char*>(sqlite3_column_blob(select.statement, 0)),
                       sqlite3_column_bytes(select.statement, 0)));
    }
    if (select.rc != SQLITE_DONE) return select.rc;
    out = joined(elements);
    return SQLITE_OK;
}

// Every row of the file. A list kept row by row is read from its rows, only
// its first elements; its whole copy under its key is not read. A list that
// an earlier version stored whole is read whole, and goes to `unsplit` so it
// can be written row by row.
int readRows(sqlite3* db, Rows& rows, const Lists& lists = {},
             QHash<QString, QByteArray>* unsplit = nullptr) {
    const bool listTable = !lists.isEmpty() && hasListTable(db);
    // Data kept as text is a list's whole copy; its value is not read here
    // (typeof() needs only the row's header).
    sqlite3_stmt* select = nullptr;
    int rc = sqlite3_prepare_v2(db,
                                "SELECT key, kind, CASE WHEN kind = 4 AND typeof(value) = 'text' "
                                "THEN NULL ELSE value END, kind = 4 AND typeof(value) = 'text' "
                                "FROM defaults",
                                -1, &select, nullptr);
    QSet<QString> fromRows;
    while (rc == SQLITE_OK && (rc = sqlite3_step(select)) == SQLITE_ROW) {
        const QString key = columnText(select, 0);
        rc = SQLITE_OK;
        const auto list = lists.constFind(key);
        if (sqlite3_column_int(select, 3) != 0) {
            if (list != lists.cend() && listTable) {
                fromRows.insert(key);
                continue;
            }
            // Data kept as text by a list that is no longer kept row by row.
            Query whole(db, "SELECT kind, value FROM defaults WHERE key = ?1", key);
            if (whole.step() == SQLITE_ROW) {
                if (auto value = readValue(whole.statement, 0)) rows.insert(key, std::move(*value));
            }
            continue;
        }
        auto value = readValue(select, 1);
        if (!value) continue;
        if (list != lists.cend() && value->kind == Kind::Data &&
            elementsOf(value->value.toByteArray())) {
            if (unsplit) unsplit->insert(key, value->value.toByteArray());
            rows.insert(key, headOf(*value, *list));
        } else {
            rows.insert(key, std::move(*value));
        }
    }
    sqlite3_finalize(select);
    if (rc != SQLITE_DONE) return rc;

    // Rows without their whole copy are left over from a key that a Tolvi
    // which knows only the whole copy removed: they are not read.
    for (const QString& key : std::as_const(fromRows)) {
        QByteArray head;
        if (const int failed = readListHead(db, key, lists.value(key), head); failed != SQLITE_OK) {
            return failed;
        }
        rows.insert(key, Value{Kind::Data, head});
    }
    // Values written lately are newer than those of `defaults`: a writer of
    // that table removes the ones it overrides.
    Rows recent;
    if (const int failed = readRecentRows(db, recent); failed != SQLITE_OK) return failed;
    for (auto it = recent.cbegin(); it != recent.cend(); ++it) {
        if (unsplit) unsplit->remove(it.key());
        const auto list = lists.constFind(it.key());
        rows.insert(it.key(), list == lists.cend() ? *it : headOf(*it, *list));
    }
    return SQLITE_OK;
}

int readFile(sqlite3* db, const Lists& lists, Rows& rows) {
    int rc = checkIntegrity(db);
    if (rc == SQLITE_OK) rc = readRows(db, rows, lists);
    if (rc != SQLITE_OK) rows.clear();
    return rc;
}

// What a file that cannot be opened for writing (a read-only medium) holds,
// read faithfully: with its journal, which holds the newest values while the
// file has not been checkpointed. Without a journal index ("-shm") beside it
// and no right to make one, SQLite cannot read the journal in place, so the
// file and its journal are read from a private copy. Never `immutable` while
// a journal has content: that reads an old view.
int readSnapshot(const QString& path, const Lists& lists, Rows& rows) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const auto openReadOnly = [&](const QByteArray& options) {
        const QByteArray uri = QUrl::fromLocalFile(absolute).toEncoded() + options;
        sqlite3* db = nullptr;
        int rc =
            sqlite3_open_v2(uri.constData(), &db,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK) rc = readFile(db, lists, rows);
        closeDatabase(db);
        return rc;
    };
    int rc = openReadOnly("?mode=ro");
    if (rc == SQLITE_OK || isDamage(rc)) return rc;

    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) runtime = QDir::tempPath();
    QTemporaryDir aside(runtime + QStringLiteral("/tolvi-store-XXXXXX"));
    if (aside.isValid()) {
        const QString copy = aside.filePath(QStringLiteral("defaults.sqlite3"));
        bool copied = QFile::copy(absolute, copy);
        const QString wal = absolute + QStringLiteral("-wal");
        if (copied && QFileInfo::exists(wal))
            copied = QFile::copy(wal, copy + QStringLiteral("-wal"));
        if (copied) {
            sqlite3* db = nullptr;
            rc = sqlite3_open_v2(QFile::encodeName(copy).constData(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
            if (rc == SQLITE_OK) rc = readFile(db, lists, rows);
            closeDatabase(db);
            if (rc == SQLITE_OK || isDamage(rc)) return rc;
        }
    }
    if (QFileInfo(absolute + QStringLiteral("-wal")).size() > 0) return SQLITE_CANTOPEN;
    // No journal: the file alone holds every value.
    return openReadOnly("?mode=ro&immutable=1");
}

// Every element of a list kept row by row that still reads, in order; the
// positions are listed from both ends and the gap between is tried one by
// one, so one bad page costs only the elements on it. Only the first `kept`
// elements have rows: no more positions than that are listed or tried, so a
// damaged position (a row that reads as a huge one) costs nothing.
std::optional<QByteArray> salvageList(sqlite3* db, const QString& key, qsizetype kept) {
    QList<qint64> positions;
    qint64 lastFromStart = -1;
    std::optional<qint64> lastFromEnd;
    {
        Query list(db,
                   "SELECT position FROM list_elements WHERE key = ?1 ORDER BY position ASC "
                   "LIMIT ?2",
                   key);
        if (list.rc == SQLITE_OK) sqlite3_bind_int64(list.statement, 2, kept);
        while (list.step() == SQLITE_ROW) {
            positions.append(lastFromStart = sqlite3_column_int64(list.statement, 0));
        }
    }
    {
        Query list(db,
                   "SELECT position FROM list_elements WHERE key = ?1 AND position < ?2 "
                   "ORDER BY position DESC LIMIT ?2",
                   key);
        if (list.rc == SQLITE_OK) sqlite3_bind_int64(list.statement, 2, kept);
        while (list.step() == SQLITE_ROW) {
            positions.append(*(lastFromEnd = sqlite3_column_int64(list.statement, 0)));
        }
    }
    const qint64 probeEnd = std::min<qint64>(lastFromEnd ? *lastFromEnd : kept, kept);
    for (qint64 at = std::max<qint64>(lastFromStart + 1, 0); at < probeEnd; ++at) {
        positions.append(at);
    }
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    positions.erase(std::remove_if(positions.begin(), positions.end(),
                                   [kept](qint64 at) { return at < 0 || at >= kept; }),
                    positions.end());

    QList<QByteArray> elements;
    Query one(db, "SELECT value FROM list_elements WHERE key = ?1 AND position = ?2", key);
    if (one.rc != SQLITE_OK) return std::nullopt;
    for (const qint64 at : std::as_const(positions)) {
        sqlite3_reset(one.statement);
        sqlite3_bind_int64(one.statement, 2, at);
        if (sqlite3_step(one.statement) == SQLITE_ROW) {
            elements.append(
                QByteArray(static_cast<const char*>(sqlite3_column_blob(one.statement, 0)),
                           sqlite3_column_bytes(one.statement, 0)));
        }
    }
    if (elements.isEmpty()) return std::nullopt;
    return joined(elements);
}

// Every row of a damaged file that still reads. The keys are listed from
// both ends of the table, so one bad page costs only the rows it holds; then
// each row is read on its own, so a row whose value lies on a bad page costs
// only itself. A list kept row by row has two copies, its whole value and its
// rows: the whole one when it still reads, else every row that does.
Rows scanPages(const QString& path, const Lists& lists);

Rows salvageRows(const QString& path, const Lists& lists);

// Every row that still reads: through SQLite where the file's first page,
// which maps its tables, still reads; page by page where it does not.
Rows salvage(const QString& path, const Lists& lists) {
    Rows rows = salvageRows(path, lists);
    if (rows.isEmpty() && !isMemoryPath(path)) rows = scanPages(path, lists);
    return rows;
}

Rows salvageRows(const QString& path, const Lists& lists) {
    Rows rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(fileName(path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        closeDatabase(db);
        return rows;
    }
    sqlite3_busy_timeout(db, 500);
    // Values written lately override those of `defaults`.
    for (const char* name : {"defaults", "recent_defaults"}) {
        const QByteArray table(name);
        QSet<QString> keys;
        for (const char* order : {"ASC", "DESC"}) {
            sqlite3_stmt* list = nullptr;
            const QByteArray sql = "SELECT key FROM " + table + " ORDER BY key " + order;
            if (sqlite3_prepare_v2(db, sql.constData(), -1, &list, nullptr) == SQLITE_OK) {
                while (sqlite3_step(list) == SQLITE_ROW) keys.insert(columnText(list, 0));
            }
            sqlite3_finalize(list);
        }
        sqlite3_stmt* one = nullptr;
        const QByteArray sql = "SELECT kind, value FROM " + table + " WHERE key = ?1";
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &one, nullptr) == SQLITE_OK) {
            for (const QString& key : std::as_const(keys)) {
                const QByteArray k = key.toUtf8();
                sqlite3_bind_text(one, 1, k.constData(), int(k.size()), SQLITE_STATIC);
                if (sqlite3_step(one) == SQLITE_ROW) {
                    if (auto value = readValue(one, 0)) rows.insert(key, std::move(*value));
                }
                sqlite3_reset(one);
            }
        }
        sqlite3_finalize(one);
    }
    if (hasListTable(db)) {
        for (auto it = lists.cbegin(); it != lists.cend(); ++it) {
            if (rows.contains(it.key())) continue;
            if (auto list = salvageList(db, it.key(), it.value())) {
                rows.insert(it.key(), Value{Kind::Data, std::move(*list)});
            }
        }
    }
    closeDatabase(db);
    return rows;
}

// ---- reading a file whose first page is gone ----

// One column of a record as SQLite stores it.
struct Column {
    enum class Type { null, integer, real, text, blob } type = Type::null;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes;
};

// A variable-length integer; the bytes it took, or 0 past `end`.
int readVarint(const uchar* p, const uchar* end, quint64& out) {
    out = 0;
    for (int i = 0; i < 9; ++i) {
        if (p + i >= end) return 0;
        if (i == 8) {
            out = (out << 8) | p[i];
            return 9;
        }
        out = (out << 7) | (p[i] & 0x7f);
        if (!(p[i] & 0x80)) return i + 1;
    }
    return 0;
}

std::optional<QList<Column>> readRecord(const QByteArray& payload) {
    const auto* begin = reinterpret_cast<const uchar*>(payload.constData());
    const uchar* end = begin + payload.size();
    quint64 headerSize = 0;
    int used = readVarint(begin, end, headerSize);
    if (used == 0 || headerSize > quint64(payload.size()) || headerSize < quint64(used))
        return std::nullopt;
    const uchar* type = begin + used;
    const uchar* headerEnd = begin + headerSize;
    const uchar* body = headerEnd;
    QList<Column> columns;
    while (type < headerEnd) {
        quint64 serial = 0;
        used = readVarint(type, headerEnd, serial);
        if (used == 0) return std::nullopt;
        type += used;
        Column column;
        qint64 size = 0;
        static constexpr int kIntegerSizes[] = {0, 1, 2, 3, 4, 6, 8};
        if (serial == 0) {
            size = 0;
        } else if (serial <= 6) {
            column.type = Column::Type::integer;
            size = kIntegerSizes[serial];
        } else if (serial == 7) {
            column.type = Column::Type::real;
            size = 8;
        } else if (serial == 8 || serial == 9) {
            column.type = Column::Type::integer;
            column.integer = qint64(serial - 8);
        } else if (serial >= 12) {
            column.type = serial % 2 == 0 ? Column::Type::blob : Column::Type::text;
            size = qint64((serial - 12) / 2);
        } else {
            return std::nullopt;
        }
        if (size > end - body) return std::nullopt;
        if (column.type == Column::Type::integer && size > 0) {
            qint64 v = (body[0] & 0x80) ? -1 : 0;
            for (qint64 i = 0; i < size; ++i) v = qint64(quint64(v) << 8 | body[i]);
            column.integer = v;
        } else if (column.type == Column::Type::real) {
            quint64 bits = 0;
            for (int i = 0; i < 8; ++i) bits = bits << 8 | body[i];
            std::memcpy(&column.real, &bits, sizeof bits);
        } else if (column.type == Column::Type::text || column.type == Column::Type::blob) {
            column.bytes = QByteArray(reinterpret_cast<const char*>(body), size);
        }
        body += size;
        columns.append(std::move(column));
    }
    return columns;
}

// Every row of the store's two tables found on the pages of a file (and its
// journal) without the first page, which holds the tables' map: each page of
// an index b-tree (the tables have no row ids) is read on its own, records
// that spill over are followed through their overflow pages. A list's
// elements are told from a value by their key and the kind of their value.
Rows scanPages(const QString& path, const Lists& lists) {
    constexpr qint64 kLargestFile = 512LL * 1024 * 1024;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestFile) return {};
    const QByteArray data = file.readAll();
    QHash<quint32, QByteArray> walPages;
    int pageSize = 0;
    if (data.startsWith(QByteArrayView("SQLite format 3\0", 16)) && data.size() >= 100) {
        pageSize = (quint8(data[16]) << 8) | quint8(data[17]);
        if (pageSize == 1) pageSize = 65536;
    }
    QFile wal(path + QStringLiteral("-wal"));
    if (wal.open(QIODevice::ReadOnly) && wal.size() >= 32 && wal.size() <= kLargestFile) {
        const QByteArray journal = wal.readAll();
        const auto word = [&](qsizetype at) { return qFromBigEndian<quint32>(journal.constData() + at); };
        const int walPageSize = int(word(8));
        if ((word(0) & 0xfffffffeu) == 0x377f0682u && walPageSize >= 512 && walPageSize <= 65536) {
            pageSize = walPageSize;
            // Only frames up to the last commit count.
            QHash<quint32, QByteArray> uncommitted;
            for (qsizetype at = 32; at + 24 + pageSize <= journal.size(); at += 24 + pageSize) {
                uncommitted.insert(word(at), journal.mid(at + 24, pageSize));
                if (word(at + 4) != 0) {
                    for (auto it = uncommitted.cbegin(); it != uncommitted.cend(); ++it)
                        walPages.insert(it.key(), it.value());
                    uncommitted.clear();
                }
            }
        }
    }
    const auto scanWith = [&](int size) {
        Rows rows;
        Rows recent;
        QMap<QString, QMap<qint64, QByteArray>> elements;
        const quint32 fileCount = quint32(data.size() / size);
        quint32 count = fileCount;
        for (auto it = walPages.cbegin(); it != walPages.cend(); ++it) count = std::max(count, it.key());
        const auto page = [&](quint32 n) -> QByteArray {
            if (n == 0 || n > count) return {};
            if (const auto it = walPages.constFind(n); it != walPages.cend()) return *it;
            if (n > fileCount) return {};
            return data.mid(qsizetype(n - 1) * size, size);
        };
        const qint64 usable = size;
        const qint64 maxLocal = (usable - 12) * 64 / 255 - 23;
        const qint64 minLocal = (usable - 12) * 32 / 255 - 23;
        for (quint32 n = 2; n <= count; ++n) {
            const QByteArray bytes = page(n);
            if (bytes.size() != size) continue;
            const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
            const uchar kind = p[0];
            if (kind != 0x0A && kind != 0x02) continue;
            const int header = kind == 0x02 ? 12 : 8;
            const int cells = (p[3] << 8) | p[4];
            if (header + 2 * cells > size) continue;
            for (int c = 0; c < cells; ++c) {
                const int offset = (p[header + 2 * c] << 8) | p[header + 2 * c + 1];
                if (offset < header || offset >= size) continue;
                const uchar* cell = p + offset + (kind == 0x02 ? 4 : 0);
                const uchar* end = p + size;
                quint64 total = 0;
                const int used = readVarint(cell, end, total);
                if (used == 0 || total > quint64(kLargestFile)) continue;
                const qint64 whole = qint64(total);
                qint64 local = whole;
                if (whole > maxLocal) {
                    const qint64 k = minLocal + (whole - minLocal) % (usable - 4);
                    local = k <= maxLocal ? k : minLocal;
                }
                const uchar* start = cell + used;
                if (local > end - start) continue;
                QByteArray payload(reinterpret_cast<const char*>(start), local);
                if (whole > local) {
                    if (end - start - local < 4) continue;
                    quint32 next = qFromBigEndian<quint32>(start + local);
                    for (quint32 hops = 0; next != 0 && payload.size() < whole && hops < count;
                         ++hops) {
                        const QByteArray overflow = page(next);
                        if (overflow.size() != size) break;
                        next = qFromBigEndian<quint32>(overflow.constData());
                        payload += overflow.mid(4, std::min<qint64>(size - 4, whole - payload.size()));
                    }
                    if (payload.size() != whole) continue;
                }
                const auto record = readRecord(payload);
                // Three columns: a value of `defaults` or a list's element;
                // four: a value written lately, which overrides the first.
                if (!record || (record->size() != 3 && record->size() != 4) ||
                    (*record)[0].type != Column::Type::text ||
                    (*record)[1].type != Column::Type::integer) {
                    continue;
                }
                const QString key = QString::fromUtf8((*record)[0].bytes);
                const qint64 second = (*record)[1].integer;
                const Column& third = (*record)[2];
                const bool isRecent = record->size() == 4;
                if (!isRecent && lists.contains(key) && third.type == Column::Type::blob) {
                    if (second >= 0 && second < lists.value(key))
                        elements[key].insert(second, third.bytes);
                    continue;
                }
                std::optional<Value> value;
                switch (Kind(second)) {
                    case Kind::Boolean:
                        value = Value{Kind::Boolean, third.integer != 0};
                        break;
                    case Kind::Integer:
                        value = Value{Kind::Integer, third.integer};
                        break;
                    case Kind::Real:
                        value = Value{Kind::Real, third.type == Column::Type::real
                                                      ? third.real
                                                      : double(third.integer)};
                        break;
                    case Kind::Text:
                        value = Value{Kind::Text, QString::fromUtf8(third.bytes)};
                        break;
                    case Kind::Data:
                        value = Value{Kind::Data, third.bytes};
                        break;
                    default:
                        break;
                }
                if (value) (isRecent ? recent : rows).insert(key, std::move(*value));
            }
        }
        // A list's rows where its whole copy did not read, or holds fewer.
        for (auto it = elements.cbegin(); it != elements.cend(); ++it) {
            const Value fromRows{Kind::Data, joined(it->values())};
            const auto whole = rows.constFind(it.key());
            if (whole == rows.cend() || !elementsOf(whole->value.toByteArray()) ||
                elementsOf(whole->value.toByteArray())->size() < it->size()) {
                rows.insert(it.key(), fromRows);
            }
        }
        for (auto it = recent.cbegin(); it != recent.cend(); ++it) rows.insert(it.key(), *it);
        return rows;
    };
    if (pageSize >= 512) return scanWith(pageSize);
    // The size of a page was on the first page: the one that reads most.
    Rows best;
    for (const int size : {4096, 1024, 2048, 8192, 16384, 32768, 65536, 512}) {
        Rows rows = scanWith(size);
        if (rows.size() > best.size()) best = std::move(rows);
    }
    return best;
}

QString repairMarkPath(const QString& path) {
    return path + QStringLiteral(".repairing");
}

qsizetype elementCount(const Value& value) {
    if (value.kind != Kind::Data) return 0;
    const auto elements = elementsOf(value.value.toByteArray());
    return elements ? elements->size() : 0;
}

// Rows of a file set aside by a repair cut short that `rows` lacks, or holds
// fewer elements of.
void takeFromSetAside(Rows& rows, const Rows& aside) {
    for (auto it = aside.cbegin(); it != aside.cend(); ++it) {
        const auto mine = rows.constFind(it.key());
        if (mine == rows.cend() || elementCount(*it) > elementCount(*mine))
            rows.insert(it.key(), *it);
    }
}

void releaseFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace

// ---- the writer thread ----

// Commits the store's writes on a thread of its own, in the order they were
// made: each turn takes every write waiting and commits them in one
// transaction. A newer write of a key still waiting takes the older one's
// place, so the queue never holds two values of one key. A turn that fails is
// kept whole and tried again after a pause, with the writes made meanwhile
// merged in.
class DefaultsStore::Writer {
public:
    struct Job {
        QString key;
        std::optional<Value> value;  // none: remove the key
        Encoder encode;              // set: the value's data is what it gives
        std::optional<QByteArray> encoded;
    };

    Writer(QString path, sqlite3* db, bool loaded, const Options& options, DefaultsStore* owner)
        : path_(std::move(path)), options_(options), owner_(owner), db_(db), loaded_(loaded) {
        if (db_) prepare();
        thread_ = std::thread([this] { run(); });
    }

    ~Writer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            stopBy_ = SteadyClock::now() + options_.closeWait;
            // The store is going: nobody is left to merge a late read, so
            // this run's values are written over the file's.
            if (awaitingMerge_) {
                awaitingMerge_ = false;
                loaded_ = true;
                lateRows_.reset();
            }
        }
        wake_.notify_all();
        thread_.join();
    }

    void add(Job job) {
        {
            std::lock_guard lock(mutex_);
            ++made_;
            replaceOrAppend(queue_, std::move(job));
        }
        wake_.notify_all();
    }

    bool hasUnwritten() const {
        std::lock_guard lock(mutex_);
        return committed_ != made_;
    }

    // On the owner's thread: blocks until every write made so far has
    // committed. A late read waiting for the owner is merged here, as the
    // owner's event loop does not run while it waits.
    bool waitUntilWritten(SteadyClock::time_point deadline) {
        std::unique_lock lock(mutex_);
        const std::uint64_t target = made_;
        while (committed_ < target) {
            if (lateRows_) {
                lock.unlock();
                owner_->applyLateLoad();
                lock.lock();
                continue;
            }
            const auto now = SteadyClock::now();
            if (now >= deadline) return false;
            written_.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(20)));
        }
        return true;
    }

    // On the owner's thread: once every write made so far has committed, the
    // writer closes the file; closing the last connection moves the journal
    // into the file. A later write opens it again.
    bool closeFile(SteadyClock::time_point deadline) {
        std::unique_lock lock(mutex_);
        const std::uint64_t target = ++closesAsked_;
        wake_.notify_all();
        while (closesDone_ < target) {
            const auto now = SteadyClock::now();
            if (now >= deadline) return false;
            written_.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(20)));
        }
        return true;
    }

    std::optional<Rows> takeLateRows() {
        std::lock_guard lock(mutex_);
        return std::exchange(lateRows_, std::nullopt);
    }

    // The owner has merged a late read: the writes may go on.
    void resume() {
        {
            std::lock_guard lock(mutex_);
            awaitingMerge_ = false;
            loaded_ = true;
        }
        wake_.notify_all();
    }

private:
    // Returned by `ready` while the owner merges a late read.
    static constexpr int kAwaitingMerge = -1;

    static void replaceOrAppend(QList<Job>& jobs, Job job) {
        for (Job& waiting : jobs) {
            if (waiting.key == job.key) {
                waiting = std::move(job);
                return;
            }
        }
        jobs.append(std::move(job));
    }

    void prepare() {
        sqlite3_prepare_v2(
            db_,
            "INSERT INTO defaults(key, kind, value) VALUES(?1, ?2, ?3) "
            "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
            -1, &upsert_, nullptr);
        sqlite3_prepare_v2(
            db_,
            "INSERT INTO recent_defaults(key, kind, value, written) "
            "VALUES(?1, ?2, ?3, ?4) ON CONFLICT(key) DO UPDATE SET "
            "kind = excluded.kind, value = excluded.value, written = excluded.written",
            -1, &upsertRecent_, nullptr);
        sqlite3_prepare_v2(db_, "DELETE FROM recent_defaults WHERE key = ?1", -1, &deleteRecent_,
                           nullptr);
        // Values a run that ended without closing the file left unsettled.
        sqlite3_stmt* any = nullptr;
        if (sqlite3_prepare_v2(db_, "SELECT 1 FROM recent_defaults LIMIT 1", -1, &any, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(any) == SQLITE_ROW) {
            unsettledSince(SteadyClock::now());
        }
        sqlite3_finalize(any);
        sqlite3_prepare_v2(db_, "DELETE FROM defaults WHERE key = ?1", -1, &delete_, nullptr);
        sqlite3_prepare_v2(db_, "DELETE FROM list_elements WHERE key = ?1", -1, &clearList_,
                           nullptr);
        sqlite3_prepare_v2(db_,
                           "INSERT INTO list_elements(key, position, value) VALUES(?1, ?2, ?3)", -1,
                           &addElement_, nullptr);
    }

    void closeDb() {
        for (sqlite3_stmt** statement :
             {&upsert_, &delete_, &clearList_, &addElement_, &upsertRecent_, &deleteRecent_}) {
            sqlite3_finalize(*statement);
            *statement = nullptr;
        }
        closeDatabase(db_);
    }

    static int stepOnce(sqlite3_stmt* statement) {
        int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return rc;
    }

    // A list's rows: its old ones go, and a data value that is a whole array
    // gets one row for each of its first elements, as many as are read (the
    // whole value holds the rest). Returns whether it did, so the whole value
    // is marked as the list's copy.
    int writeList(const QByteArray& key, qsizetype kept, const Job& job, bool& split) {
        split = false;
        sqlite3_bind_text(clearList_, 1, key.constData(), int(key.size()), SQLITE_STATIC);
        int rc = stepOnce(clearList_);
        if (rc != SQLITE_OK || !job.value || job.value->kind != Kind::Data) return rc;
        const QByteArray data = job.encoded ? *job.encoded : job.value->value.toByteArray();
        const auto elements = elementsOf(data);
        if (!elements) return rc;
        for (qsizetype i = 0; rc == SQLITE_OK && i < std::min(kept, elements->size()); ++i) {
            const std::string_view element = (*elements)[i];
            sqlite3_bind_text(addElement_, 1, key.constData(), int(key.size()), SQLITE_STATIC);
            sqlite3_bind_int64(addElement_, 2, i);
            sqlite3_bind_blob(addElement_, 3, element.data(), int(element.size()), SQLITE_STATIC);
            rc = stepOnce(addElement_);
        }
        split = rc == SQLITE_OK;
        return rc;
    }

    // On the writer thread: a connection that can take writes. A file that
    // could not be read at open is read now and handed to the owner first.
    int ready() {
        if (db_ && !reopen_) return SQLITE_OK;
        closeDb();
        reopen_ = false;
        makePrivate(path_);
        int rc = openFile(path_, &db_, &lastError_);
        if (rc != SQLITE_OK) {
            reopen_ = true;
            return rc;
        }
        prepare();
        bool loaded = false;
        {
            std::lock_guard lock(mutex_);
            loaded = loaded_;
        }
        if (loaded) return SQLITE_OK;
        Rows rows;
        rc = readRows(db_, rows, options_.lists);
        if (rc != SQLITE_OK) {
            reopen_ = true;
            return rc;
        }
        {
            std::lock_guard lock(mutex_);
            lateRows_ = std::move(rows);
            awaitingMerge_ = true;
        }
        QMetaObject::invokeMethod(
            owner_, [owner = owner_] { owner->applyLateLoad(); }, Qt::QueuedConnection);
        return kAwaitingMerge;
    }

    // The values written lately go into `defaults`, in the transaction open
    // now; the table's triggers take them out of `recent_defaults`.
    int settle() {
        struct Recent {
            QByteArray key;
            int kind;
            sqlite3_value* value;
        };
        QList<Recent> recent;
        sqlite3_stmt* select = nullptr;
        int rc = sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM recent_defaults", -1,
                                    &select, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(select)) == SQLITE_ROW) {
            rc = SQLITE_OK;
            recent.append({QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)),
                                      sqlite3_column_bytes(select, 0)),
                           sqlite3_column_int(select, 1),
                           sqlite3_value_dup(sqlite3_column_value(select, 2))});
        }
        sqlite3_finalize(select);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
        for (const Recent& row : std::as_const(recent)) {
            if (rc == SQLITE_OK && !row.value) rc = SQLITE_NOMEM;
            if (rc == SQLITE_OK) {
                sqlite3_bind_text(upsert_, 1, row.key.constData(), int(row.key.size()),
                                  SQLITE_STATIC);
                sqlite3_bind_int(upsert_, 2, row.kind);
                // As it is stored, its type too.
                sqlite3_bind_value(upsert_, 3, row.value);
                rc = stepOnce(upsert_);
            }
            sqlite3_value_free(row.value);
        }
        // A row the triggers did not take (a file whose triggers were lost)
        // must not override what it was settled as.
        if (rc == SQLITE_OK) rc = exec(db_, "DELETE FROM recent_defaults");
        return rc;
    }

    // Values that are not in `defaults` yet, the first of them written at `at`.
    void unsettledSince(SteadyClock::time_point at) {
        if (unsettled_) return;
        unsettled_ = true;
        settleAt_ = at + options_.settleAfter;
    }

    // On the writer thread: one transaction for the whole batch; with
    // `settling`, the values written lately go into `defaults` in it too, as
    // they do with the write of a list.
    int commit(QList<Job>& batch, qsizetype& bytes, bool settling = false) {
        bytes = 0;
        for (Job& job : batch) {
            if (job.encode && !job.encoded) job.encoded = job.encode();
            if (job.encoded) bytes += job.encoded->size();
        }
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        bool wroteRecent = false;
        int rc = exec(db_, "BEGIN IMMEDIATE");
        for (qsizetype i = 0; rc == SQLITE_OK && i < batch.size(); ++i) {
            const Job& job = batch[i];
            const QByteArray key = job.key.toUtf8();
            // A list keeps its whole value too: what a version that reads
            // only that finds, and a second copy when a page of either fails.
            bool split = false;
            const auto list = options_.lists.constFind(job.key);
            const bool isList = list != options_.lists.cend();
            if (isList) rc = writeList(key, *list, job, split);
            if (rc != SQLITE_OK) break;
            // A list is written rarely and goes to `defaults` at once, taking
            // the values written lately along; any other value is written
            // to `recent_defaults`. A removal leaves neither table holding
            // the key.
            const bool recent = job.value && !isList;
            settling = settling || isList;
            wroteRecent = wroteRecent || recent;
            sqlite3_stmt* statement = recent ? upsertRecent_ : job.value ? upsert_ : delete_;
            QByteArray keep;
            sqlite3_bind_text(statement, 1, key.constData(), int(key.size()), SQLITE_STATIC);
            if (job.value) {
                sqlite3_bind_int(statement, 2, int(job.value->kind));
                bindValue(statement, 3, *job.value, job.encoded ? &*job.encoded : nullptr, keep,
                          split);
                if (job.value->kind == Kind::Data && !job.encoded) bytes += keep.size();
                if (recent) sqlite3_bind_int64(statement, 4, now);
            }
            rc = stepOnce(statement);
            if (rc == SQLITE_OK && !job.value) {
                sqlite3_bind_text(deleteRecent_, 1, key.constData(), int(key.size()),
                                  SQLITE_STATIC);
                rc = stepOnce(deleteRecent_);
            }
        }
        if (rc == SQLITE_OK && settling) rc = settle();
        if (rc == SQLITE_OK) rc = exec(db_, "COMMIT");
        if (rc == SQLITE_OK) {
            if (settling) {
                unsettled_ = false;
            } else if (wroteRecent) {
                unsettledSince(SteadyClock::now());
            }
        }
        if (rc != SQLITE_OK) {
            lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
            exec(db_, "ROLLBACK");
            // A lock or a full disk passes by itself; anything else (a
            // read-only file, a file moved away) needs the file opened anew.
            const int primary = rc & 0xff;
            if (!isBusy(rc) && primary != SQLITE_FULL) reopen_ = true;
        }
        return rc;
    }

    void run() {
        std::unique_lock lock(mutex_);
        QList<Job> batch;
        std::uint64_t batchMade = 0;
        auto pause = options_.firstRetry;
        bool failing = false;
        for (;;) {
            const auto settleDue = [&] { return unsettled_ && SteadyClock::now() >= settleAt_; };
            // A file not read yet is tried again even with nothing to write.
            const auto wanted = [&] {
                return stopping_ ||
                       (!awaitingMerge_ && (!queue_.isEmpty() || !batch.isEmpty() || !loaded_ ||
                                            closesDone_ != closesAsked_ || settleDue()));
            };
            // Values written lately wake the thread once, to be settled; a
            // store with nothing to settle sleeps until it is written to.
            if (unsettled_) {
                wake_.wait_until(lock, settleAt_, wanted);
                if (!wanted()) continue;
            } else {
                wake_.wait(lock, wanted);
            }
            const bool settling = settleDue();
            const bool work = !queue_.isEmpty() || !batch.isEmpty() || settling;
            if (stopping_ && (!work || SteadyClock::now() >= stopBy_)) break;
            if (awaitingMerge_) continue;
            if (!work && closesDone_ != closesAsked_) {
                const std::uint64_t asked = closesAsked_;
                lock.unlock();
                // The file closed at quit holds every value where each
                // version reads it.
                settleNow();
                closeDb();
                lock.lock();
                closesDone_ = asked;
                written_.notify_all();
                continue;
            }
            for (Job& job : queue_) replaceOrAppend(batch, std::move(job));
            queue_.clear();
            batchMade = made_;
            lock.unlock();
            qsizetype bytes = 0;
            int rc = ready();
            if (rc == SQLITE_OK) rc = commit(batch, bytes, settling);
            if (rc == SQLITE_OK) {
                batch.clear();
                if (bytes >= kLargeBatchBytes) releaseFreedMemory();
            }
            lock.lock();
            if (rc == kAwaitingMerge) continue;
            if (rc == SQLITE_OK) {
                committed_ = batchMade;
                if (failing) qCInfo(lcDefaults) << "The defaults store takes writes again";
                failing = false;
                pause = options_.firstRetry;
                written_.notify_all();
                continue;
            }
            if (!failing && work) {
                qCWarning(
                    lcDefaults,
                    "Cannot write the defaults store %s (%s); the values are "
                    "kept and written as soon as it can be",
                    qUtf8Printable(path_),
                    qUtf8Printable(lastError_.isEmpty() ? QString::fromUtf8(sqlite3_errstr(rc))
                                                        : lastError_));
                failing = true;
            }
            lastError_.clear();
            // Woken early only to stop; the pause is kept, also then.
            auto until = SteadyClock::now() + pause;
            if (stopping_) until = std::min(until, stopBy_);
            wake_.wait_until(lock, until, [&] { return SteadyClock::now() >= until; });
            pause = std::min(pause * 2, options_.longestRetry);
        }
        if (!batch.isEmpty() || !queue_.isEmpty()) {
            qCWarning(lcDefaults) << "The defaults store" << path_ << "was closed with"
                                  << batch.size() + queue_.size() << "values not written";
        }
        const bool merged = loaded_ && !awaitingMerge_;
        lock.unlock();
        if (merged) settleNow();
        closeDb();
    }

    // Settles the values written lately, when the connection is open; what
    // cannot be settled now stays where this version reads it.
    void settleNow() {
        if (!unsettled_ || !db_ || reopen_) return;
        QList<Job> none;
        qsizetype bytes = 0;
        if (const int rc = commit(none, bytes, true); rc != SQLITE_OK) {
            qCInfo(lcDefaults, "The values written lately to %s stay beside the others (%s)",
                   qUtf8Printable(path_), sqlite3_errstr(rc));
        }
    }

    const QString path_;
    const Options options_;
    DefaultsStore* const owner_;

    // The writer thread's own.
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* clearList_ = nullptr;
    sqlite3_stmt* addElement_ = nullptr;
    sqlite3_stmt* upsertRecent_ = nullptr;
    sqlite3_stmt* deleteRecent_ = nullptr;
    bool reopen_ = false;
    // Values are in `recent_defaults` and not in `defaults`; they are
    // settled there at `settleAt_`.
    bool unsettled_ = false;
    SteadyClock::time_point settleAt_;
    QString lastError_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_;
    QList<Job> queue_;
    std::uint64_t made_ = 0;
    std::uint64_t committed_ = 0;
    std::uint64_t closesAsked_ = 0;
    std::uint64_t closesDone_ = 0;
    bool loaded_;
    bool awaitingMerge_ = false;
    std::optional<Rows> lateRows_;
    bool stopping_ = false;
    SteadyClock::time_point stopBy_;
    std::thread thread_;
};

// ---- the store ----

DefaultsStore::Options::Options() : lists{{keys::records.key(), keys::recordsKept}} {}

DefaultsStore::DefaultsStore(const QString& path, QObject* parent)
    : DefaultsStore(path, Options(), parent) {}

DefaultsStore::DefaultsStore(const QString& path, const Options& options, QObject* parent)
    : QObject(parent), path_(path), options_(options) {
    open();
    // The application's store lives to the end of the process: what it still
    // has to write goes out before the event loop ends.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this,
                [this] { closeFile(options_.closeWait); });
    }
}

DefaultsStore::~DefaultsStore() {
    writer_.reset();
}

QString DefaultsStore::standardPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tolvi/defaults.sqlite3");
}

void DefaultsStore::open() {
    if (!isMemoryPath(path_)) {
        // A folder made here, and the user's own store folder, are private;
        // a folder given by someone else is left as it is.
        const QString folder = QFileInfo(path_).absolutePath();
        const bool made = !QFileInfo::exists(folder) && QDir().mkpath(folder);
        if (made || folder == QFileInfo(standardPath()).absolutePath()) {
            ::chmod(QFile::encodeName(folder).constData(), 0700);
        }
        makePrivate(path_);
    }
    // A repair cut short leaves a mark naming the file it set aside.
    Rows pending;
    const bool hadRepairMark = !isMemoryPath(path_) && QFileInfo::exists(repairMarkPath(path_));
    if (hadRepairMark) {
        QFile mark(repairMarkPath(path_));
        if (mark.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : mark.readAll().split('\n')) {
                const QString name = QFile::decodeName(line.trimmed());
                const QString aside = QFileInfo(path_).absolutePath() + QLatin1Char('/') + name;
                if (name.isEmpty() || name.contains(QLatin1Char('/')) || !QFileInfo::exists(aside))
                    continue;
                takeFromSetAside(pending, salvage(aside, options_.lists));
            }
        }
    }
    sqlite3* db = nullptr;
    Rows rows;
    // Lists an earlier version stored whole, to be written row by row.
    QHash<QString, QByteArray> unsplit;
    int rc = SQLITE_OK;
    const auto deadline = SteadyClock::now() + options_.openWait;
    for (bool told = false;; QThread::msleep(50)) {
        rc = openFile(path_, &db);
        if (rc == SQLITE_OK) rc = readRows(db, rows, options_.lists, &unsplit);
        if (rc == SQLITE_OK) break;
        closeDatabase(db);
        rows.clear();
        unsplit.clear();
        // Another program holds the file: it is busy, not damaged.
        if (!isBusy(rc) || SteadyClock::now() >= deadline) break;
        if (!told) qCInfo(lcDefaults) << "The defaults store" << path_ << "is busy; waiting";
        told = true;
    }

    if (isBusy(rc)) {
        qCWarning(lcDefaults) << "The defaults store" << path_
                              << "stays busy; Tolvi starts on defaults and reads it once it frees";
        loaded_ = false;
    } else if (isDamage(rc)) {
        rows = salvage(path_, options_.lists);
        qCWarning(lcDefaults) << "The defaults store" << path_ << "is damaged;" << rows.size()
                              << "values could still be read";
        // What a repair cut short had set aside counts too.
        takeFromSetAside(rows, pending);
        pending.clear();
        repair(rows, db);
    } else if (rc != SQLITE_OK && QFileInfo::exists(path_)) {
        // Not writable now (a read-only file or medium): run on what it holds.
        qCWarning(lcDefaults,
                  "Cannot open the defaults store %s for writing (%s); its values are written once "
                  "it can be",
                  qUtf8Printable(path_), sqlite3_errstr(rc));
        Rows snapshot;
        if (readSnapshot(path_, options_.lists, snapshot) == SQLITE_OK) {
            rows = std::move(snapshot);
        } else {
            loaded_ = false;
        }
    }
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        values_.insert(it.key(), {held(it.key(), *it), {}});
    writer_ = std::make_unique<Writer>(path_, db, loaded_, options_, this);
    for (auto it = unsplit.cbegin(); it != unsplit.cend(); ++it) {
        writer_->add({it.key(), Value{Kind::Data, it.value()}, {}, {}});
    }
    // A repair was cut short after the damaged file had been set aside: what
    // the live file lacks, or holds less of, comes from the file set aside.
    if (!pending.isEmpty() && loaded_) {
        Rows taken;
        for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
            const auto live = values_.constFind(it.key());
            if (live == values_.cend() ||
                (options_.lists.contains(it.key()) &&
                 elementCount(*it) > elementCount(live->value))) {
                taken.insert(it.key(), *it);
            }
        }
        for (auto it = taken.cbegin(); it != taken.cend(); ++it) {
            values_.insert(it.key(), {held(it.key(), *it), {}});
            writer_->add({it.key(), *it, {}, {}});
        }
        qCWarning(lcDefaults) << "A repair of the defaults store" << path_
                              << "was cut short;" << taken.size()
                              << "values were taken back from the file set aside";
    }
    if (hadRepairMark && loaded_ &&
        writer_->waitUntilWritten(SteadyClock::now() + options_.closeWait)) {
        QFile::remove(repairMarkPath(path_));
    }
}

void DefaultsStore::repair(Rows& rows, sqlite3*& db) {
    const auto step = [this](RepairStep at) {
        if (options_.repairStep) options_.repairStep(at);
    };
    step(RepairStep::salvaged);
    // The recovered rows go into a file beside the damaged one, written
    // whole and closed, before anything touches the damaged file: a kill at
    // any moment leaves either the damaged file in place (and the repair is
    // made again) or the recovered one.
    const QString beside = path_ + QStringLiteral(".repair");
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(beside + QLatin1String(suffix));
    sqlite3* fresh = nullptr;
    makePrivate(beside);
    bool written = openFile(beside, &fresh) == SQLITE_OK;
    if (written) {
        Writer writer(beside, fresh, true, options_, this);
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) writer.add({it.key(), *it, {}, {}});
        written = writer.waitUntilWritten(SteadyClock::now() + options_.closeWait);
    } else {
        closeDatabase(fresh);
    }
    // The writer has closed the file: its journal is in it.
    if (!written) {
        qCWarning(lcDefaults) << "Cannot write the repaired defaults store beside" << path_
                              << "; Tolvi runs on what it read and repairs it at the next start";
        for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(beside + QLatin1String(suffix));
        loaded_ = true;
        return;
    }
    step(RepairStep::writtenBeside);

    // The damaged file keeps its name until the recovered one takes it; a
    // second name sets it aside, with its journal.
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path_ + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n) {
        target = path_ + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') +
                 QString::number(n);
    }
    const auto setAside = [](const QString& from, const QString& to) {
        if (!QFileInfo::exists(from)) return true;
        return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) ==
                   0 ||
               QFile::copy(from, to);
    };
    if (!setAside(path_, target) || !setAside(path_ + QStringLiteral("-wal"),
                                              target + QStringLiteral("-wal"))) {
        qCWarning(lcDefaults) << "Cannot move the damaged defaults store" << path_ << "aside";
        for (const char* suffix : {"", "-wal"}) QFile::remove(target + QLatin1String(suffix));
        for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(beside + QLatin1String(suffix));
        return;
    }
    step(RepairStep::setAside);
    // Until the recovered file is in place, the next start reads the file
    // set aside too: the damaged file loses its journal before that.
    {
        // Files set aside by earlier repairs cut short stay named: their
        // rows are in the recovered file only once it is in place.
        QByteArray names;
        QFile earlier(repairMarkPath(path_));
        if (earlier.open(QIODevice::ReadOnly)) names = earlier.readAll().trimmed() + '\n';
        earlier.close();
        QSaveFile mark(repairMarkPath(path_));
        if (mark.open(QIODevice::WriteOnly)) {
            mark.write(names.trimmed().isEmpty() ? QByteArray() : names);
            mark.write(QFile::encodeName(QFileInfo(target).fileName()));
            mark.commit();
        }
    }
    step(RepairStep::marked);
    // A journal left beside the recovered file would be played into it.
    QFile::remove(path_ + QStringLiteral("-wal"));
    QFile::remove(path_ + QStringLiteral("-shm"));
    step(RepairStep::journalRemoved);
    if (::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path_).constData()) !=
        0) {
        qCWarning(lcDefaults) << "Cannot put the repaired defaults store in place of" << path_;
        return;
    }
    step(RepairStep::replaced);
    movedAside_ = target;
    qCWarning(lcDefaults) << "The damaged defaults store was moved to" << movedAside_;
    makePrivate(path_);
    if (openFile(path_, &db) != SQLITE_OK) closeDatabase(db);
    QFile::remove(repairMarkPath(path_));
    step(RepairStep::done);
}

DefaultsStore::Value DefaultsStore::held(const QString& key, const Value& value) const {
    const auto list = options_.lists.constFind(key);
    return list == options_.lists.cend() ? value : headOf(value, *list);
}

void DefaultsStore::applyLateLoad() {
    std::optional<Rows> rows = writer_->takeLateRows();
    if (!rows) return;
    Overwritten overwritten;
    for (const QString& key : std::as_const(writtenUnloaded_)) {
        const auto it = rows->constFind(key);
        overwritten.insert(key, it == rows->cend() ? std::nullopt : std::optional<Value>(*it));
    }
    for (auto it = rows->cbegin(); it != rows->cend(); ++it) {
        if (writtenUnloaded_.contains(it.key())) continue;
        values_.insert(it.key(), {*it, {}});
        emit changed(it.key());
    }
    writtenUnloaded_.clear();
    loaded_ = true;
    qCInfo(lcDefaults) << "The defaults store" << path_ << "was read at last";
    emit loadedLate(overwritten);
    writer_->resume();
}

// ---- reads ----

std::optional<DefaultsStore::Kind> DefaultsStore::kind(const QString& key) const {
    const auto it = values_.constFind(key);
    if (it == values_.cend()) return std::nullopt;
    return it->value.kind;
}

std::optional<DefaultsStore::Value> DefaultsStore::value(const QString& key) const {
    const auto it = values_.constFind(key);
    if (it == values_.cend()) return std::nullopt;
    if (it->encode) return Value{Kind::Data, it->encode()};
    return it->value;
}

std::optional<bool> DefaultsStore::boolean(const QString& key) const {
    const auto it = values_.constFind(key);
    if (it == values_.cend()) return std::nullopt;
    const QVariant& v = it->value.value;
    switch (it->value.kind) {
        case Kind::Boolean:
            return v.toBool();
        case Kind::Integer:
            return v.toLongLong() != 0;
        case Kind::Real:
            return v.toDouble() != 0.0;
        case Kind::Text: {
            const QString text = v.toString().trimmed();
            if (text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ||
                text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
                return true;
            }
            const auto number = parseInteger(text);
            return number && *number != 0;
        }
        case Kind::Data:
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::int64_t> DefaultsStore::integer(const QString& key) const {
    const auto it = values_.constFind(key);
    if (it == values_.cend()) return std::nullopt;
    const QVariant& v = it->value.value;
    switch (it->value.kind) {
        case Kind::Boolean:
            return v.toBool() ? 1 : 0;
        case Kind::Integer:
            return v.toLongLong();
        case Kind::Real:
            return json::checkedInt64(std::trunc(v.toDouble()));
        case Kind::Text:
            return parseInteger(v.toString());
        case Kind::Data:
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<double> DefaultsStore::real(const QString& key) const {
    const auto it = values_.constFind(key);
    if (it == values_.cend()) return std::nullopt;
    const QVariant& v = it->value.value;
    switch (it->value.kind) {
        case Kind::Boolean:
            return v.toBool() ? 1.0 : 0.0;
        case Kind::Integer:
            return double(v.toLongLong());
        case Kind::Real:
            return v.toDouble();
        case Kind::Text:
            return parseReal(v.toString());
        case Kind::Data:
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> DefaultsStore::text(const QString& key) const {
    const auto it = values_.constFind(key);
    if (it == values_.cend()) return std::nullopt;
    const QVariant& v = it->value.value;
    switch (it->value.kind) {
        case Kind::Text:
            return v.toString();
        case Kind::Integer:
            return QString::number(v.toLongLong());
        case Kind::Real:
            return QString::number(v.toDouble(), 'g', 17);
        case Kind::Boolean:
            return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case Kind::Data:
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QByteArray> DefaultsStore::data(const QString& key) const {
    const auto it = values_.constFind(key);
    if (it == values_.cend() || it->value.kind != Kind::Data) return std::nullopt;
    if (it->encode) return it->encode();
    return it->value.value.toByteArray();
}

// ---- writes ----

void DefaultsStore::setBoolean(const QString& key, bool value) {
    write(key, {Kind::Boolean, value});
}
void DefaultsStore::setInteger(const QString& key, std::int64_t value) {
    write(key, {Kind::Integer, qint64(value)});
}
void DefaultsStore::setReal(const QString& key, double value) {
    write(key, {Kind::Real, value});
}
void DefaultsStore::setText(const QString& key, const QString& value) {
    write(key, {Kind::Text, value});
}
void DefaultsStore::setData(const QString& key, const QByteArray& value) {
    write(key, {Kind::Data, value});
}
void DefaultsStore::setValue(const QString& key, const Value& value) {
    write(key, value);
}

void DefaultsStore::write(const QString& key, Value value) {
    const auto it = values_.constFind(key);
    // A value already in memory is written, or waits with the writer to be.
    if (it != values_.cend() && !it->encode && it->value == value) return;
    values_.insert(key, {value, {}});
    if (!loaded_) writtenUnloaded_.insert(key);
    writer_->add({key, std::move(value), {}, {}});
    emit changed(key);
}

void DefaultsStore::setEncoded(const QString& key, Encoder encode) {
    values_.insert(key, {{Kind::Data, {}}, encode});
    if (!loaded_) writtenUnloaded_.insert(key);
    writer_->add({key, Value{Kind::Data, {}}, std::move(encode), {}});
    emit changed(key);
}

void DefaultsStore::holdEncoded(const QString& key, Encoder encode) {
    values_.insert(key, {{Kind::Data, {}}, std::move(encode)});
}

void DefaultsStore::remove(const QString& key) {
    if (!values_.remove(key)) return;
    if (!loaded_) writtenUnloaded_.insert(key);
    writer_->add({key, std::nullopt, {}, {}});
    emit changed(key);
}

bool DefaultsStore::waitForWrites(std::chrono::milliseconds timeout) {
    return writer_->waitUntilWritten(SteadyClock::now() + timeout);
}

bool DefaultsStore::closeFile(std::chrono::milliseconds timeout) {
    const auto deadline = SteadyClock::now() + timeout;
    return writer_->waitUntilWritten(deadline) && writer_->closeFile(deadline);
}

bool DefaultsStore::hasUnwrittenValues() const {
    return writer_->hasUnwritten();
}

}  // namespace vorodudov
