#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;

namespace vorodudov {

// The user defaults store: typed values under text keys in one SQLite file
// (WAL, one transaction per batch of writes, so a crash never loses a
// committed value). Values are kept in memory: reads never touch the disk,
// and writes go to one writer thread that commits them in the order they were
// made, so the main thread never waits for the disk. A write that cannot be
// committed (another program holds the file, the disk is full, the file is
// read-only) is kept and tried again until it can be. A file that another
// program holds is never taken for a damaged one; a damaged file gives up
// every row that still reads to a fresh store and is moved aside, never
// deleted. A file that cannot be written (a read-only medium) is read with
// its journal, never from an older view of it. The history is kept record
// by record as well as whole (`Options::lists`), so one damaged page costs
// no record. Values written often (the running record, every second) are
// kept off the table that holds the history's long whole copy until they
// settle there (`Options::settleAfter`), as SQLite would copy that row out of
// its pages on each of their writes. The folder is private to the user
// (0700), the files too (0600): the store holds window titles and screen text.
class DefaultsStore : public QObject {
    Q_OBJECT
public:
    enum class Kind : int { Boolean = 0, Integer = 1, Real = 2, Text = 3, Data = 4 };

    // One stored value as it is kept: its kind and its content.
    struct Value {
        Kind kind = Kind::Data;
        QVariant value;
        bool operator==(const Value&) const = default;
    };

    // The steps of repairing a damaged file, in order.
    enum class RepairStep : int {
        salvaged,        // every row that reads is in memory; nothing written
        writtenBeside,   // the recovered file is complete beside the damaged one
        setAside,        // the damaged file and its journal have a second name
        marked,          // the next start will read the file set aside
        journalRemoved,  // the damaged file's journal is gone from its place
        replaced,        // the recovered file has the store's name
        done,
    };

    // Makes the data of a value when it is written or read.
    using Encoder = std::function<QByteArray()>;
    // What a file read late held under keys this run had written already:
    // its value, or nothing when it had none.
    using Overwritten = QHash<QString, std::optional<Value>>;

    struct Options {
        // How long opening waits for a file that another program holds before
        // Tolvi starts on what it has in memory.
        std::chrono::milliseconds openWait{2000};
        // The pause after a failed write, doubled after each failure up to the longest.
        std::chrono::milliseconds firstRetry{100};
        std::chrono::milliseconds longestRetry{2000};
        // How long closing the store waits for writes still to be made.
        std::chrono::milliseconds closeWait{3000};
        // Values other than lists are written to a small table of their own,
        // read over the main one; this long after the first of them, at the
        // next list write, and at closing they are moved into the main table,
        // where a Tolvi that reads only that one finds them.
        std::chrono::milliseconds settleAfter{60000};
        // Data values that are JSON arrays kept also one element per row, so
        // one damaged page of the file costs no element; and how many first
        // elements of each have rows and are read. The rest stay in the whole
        // value until the key is written again. Tolvi's history by default.
        QHash<QString, qsizetype> lists;
        // Told at each step of the repair of a damaged file, as it is made.
        std::function<void(RepairStep)> repairStep;

        Options();
    };

    explicit DefaultsStore(const QString& path, QObject* parent = nullptr);
    DefaultsStore(const QString& path, const Options& options, QObject* parent = nullptr);
    // Waits (at most `Options::closeWait`) for the writes still to be made.
    ~DefaultsStore() override;

    // Where the running user's store lives: $XDG_CONFIG_HOME/tolvi/defaults.sqlite3.
    // The application opens it once, where it chooses its services.
    static QString standardPath();

    QString path() const { return path_; }
    // Where a damaged file was moved when this store opened; empty when none was.
    QString movedAsidePath() const { return movedAside_; }
    // Whether the file's values are in memory. False only while a file that
    // another program held at open has not been read yet; `loadedLate`
    // follows when it has.
    bool isLoaded() const { return loaded_; }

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
    // The value as it is kept, whatever its kind.
    std::optional<Value> value(const QString& key) const;

    void setBoolean(const QString& key, bool value);
    void setInteger(const QString& key, std::int64_t value);
    void setReal(const QString& key, double value);
    void setText(const QString& key, const QString& value);
    void setData(const QString& key, const QByteArray& value);
    void setValue(const QString& key, const Value& value);
    // Data made by `encode` on the writer thread, so a large value costs the
    // caller nothing; a read runs `encode` on the reader's thread. `encode`
    // must be safe to run on another thread and must not fail.
    void setEncoded(const QString& key, Encoder encode);
    // The value under `key` is what `encode` gives, and it is stored already:
    // nothing is written. For a caller that decoded a large value and keeps
    // it in its own form, so the store need not hold a second copy.
    void holdEncoded(const QString& key, Encoder encode);
    void remove(const QString& key);

    // Blocks until every write made so far is committed, or `timeout` has
    // passed; true when they all are.
    bool waitForWrites(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Writes made and not committed yet.
    bool hasUnwrittenValues() const;
    // Waits (at most `timeout`) for every write made so far, then closes the
    // file, which moves its journal into it: the file alone then holds every
    // value, as Tolvi ends without tearing anything down. Runs when the
    // application quits; a later write opens the file again.
    bool closeFile(std::chrono::milliseconds timeout);

signals:
    // Emitted after a write that changed the value of `key`, and when a file
    // read late brings a value that memory did not hold.
    void changed(const QString& key);
    // The file that another program held at open could be read at last.
    // Every key this run had not written has taken the file's value (each
    // with its `changed`); `overwritten` holds what the file had under each
    // key this run did write, which this run's value replaces once the
    // handlers have returned. A handler may merge and write again.
    void loadedLate(const vorodudov::DefaultsStore::Overwritten& overwritten);

private:
    class Writer;
    struct Slot {
        Value value;
        Encoder encode;  // set: the value is what it gives
    };

    void open();
    // Puts a file of `rows` in place of the damaged file; `db` then holds it.
    void repair(QHash<QString, Value>& rows, sqlite3*& db);
    // What memory keeps of a value read from the file: a list's first elements.
    Value held(const QString& key, const Value& value) const;
    void write(const QString& key, Value value);
    void applyLateLoad();

    QString path_;
    Options options_;
    QString movedAside_;
    bool loaded_ = true;
    QHash<QString, Slot> values_;
    // Keys written before a file held at open was read.
    QSet<QString> writtenUnloaded_;
    std::unique_ptr<Writer> writer_;
};

}  // namespace vorodudov
