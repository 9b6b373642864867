#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace vorodudov {

// The user defaults store: typed values under text keys in one SQLite file
// (WAL, one transaction per write, so a crash never loses a committed value).
// Values are cached in memory; reads never touch the disk. A damaged file is
// moved aside, never deleted, and a fresh store takes its place.
class DefaultsStore : public QObject {
    Q_OBJECT
public:
    enum class Kind : int { Boolean = 0, Integer = 1, Real = 2, Text = 3, Data = 4 };

    explicit DefaultsStore(const QString& path, QObject* parent = nullptr);
    ~DefaultsStore() override;

    // Where the running user's store lives: $XDG_CONFIG_HOME/tolvi/defaults.sqlite3.
    // The application opens it once, where it chooses its services.
    static QString standardPath();

    QString path() const { return path_; }
    // Where a damaged file was moved when this store opened; empty when none was.
    QString movedAsidePath() const { return movedAside_; }

    bool contains(const QString& key) const { return values_.contains(key); }
    std::optional<Kind> kind(const QString& key) const;

    // Reads convert between kinds as the platform's defaults store does:
    // a number reads true when it is not zero; a text reads true for "YES" or
    // "true" (any case) or a number that is not zero. Nothing is returned for
    // a missing key or a value that does not convert.
    std::optional<bool> boolean(const QString& key) const;
    std::optional<std::int64_t> integer(const QString& key) const;
    std::optional<double> real(const QString& key) const;
    std::optional<QString> text(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;

    void setBoolean(const QString& key, bool value);
    void setInteger(const QString& key, std::int64_t value);
    void setReal(const QString& key, double value);
    void setText(const QString& key, const QString& value);
    void setData(const QString& key, const QByteArray& value);
    void remove(const QString& key);

signals:
    // Emitted after a write that changed the stored value of `key`.
    void changed(const QString& key);

private:
    struct Entry {
        Kind kind;
        QVariant value;
        bool operator==(const Entry&) const = default;
    };

    bool open(const QString& path);
    void close();
    void moveAside();
    void write(const QString& key, Entry entry);

    QString path_;
    QString movedAside_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    QHash<QString, Entry> values_;
};

}  // namespace vorodudov
