#include "Core/DefaultsStore.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <cmath>

#include "Core/Json.h"

Q_LOGGING_CATEGORY(lcDefaults, "defaults")

namespace vorodudov {

namespace {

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

}  // namespace

DefaultsStore::DefaultsStore(const QString& path, QObject* parent) : QObject(parent), path_(path) {
    if (!path.isEmpty() && path != QLatin1String(":memory:")) {
        QDir().mkpath(QFileInfo(path).absolutePath());
    }
    if (open(path)) return;
    // The file cannot be used: keep it for the user, start afresh beside it.
    moveAside();
    if (open(path)) return;
    qCWarning(lcDefaults) << "Cannot open the defaults store at" << path
                          << "- settings will not be kept this time";
    open(QStringLiteral(":memory:"));
}

DefaultsStore::~DefaultsStore() {
    close();
}

QString DefaultsStore::standardPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tolvi/defaults.sqlite3");
}

bool DefaultsStore::open(const QString& path) {
    close();
    values_.clear();
    const QByteArray file = path.toUtf8();
    if (sqlite3_open_v2(file.constData(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        close();
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    auto exec = [this](const char* sql) {
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    // NORMAL is durable against a crash of the process in WAL mode, which is
    // what matters for a store written about once a second.
    bool ok = exec("PRAGMA journal_mode=WAL") && exec("PRAGMA synchronous=NORMAL") &&
              exec(
                  "CREATE TABLE IF NOT EXISTS defaults ("
                  " key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID");
    if (ok) {
        sqlite3_stmt* check = nullptr;
        ok = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK &&
             sqlite3_step(check) == SQLITE_ROW &&
             qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok") == 0;
        sqlite3_finalize(check);
    }
    if (ok) {
        sqlite3_stmt* select = nullptr;
        ok = sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM defaults", -1, &select,
                                nullptr) == SQLITE_OK;
        int rc = SQLITE_ROW;
        while (ok && (rc = sqlite3_step(select)) == SQLITE_ROW) {
            const QString key =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)),
                                  sqlite3_column_bytes(select, 0));
            const int kind = sqlite3_column_int(select, 1);
            Entry entry{Kind::Data, {}};
            switch (kind) {
                case int(Kind::Boolean):
                    entry = {Kind::Boolean, sqlite3_column_int64(select, 2) != 0};
                    break;
                case int(Kind::Integer):
                    entry = {Kind::Integer, qint64(sqlite3_column_int64(select, 2))};
                    break;
                case int(Kind::Real):
                    entry = {Kind::Real, sqlite3_column_double(select, 2)};
                    break;
                case int(Kind::Text):
                    entry = {Kind::Text, QString::fromUtf8(reinterpret_cast<const char*>(
                                                               sqlite3_column_text(select, 2)),
                                                           sqlite3_column_bytes(select, 2))};
                    break;
                case int(Kind::Data): {
                    const void* blob = sqlite3_column_blob(select, 2);
                    entry = {Kind::Data, QByteArray(static_cast<const char*>(blob),
                                                    sqlite3_column_bytes(select, 2))};
                    break;
                }
                default:
                    continue;  // written by a newer version: leave it alone
            }
            values_.insert(key, entry);
        }
        ok = ok && rc == SQLITE_DONE;
        sqlite3_finalize(select);
    }
    ok = ok &&
         sqlite3_prepare_v2(
             db_,
             "INSERT INTO defaults(key, kind, value) VALUES(?1, ?2, ?3) "
             "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
             -1, &upsert_, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db_, "DELETE FROM defaults WHERE key = ?1", -1, &delete_, nullptr) ==
             SQLITE_OK;
    if (!ok) {
        qCWarning(lcDefaults) << "Defaults store" << path
                              << "is unreadable:" << (db_ ? sqlite3_errmsg(db_) : "cannot open");
        close();
        values_.clear();
    }
    return ok;
}

void DefaultsStore::close() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(delete_);
    upsert_ = delete_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void DefaultsStore::moveAside() {
    if (path_.isEmpty() || path_ == QLatin1String(":memory:") || !QFileInfo::exists(path_)) return;
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path_ + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n) {
        target =
            path_ + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
    }
    if (!QFile::rename(path_, target)) {
        qCWarning(lcDefaults) << "Cannot move the damaged defaults store" << path_ << "aside";
        return;
    }
    // The journal files belong to the damaged database; keep them with it.
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString side = path_ + QLatin1String(suffix);
        if (QFileInfo::exists(side)) QFile::rename(side, target + QLatin1String(suffix));
    }
    movedAside_ = target;
    qCWarning(lcDefaults) << "The defaults store was damaged; it was moved to" << target;
}

std::optional<DefaultsStore::Kind> DefaultsStore::kind(const QString& key) const {
    const auto it = values_.constFind(key);
    if (it == values_.cend()) return std::nullopt;
    return it->kind;
}

std::optional<bool> DefaultsStore::boolean(const QString& key) const {
    const auto it = values_.constFind(key);
    if (it == values_.cend()) return std::nullopt;
    switch (it->kind) {
        case Kind::Boolean:
            return it->value.toBool();
        case Kind::Integer:
            return it->value.toLongLong() != 0;
        case Kind::Real:
            return it->value.toDouble() != 0.0;
        case Kind::Text: {
            const QString text = it->value.toString().trimmed();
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
    switch (it->kind) {
        case Kind::Boolean:
            return it->value.toBool() ? 1 : 0;
        case Kind::Integer:
            return it->value.toLongLong();
        case Kind::Real:
            return json::checkedInt64(std::trunc(it->value.toDouble()));
        case Kind::Text:
            return parseInteger(it->value.toString());
        case Kind::Data:
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<double> DefaultsStore::real(const QString& key) const {
    const auto it = values_.constFind(key);
    if (it == values_.cend()) return std::nullopt;
    switch (it->kind) {
        case Kind::Boolean:
            return it->value.toBool() ? 1.0 : 0.0;
        case Kind::Integer:
            return double(it->value.toLongLong());
        case Kind::Real:
            return it->value.toDouble();
        case Kind::Text:
            return parseReal(it->value.toString());
        case Kind::Data:
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> DefaultsStore::text(const QString& key) const {
    const auto it = values_.constFind(key);
    if (it == values_.cend()) return std::nullopt;
    switch (it->kind) {
        case Kind::Text:
            return it->value.toString();
        case Kind::Integer:
            return QString::number(it->value.toLongLong());
        case Kind::Real:
            return QString::number(it->value.toDouble(), 'g', 17);
        case Kind::Boolean:
            return it->value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case Kind::Data:
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QByteArray> DefaultsStore::data(const QString& key) const {
    const auto it = values_.constFind(key);
    if (it == values_.cend() || it->kind != Kind::Data) return std::nullopt;
    return it->value.toByteArray();
}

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

void DefaultsStore::write(const QString& key, Entry entry) {
    const auto it = values_.constFind(key);
    if (it != values_.cend() && *it == entry) return;  // nothing to write
    values_.insert(key, entry);
    if (upsert_) {
        const QByteArray k = key.toUtf8();
        sqlite3_bind_text(upsert_, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(upsert_, 2, int(entry.kind));
        QByteArray bytes;
        switch (entry.kind) {
            case Kind::Boolean:
                sqlite3_bind_int64(upsert_, 3, entry.value.toBool() ? 1 : 0);
                break;
            case Kind::Integer:
                sqlite3_bind_int64(upsert_, 3, entry.value.toLongLong());
                break;
            case Kind::Real:
                sqlite3_bind_double(upsert_, 3, entry.value.toDouble());
                break;
            case Kind::Text:
                bytes = entry.value.toString().toUtf8();
                sqlite3_bind_text(upsert_, 3, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
                break;
            case Kind::Data:
                bytes = entry.value.toByteArray();
                sqlite3_bind_blob(upsert_, 3, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
                break;
        }
        if (sqlite3_step(upsert_) != SQLITE_DONE) {
            qCWarning(lcDefaults) << "Cannot store" << key << ":" << sqlite3_errmsg(db_);
        }
        sqlite3_reset(upsert_);
        sqlite3_clear_bindings(upsert_);
    }
    emit changed(key);
}

void DefaultsStore::remove(const QString& key) {
    if (!values_.remove(key)) return;
    if (delete_) {
        const QByteArray k = key.toUtf8();
        sqlite3_bind_text(delete_, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(delete_) != SQLITE_DONE) {
            qCWarning(lcDefaults) << "Cannot remove" << key << ":" << sqlite3_errmsg(db_);
        }
        sqlite3_reset(delete_);
        sqlite3_clear_bindings(delete_);
    }
    emit changed(key);
}

}  // namespace vorodudov
