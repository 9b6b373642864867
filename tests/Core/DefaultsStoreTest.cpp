#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>

#include "Core/DefaultsStore.h"
#include "Core/FocusRecord.h"
#include "tests/support/StorePeer.h"

using namespace vorodudov;
using namespace std::chrono_literals;
using Kind = DefaultsStore::Kind;
using Value = DefaultsStore::Value;

namespace {

class DefaultsStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.path() + "/tolvi/defaults.sqlite3"; }
};

// Quick to retry and to give up, so a test never waits long.
DefaultsStore::Options quick() {
    DefaultsStore::Options o;
    o.openWait = 300ms;
    o.firstRetry = 20ms;
    o.longestRetry = 100ms;
    o.closeWait = 5s;
    return o;
}

// A file system of its own, small enough to fill; needs the right to mount.
class SmallDisk {
public:
    explicit SmallDisk(const QString& at) : at_(at) {
        QDir().mkpath(at);
        mounted_ = ::mount("tmpfs", QFile::encodeName(at).constData(), "tmpfs", 0,
                           "size=4m,mode=0755") == 0;
        if (!mounted_) reason_ = std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(QFile::encodeName(at_).constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }

private:
    QString at_;
    bool mounted_ = false;
    std::string reason_;
};

// What the store holds before each case: every kind, and a value large
// enough to need pages of its own.
QList<std::pair<QString, Value>> seeds() {
    QList<std::pair<QString, Value>> list;
    for (int i = 0; i < 60; ++i) {
        const QString key = QStringLiteral("k%1").arg(i, 2, 10, QChar('0'));
        switch (i % 5) {
            case 0:
                list.append({key, {Kind::Boolean, i % 2 == 0}});
                break;
            case 1:
                list.append({key, {Kind::Integer, qint64(i) * 1000003}});
                break;
            case 2:
                list.append({key, {Kind::Real, i + 0.25}});
                break;
            case 3:
                list.append({key, {Kind::Text, QStringLiteral("집중 %1 ").arg(i).repeated(30)}});
                break;
            default:
                list.append({key, {Kind::Data, QByteArray(900, char('a' + i % 26))}});
                break;
        }
    }
    list.append({QStringLiteral("native.records"), {Kind::Data, QByteArray(200 * 1024, 'r')}});
    return list;
}

void seed(const QString& path) {
    DefaultsStore store(path, quick());
    for (const auto& [key, value] : seeds()) store.setValue(key, value);
    ASSERT_TRUE(store.waitForWrites());
}

// The keys whose value can still be read from a damaged copy of the store,
// each on its own, with the value it was given.
QSet<QString> readableSeeds(const QString& damagedCopy) {
    QSet<QString> readable;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(damagedCopy).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt* one = nullptr;
        sqlite3_prepare_v2(db, "SELECT value FROM defaults WHERE key = ?1", -1, &one, nullptr);
        for (const auto& [key, value] : seeds()) {
            const QByteArray k = key.toUtf8();
            sqlite3_bind_text(one, 1, k.constData(), int(k.size()), SQLITE_STATIC);
            if (one && sqlite3_step(one) == SQLITE_ROW) readable.insert(key);
            sqlite3_reset(one);
        }
        sqlite3_finalize(one);
    }
    sqlite3_close(db);
    return readable;
}

// Overwrites the middle leaf page of the store's table with noise.
bool overwriteOneLeaf(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QList<int> leaves;
    sqlite3_stmt* pages = nullptr;
    sqlite3_prepare_v2(
        db, "SELECT pageno FROM dbstat WHERE name = 'defaults' AND pagetype = 'leaf' ORDER BY path",
        -1, &pages, nullptr);
    while (pages && sqlite3_step(pages) == SQLITE_ROW) leaves << sqlite3_column_int(pages, 0);
    sqlite3_finalize(pages);
    int pageSize = 4096;
    sqlite3_stmt* size = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &size, nullptr);
    if (size && sqlite3_step(size) == SQLITE_ROW) pageSize = sqlite3_column_int(size, 0);
    sqlite3_finalize(size);
    sqlite3_close(db);
    if (leaves.size() < 3) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) return false;
    QByteArray noise(pageSize, Qt::Uninitialized);
    quint32 x = 12345;
    for (char& c : noise) c = char(x = x * 1103515245 + 12345);
    file.seek(qint64(leaves[leaves.size() / 2] - 1) * pageSize);
    return file.write(noise) == noise.size();
}

// A history of `count` records, newest first, each about 1.5 KB stored, so
// every record reaches past its row's page.
QList<FocusRecord> history(int count, const QString& tag = QStringLiteral("r")) {
    QList<FocusRecord> list;
    for (int i = count - 1; i >= 0; --i) {
        FocusRecord r(QStringLiteral("%1-%2").arg(tag).arg(i), Instant(700000000.0 + i * 3600.0));
        r.credit(QStringLiteral("Editor"), r.start, r.start + 600 + i);
        for (int line = 0; line < 6; ++line) {
            r.evidence << QStringLiteral("line %1 of %2 · ").arg(line).arg(r.id) +
                              QString(200, QChar(u'a' + (i + line) % 26));
        }
        list << r;
    }
    return list;
}

QList<FocusRecord> storedHistory(const DefaultsStore& store, bool* damaged = nullptr) {
    return FocusRecord::decodeList(store.data(QStringLiteral("native.records")).value_or(""),
                                   damaged);
}

// The pages of one table of the file, of one kind ("leaf", "overflow").
QList<int> pagesOf(const QString& path, const char* table, const char* kind) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QList<int> pages;
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT pageno FROM dbstat WHERE name = ?1 AND pagetype = ?2 ORDER BY path",
                       -1, &select, nullptr);
    sqlite3_bind_text(select, 1, table, -1, SQLITE_STATIC);
    sqlite3_bind_text(select, 2, kind, -1, SQLITE_STATIC);
    while (select && sqlite3_step(select) == SQLITE_ROW) pages << sqlite3_column_int(select, 0);
    sqlite3_finalize(select);
    sqlite3_close(db);
    return pages;
}

int rowsOf(const QString& path, const char* table) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, (QByteArray("SELECT count(*) FROM ") + table).constData(), -1, &count,
                       nullptr);
    const int rows = count && sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1;
    sqlite3_finalize(count);
    sqlite3_close(db);
    return rows;
}

bool overwritePage(const QString& path, int page) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) return false;
    QByteArray noise(4096, Qt::Uninitialized);
    quint32 x = 424242;
    for (char& c : noise) c = char(x = x * 1103515245 + 12345);
    file.seek(qint64(page - 1) * noise.size());
    return file.write(noise) == noise.size();
}

// The file as Tolvi wrote it before histories were kept record by record:
// one table, each value whole, data as blobs.
void writeEarlierStore(const QString& path, const QList<std::pair<QString, Value>>& values) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE IF NOT EXISTS defaults ("
                 " key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* upsert = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO defaults(key, kind, value) VALUES(?1, ?2, ?3) "
        "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
        -1, &upsert, nullptr);
    for (const auto& [key, value] : values) {
        const QByteArray k = key.toUtf8();
        const QByteArray data =
            value.kind == Kind::Text ? value.value.toString().toUtf8() : value.value.toByteArray();
        sqlite3_bind_text(upsert, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(upsert, 2, int(value.kind));
        if (value.kind == Kind::Text) {
            sqlite3_bind_text(upsert, 3, data.constData(), int(data.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_blob(upsert, 3, data.constData(), int(data.size()), SQLITE_TRANSIENT);
        }
        EXPECT_EQ(sqlite3_step(upsert), SQLITE_DONE);
        sqlite3_reset(upsert);
    }
    sqlite3_finalize(upsert);
    sqlite3_close(db);
}

// What that earlier Tolvi reads under `key`.
QByteArray readAsEarlier(const QString& path, const char* key) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM defaults WHERE key = ?1", -1, &select, nullptr);
    sqlite3_bind_text(select, 1, key, -1, SQLITE_STATIC);
    QByteArray out;
    if (select && sqlite3_step(select) == SQLITE_ROW) {
        out = QByteArray(static_cast<const char*>(sqlite3_column_blob(select, 0)),
                         sqlite3_column_bytes(select, 0));
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return out;
}

mode_t modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// The folder is the user's alone, and so is every file of the store in it.
void expectPrivate(const QString& storePath) {
    const QString folder = QFileInfo(storePath).absolutePath();
    EXPECT_EQ(modeOf(folder), mode_t(0700)) << folder.toStdString();
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        if (!name.startsWith(QStringLiteral("defaults.sqlite3"))) continue;
        EXPECT_EQ(modeOf(folder + "/" + name), mode_t(0600)) << name.toStdString();
    }
}

}  // namespace

TEST_F(DefaultsStoreTest, TypedValuesPersistAcrossInstances) {
    {
        DefaultsStore store(path());
        store.setBoolean("b", true);
        store.setInteger("i", std::numeric_limits<std::int64_t>::min());
        store.setReal("r", 0.1 + 0.2);
        store.setText("t", QString::fromUtf8("집중 %@ <b>"));
        store.setData("d", QByteArray("\0\1\2", 3));
        store.setText("gone", "x");
        store.remove("gone");
    }
    DefaultsStore store(path());
    EXPECT_TRUE(store.movedAsidePath().isEmpty());
    EXPECT_EQ(store.kind("b"), DefaultsStore::Kind::Boolean);
    EXPECT_EQ(store.boolean("b"), true);
    EXPECT_EQ(store.integer("i"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(store.real("r"), 0.1 + 0.2);
    EXPECT_EQ(store.text("t"), QString::fromUtf8("집중 %@ <b>"));
    EXPECT_EQ(store.data("d"), QByteArray("\0\1\2", 3));
    EXPECT_FALSE(store.contains("gone"));
    EXPECT_FALSE(store.boolean("gone"));
    EXPECT_FALSE(store.text("missing"));
}

TEST_F(DefaultsStoreTest, ReadsConvertLikeThePlatformStore) {
    DefaultsStore store(path());
    struct Case {
        std::function<void()> write;
        std::optional<bool> asBool;
        std::optional<std::int64_t> asInt;
    };
    const Case cases[] = {
        {[&] { store.setText("k", "YES"); }, true, std::nullopt},
        {[&] { store.setText("k", "yes"); }, true, std::nullopt},
        {[&] { store.setText("k", "true"); }, true, std::nullopt},
        {[&] { store.setText("k", "TRUE"); }, true, std::nullopt},
        {[&] { store.setText("k", "1"); }, true, 1},
        {[&] { store.setText("k", "42"); }, true, 42},
        {[&] { store.setText("k", "0"); }, false, 0},
        {[&] { store.setText("k", "NO"); }, false, std::nullopt},
        {[&] { store.setText("k", "false"); }, false, std::nullopt},
        {[&] { store.setText("k", ""); }, false, std::nullopt},
        {[&] { store.setText("k", "1e300"); }, false, std::nullopt},
        {[&] { store.setInteger("k", 2); }, true, 2},
        {[&] { store.setInteger("k", 0); }, false, 0},
        {[&] { store.setReal("k", 0.5); }, true, 0},
        // A real number is read as an integer by dropping its fraction, on
        // either side of zero.
        {[&] { store.setReal("k", 2.7); }, true, 2},
        {[&] { store.setReal("k", -2.7); }, true, -2},
        {[&] { store.setReal("k", 0.0); }, false, 0},
        {[&] { store.setReal("k", 1e300); }, true, std::nullopt},
        {[&] { store.setReal("k", std::numeric_limits<double>::quiet_NaN()); }, true, std::nullopt},
        {[&] { store.setBoolean("k", true); }, true, 1},
        {[&] { store.setData("k", "YES"); }, std::nullopt, std::nullopt},
    };
    int i = 0;
    for (const Case& c : cases) {
        c.write();
        EXPECT_EQ(store.boolean("k"), c.asBool) << "case " << i;
        EXPECT_EQ(store.integer("k"), c.asInt) << "case " << i;
        ++i;
    }
}

TEST_F(DefaultsStoreTest, ChangedIsSignalledOnlyForRealChanges) {
    DefaultsStore store(path());
    QSignalSpy spy(&store, &DefaultsStore::changed);
    store.setBoolean("a", true);
    store.setBoolean("a", true);  // same value: no write, no signal
    store.setInteger("a", 1);     // same number, other kind: a change
    store.remove("a");
    store.remove("a");  // nothing to remove
    store.setText("b", "x");
    ASSERT_EQ(spy.count(), 4);
    EXPECT_EQ(spy.at(0).at(0).toString(), "a");
    EXPECT_EQ(spy.at(3).at(0).toString(), "b");
}

// Another program holding the store, a full disk, a read-only disk or one
// damaged page: no healthy file is set aside, every value that still reads
// is kept, and every value written meanwhile reaches the file once it can.
TEST_F(DefaultsStoreTest, NoValueIsLostToAPeerOrAFailingDisk) {
    enum class PeerAt { none, beforeOpen, afterOpen };
    struct Case {
        const char* name;
        bool smallDisk;
        // The peer's arguments: %s is the store's path, %m the disk's mount point.
        QStringList peer;
        PeerAt when;
        bool damage;
        bool loadedAtOpen;
    };
    const Case cases[] = {
        {"exclusive lock at open, let go while opening waits",
         false,
         {"--lock", "%s", "150"},
         PeerAt::beforeOpen,
         false,
         true},
        {"exclusive lock at open, held past the wait",
         false,
         {"--lock", "%s"},
         PeerAt::beforeOpen,
         false,
         false},
        {"a write transaction held during writes",
         false,
         {"--hold-write", "%s"},
         PeerAt::afterOpen,
         false,
         true},
        {"a full disk", true, {"--fill", "%m/filler"}, PeerAt::afterOpen, false, true},
        {"a read-only disk", true, {"--read-only", "%m"}, PeerAt::beforeOpen, false, true},
        {"one overwritten page", false, {}, PeerAt::none, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const QString mount = root.path() + "/disk";
        std::optional<SmallDisk> disk;
        if (c.smallDisk) {
            disk.emplace(mount);
            if (!disk->mounted()) {
                std::cout << "[  SKIPPED ] " << c.name << ": no small disk can be mounted here ("
                          << disk->reason() << ")\n";
                continue;
            }
        }
        const QString store = (c.smallDisk ? mount : root.path()) + "/tolvi/defaults.sqlite3";
        seed(store);
        QSet<QString> kept;
        for (const auto& entry : seeds()) kept.insert(entry.first);
        if (c.damage) {
            ASSERT_TRUE(overwriteOneLeaf(store));
            QFile::copy(store, root.path() + "/damaged-copy");
            kept = readableSeeds(root.path() + "/damaged-copy");
            ASSERT_LT(kept.size(), seeds().size()) << "the page held none of the values";
            ASSERT_GT(kept.size(), seeds().size() / 2);
        }
        QStringList args = c.peer;
        args.replaceInStrings("%s", store).replaceInStrings("%m", mount);
        std::optional<tolvi::test::StorePeer> peer;
        if (c.when == PeerAt::beforeOpen) {
            peer.emplace(DEFAULTS_WRITER, args);
            ASSERT_TRUE(peer->ok()) << peer->errors();
        }

        {
            DefaultsStore under(store, quick());
            QSignalSpy late(&under, &DefaultsStore::loadedLate);
            EXPECT_EQ(under.movedAsidePath().isEmpty(), !c.damage);
            EXPECT_EQ(under.isLoaded(), c.loadedAtOpen);
            if (c.loadedAtOpen) {
                for (const auto& [key, value] : seeds()) {
                    EXPECT_EQ(under.value(key),
                              kept.contains(key) ? std::optional(value) : std::nullopt)
                        << key.toStdString();
                }
            }
            if (c.when == PeerAt::afterOpen) {
                peer.emplace(DEFAULTS_WRITER, args);
                ASSERT_TRUE(peer->ok()) << peer->errors();
            }
            under.setText("k01", "changed");
            under.remove("k03");
            under.setInteger("new.n", 7);
            under.setData("new.big", QByteArray(600 * 1024, 'b'));
            if (peer && !args.contains("150")) {
                // Nothing waits for the peer; the writes wait for it instead.
                QTest::qWait(300);
                EXPECT_TRUE(under.hasUnwrittenValues());
                EXPECT_EQ(under.text("k01"), "changed");
                ASSERT_TRUE(peer->release()) << peer->errors();
            }
            if (peer && args.contains("150")) {
                ASSERT_TRUE(peer->waitForRelease());
            }
            ASSERT_TRUE(under.waitForWrites(10s));
            EXPECT_FALSE(under.hasUnwrittenValues());
            if (!c.loadedAtOpen) {
                // Read at last: the file's values came in, this run's stay.
                ASSERT_EQ(late.count(), 1);
                const auto overwritten = late.at(0).at(0).value<DefaultsStore::Overwritten>();
                EXPECT_EQ(overwritten.value("k01"), seeds().at(1).second);
                EXPECT_TRUE(overwritten.contains("new.n"));
                EXPECT_EQ(overwritten.value("new.n"), std::nullopt);
                EXPECT_EQ(under.value("k05"), seeds().at(5).second);
                EXPECT_EQ(under.text("k01"), "changed");
                // Removing a key this run never saw removes nothing.
                EXPECT_FALSE(overwritten.contains("k03"));
                EXPECT_EQ(under.value("k03"), seeds().at(3).second);
            } else {
                EXPECT_EQ(late.count(), 0);
            }
        }

        DefaultsStore after(store, quick());
        EXPECT_TRUE(after.movedAsidePath().isEmpty());
        EXPECT_TRUE(after.isLoaded());
        if (c.loadedAtOpen) kept.remove("k03");
        for (const auto& [key, value] : seeds()) {
            if (key == "k01") continue;
            EXPECT_EQ(after.value(key), kept.contains(key) ? std::optional(value) : std::nullopt)
                << key.toStdString();
        }
        EXPECT_EQ(after.text("k01"), "changed");
        EXPECT_EQ(after.integer("new.n"), 7);
        EXPECT_EQ(after.data("new.big"), QByteArray(600 * 1024, 'b'));
        expectPrivate(store);
    }
}

TEST_F(DefaultsStoreTest, DamagedFilesAreMovedAsideNeverDeleted) {
    struct Case {
        const char* name;
        QByteArray content;
    };
    QByteArray healthy;
    {
        DefaultsStore store(path());
        for (int i = 0; i < 200; ++i) store.setData(QString("k%1").arg(i), QByteArray(500, 'v'));
    }
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        healthy = f.readAll();
    }
    // Every page but the first scribbled over.
    QByteArray scribbled = healthy;
    for (qsizetype i = 4096; i < scribbled.size(); i += 7) scribbled[i] = char(i * 13);
    const Case cases[] = {
        {"not a database", QByteArray("this is not sqlite at all, just some text\n").repeated(200)},
        {"truncated header", QByteArray("SQLite format 3\0", 16)},
        {"scribbled pages", scribbled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir.path() + "/tolvi").removeRecursively();
        QDir().mkpath(dir.path() + "/tolvi");
        {
            QFile f(path());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        {
            DefaultsStore store(path(), quick());
            ASSERT_FALSE(store.movedAsidePath().isEmpty());
            QFile kept(store.movedAsidePath());
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), c.content);
            // The fresh store works and keeps what it is given.
            store.setText("native.language", "ko");
        }
        DefaultsStore again(path(), quick());
        EXPECT_TRUE(again.movedAsidePath().isEmpty());
        EXPECT_EQ(again.text("native.language"), "ko");
    }
}

TEST_F(DefaultsStoreTest, UnusablePathStillGivesAWorkingStore) {
    // The store's folder is a file, so nothing can be created there.
    QFile blocker(dir.path() + "/blocked");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DefaultsStore::Options options = quick();
    options.closeWait = 100ms;
    DefaultsStore store(dir.path() + "/blocked/defaults.sqlite3", options);
    store.setBoolean("x", true);
    EXPECT_EQ(store.boolean("x"), true);
    EXPECT_FALSE(store.waitForWrites(200ms));
    EXPECT_TRUE(store.hasUnwrittenValues());
}

// Encoded values are made by the writer, in the order of all writes; a read
// makes them on the spot.
TEST_F(DefaultsStoreTest, EncodedValuesAreWrittenInOrder) {
    {
        DefaultsStore store(path(), quick());
        QSignalSpy changed(&store, &DefaultsStore::changed);
        store.setData("list", "old");
        store.setEncoded("list", [] { return QByteArray("[1,2,3]"); });
        store.remove("running");
        EXPECT_EQ(store.data("list"), QByteArray("[1,2,3]"));
        EXPECT_EQ(store.kind("list"), Kind::Data);
        EXPECT_EQ(changed.count(), 2);
        // Held: the store already has it, so nothing is written.
        store.holdEncoded("held", [] { return QByteArray("not on disk"); });
        EXPECT_EQ(store.data("held"), QByteArray("not on disk"));
        EXPECT_EQ(changed.count(), 2);
    }
    DefaultsStore again(path(), quick());
    EXPECT_EQ(again.data("list"), QByteArray("[1,2,3]"));
    EXPECT_FALSE(again.contains("held"));
}

TEST_F(DefaultsStoreTest, SurvivesAKillInTheMiddleOfWrites) {
    QDir().mkpath(dir.path() + "/tolvi");
    QProcess writer;
    writer.setProcessChannelMode(QProcess::SeparateChannels);
    writer.start(DEFAULTS_WRITER, {path()});
    ASSERT_TRUE(writer.waitForStarted());
    long long last = -1;
    QByteArray pending;
    while (last < 3000 && writer.waitForReadyRead(20000)) {
        pending += writer.readAllStandardOutput();
        const qsizetype nl = pending.lastIndexOf('\n');
        if (nl < 0) continue;
        const QByteArray lines = pending.left(nl);
        pending.remove(0, nl + 1);
        last = lines.mid(lines.lastIndexOf('\n') + 1).toLongLong();
    }
    ASSERT_GE(last, 3000) << writer.readAllStandardError().toStdString();
    ::kill(pid_t(writer.processId()), SIGKILL);
    writer.waitForFinished();

    DefaultsStore store(path());
    EXPECT_TRUE(store.movedAsidePath().isEmpty());
    for (int k = 0; k < 100; ++k) {
        const QString key = QString("k%1").arg(k);
        // The last write reported for this key, or one of the writes after it
        // that committed before the kill.
        const long long reported = last - ((last - k) % 100 + 100) % 100;
        long long value = -1;
        if (const auto data = store.data(key)) {
            value = data->left(data->indexOf('x')).toLongLong();
            EXPECT_EQ(data->size() - data->indexOf('x'), 2000);
        } else if (const auto i = store.integer(key)) {
            value = *i;
        }
        ASSERT_GE(value, reported) << key.toStdString();
        EXPECT_EQ(value % 100, k);
        EXPECT_EQ(store.kind(key), value % 3 == 0 ? Kind::Data : Kind::Integer);
    }
}

// The history is written by the writer thread while the process goes on; a
// kill at any moment of it leaves the last list that committed, whole.
TEST_F(DefaultsStoreTest, AKillDuringAHistoryWriteKeepsTheLastCommittedList) {
    for (const int delayMs : {0, 2, 10}) {
        SCOPED_TRACE(delayMs);
        QDir(dir.path() + "/tolvi").removeRecursively();
        QProcess writer;
        writer.start(DEFAULTS_WRITER, {"--history", path()});
        ASSERT_TRUE(writer.waitForStarted());
        int last = 0;
        QByteArray pending;
        while (last < 15 && writer.waitForReadyRead(20000)) {
            pending += writer.readAllStandardOutput();
            const qsizetype nl = pending.lastIndexOf('\n');
            if (nl < 0) continue;
            const QByteArray lines = pending.left(nl);
            pending.remove(0, nl + 1);
            last = lines.mid(lines.lastIndexOf('\n') + 1).toInt();
        }
        ASSERT_GE(last, 15) << writer.readAllStandardError().toStdString();
        // The list after the last one reported is being encoded or written now.
        if (delayMs > 0) QThread::msleep(delayMs);
        ::kill(pid_t(writer.processId()), SIGKILL);
        writer.waitForFinished();

        DefaultsStore store(path(), quick());
        EXPECT_TRUE(store.movedAsidePath().isEmpty());
        bool damaged = true;
        const auto records =
            FocusRecord::decodeList(store.data("native.records").value_or(""), &damaged);
        EXPECT_FALSE(damaged);
        EXPECT_GE(records.size(), last);
        ASSERT_FALSE(records.isEmpty());
        EXPECT_EQ(records.first().id, QString("record-%1").arg(records.size()));
    }
}

// One overwritten page in the middle of a 50-record history, wherever it
// lands, costs no record: the history is kept record by record and whole, and
// a page belongs to one of the two.
TEST_F(DefaultsStoreTest, OneBadPageCostsNoRecordOfTheHistory) {
    struct Case {
        const char* name;
        const char* table;
        const char* kind;
    };
    const Case cases[] = {
        {"a page of the record rows", "list_elements", "leaf"},
        {"a page of one record's overflow", "list_elements", "overflow"},
        {"a page of the whole list", "defaults", "overflow"},
    };
    const QList<FocusRecord> records = history(50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir.path() + "/tolvi").removeRecursively();
        {
            DefaultsStore store(path(), quick());
            store.setData("native.records", FocusRecord::encodeList(records));
            store.setText("native.language", "ko");
        }
        const QList<int> pages = pagesOf(path(), c.table, c.kind);
        ASSERT_GE(pages.size(), 3);
        ASSERT_TRUE(overwritePage(path(), pages[pages.size() / 2]));
        {
            DefaultsStore store(path(), quick());
            EXPECT_FALSE(store.movedAsidePath().isEmpty());
            bool damaged = true;
            EXPECT_EQ(storedHistory(store, &damaged), records);
            EXPECT_FALSE(damaged);
            EXPECT_EQ(store.text("native.language"), "ko");
        }
        DefaultsStore again(path(), quick());
        EXPECT_TRUE(again.movedAsidePath().isEmpty());
        EXPECT_EQ(storedHistory(again), records);
    }
}

// A kill at any step of a repair loses no record that still read: the
// damaged file stays in place until the recovered one is complete, and a
// file set aside before the recovered one took its place is read at the
// next start.
TEST_F(DefaultsStoreTest, AKillAtAnyStepOfTheRepairLosesNoRecord) {
    using Step = DefaultsStore::RepairStep;
    const QList<FocusRecord> records = history(100);
    for (const Step step : {Step::salvaged, Step::writtenBeside, Step::setAside, Step::marked,
                            Step::journalRemoved, Step::replaced, Step::done}) {
        SCOPED_TRACE(int(step));
        QDir(dir.path() + "/tolvi").removeRecursively();
        {
            DefaultsStore store(path(), quick());
            store.setData("native.records", FocusRecord::encodeList(records));
            store.setText("native.language", "ko");
        }
        const QList<int> pages = pagesOf(path(), "list_elements", "leaf");
        ASSERT_GE(pages.size(), 3);
        ASSERT_TRUE(overwritePage(path(), pages[pages.size() / 2]));

        QProcess repairer;
        repairer.start(DEFAULTS_WRITER, {"--repair", path(), QString::number(int(step))});
        ASSERT_TRUE(repairer.waitForFinished(30000));
        ASSERT_EQ(repairer.exitStatus(), QProcess::CrashExit) << "the step never came";

        {
            DefaultsStore store(path(), quick());
            bool damaged = true;
            EXPECT_EQ(storedHistory(store, &damaged), records);
            EXPECT_FALSE(damaged);
            EXPECT_EQ(store.text("native.language"), "ko");
            expectPrivate(path());
        }
        // Whatever the step, the damaged bytes are kept under a name of
        // their own, and the store is sound now.
        const QStringList aside =
            QDir(dir.path() + "/tolvi").entryList({"defaults.sqlite3.damaged-*"}, QDir::Files);
        EXPECT_FALSE(aside.filter(QRegularExpression("damaged-[0-9-]+$")).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(path() + ".repairing"));
        DefaultsStore again(path(), quick());
        EXPECT_TRUE(again.movedAsidePath().isEmpty());
        EXPECT_EQ(storedHistory(again), records);
    }
}

// The first page maps the file's tables; overwritten, nothing reads through
// SQLite, yet every record is still in the bytes and is read page by page.
TEST_F(DefaultsStoreTest, AnOverwrittenFirstPageCostsNoRecord) {
    const QList<FocusRecord> records = history(150);
    {
        DefaultsStore store(path(), quick());
        store.setData("native.records", FocusRecord::encodeList(records));
        store.setText("native.language", "ko");
        store.setInteger("native.breakMinutes", 15);
    }
    ASSERT_TRUE(overwritePage(path(), 1));
    {
        DefaultsStore store(path(), quick());
        EXPECT_FALSE(store.movedAsidePath().isEmpty());
        bool damaged = true;
        EXPECT_EQ(storedHistory(store, &damaged), records.mid(0, 100));
        EXPECT_FALSE(damaged);
        EXPECT_EQ(store.text("native.language"), "ko");
        EXPECT_EQ(store.integer("native.breakMinutes"), 15);
    }
    DefaultsStore again(path(), quick());
    EXPECT_TRUE(again.movedAsidePath().isEmpty());
    EXPECT_EQ(storedHistory(again), records.mid(0, 100));
}

// A damaged file whose list rows read at absurd positions (from 4 * 10^12
// on) opens at once: the search for rows is bounded by the elements kept.
TEST_F(DefaultsStoreTest, AListRowAtAnAbsurdPositionCostsNoTimeOrMemory) {
    const QList<FocusRecord> records = history(100);
    {
        DefaultsStore store(path(), quick());
        store.setData("native.records", FocusRecord::encodeList(records));
    }
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path()).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "UPDATE list_elements SET position = position + 4000000000000 "
                               "WHERE position >= 40",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const QList<int> whole = pagesOf(path(), "defaults", "overflow");
    ASSERT_GE(whole.size(), 3);
    ASSERT_TRUE(overwritePage(path(), whole[whole.size() / 2]));

    QElapsedTimer took;
    took.start();
    DefaultsStore store(path(), quick());
    EXPECT_LT(took.elapsed(), 1000);
    EXPECT_FALSE(store.movedAsidePath().isEmpty());
    EXPECT_EQ(storedHistory(store), records.mid(0, 40));
}

// A store written before histories were kept record by record opens with
// every record; it is then kept record by record too, while its whole copy
// still reads as before for a Tolvi that knows only that one. Memory holds
// the first 100 records, the ones the model keeps.
TEST_F(DefaultsStoreTest, AStoreOfTheEarlierFormOpensWithAllItsRecords) {
    for (const int count : {50, 150}) {
        SCOPED_TRACE(count);
        QDir(dir.path() + "/tolvi").removeRecursively();
        const QList<FocusRecord> records = history(count);
        const QByteArray whole = FocusRecord::encodeList(records);
        writeEarlierStore(path(), {{"native.records", {Kind::Data, whole}},
                                   {"native.language", {Kind::Text, QStringLiteral("ko")}},
                                   {"native.recording", {Kind::Boolean, false}}});
        const QList<FocusRecord> kept = records.first(std::min(count, 100));
        {
            DefaultsStore store(path(), quick());
            EXPECT_TRUE(store.movedAsidePath().isEmpty());
            EXPECT_EQ(storedHistory(store), kept);
            EXPECT_EQ(store.text("native.language"), "ko");
            EXPECT_EQ(store.boolean("native.recording"), false);
            ASSERT_TRUE(store.waitForWrites());
        }
        EXPECT_EQ(rowsOf(path(), "list_elements"), std::min(count, 100));
        EXPECT_EQ(readAsEarlier(path(), "native.records"), whole);
        DefaultsStore again(path(), quick());
        EXPECT_EQ(storedHistory(again), kept);
    }

    // That earlier Tolvi stores its history after this one: its list is read.
    const QList<FocusRecord> later = history(3, QStringLiteral("later"));
    writeEarlierStore(path(), {{"native.records", {Kind::Data, FocusRecord::encodeList(later)}}});
    DefaultsStore store(path(), quick());
    EXPECT_EQ(storedHistory(store), later);
}

// A read-only medium whose store has its newest values in the journal only
// (Tolvi ends without checkpointing) and no journal index beside it: the
// journal is read, and once the medium is writable again the history goes on
// from all three records, not from the file's older one.
TEST_F(DefaultsStoreTest, AReadOnlyMediumIsReadWithItsJournal) {
    const QString mount = dir.path() + "/disk";
    SmallDisk disk(mount);
    if (!disk.mounted())
        GTEST_SKIP() << "no small disk can be mounted here (" << disk.reason() << ")";
    const QList<FocusRecord> three = history(3);
    const QString live = dir.path() + "/live/defaults.sqlite3";
    const QString store = mount + "/tolvi/defaults.sqlite3";
    {
        DefaultsStore writer(live, quick());
        writer.setData("native.records", FocusRecord::encodeList(three.last(1)));
        ASSERT_TRUE(writer.closeFile(5s));
        writer.setData("native.records", FocusRecord::encodeList(three));
        // Written lately: not settled beside the history yet.
        writer.setText("native.language", "ko");
        ASSERT_TRUE(writer.waitForWrites());
        // The files as a process that ended at this moment leaves them,
        // without the journal's index.
        QDir().mkpath(mount + "/tolvi");
        ASSERT_TRUE(QFile::copy(live, store));
        ASSERT_TRUE(QFile::copy(live + "-wal", store + "-wal"));
    }
    ASSERT_GT(QFileInfo(store + "-wal").size(), 0);
    ASSERT_FALSE(QFileInfo::exists(store + "-shm"));
    tolvi::test::StorePeer readOnly(DEFAULTS_WRITER, {"--read-only", mount});
    ASSERT_TRUE(readOnly.ok()) << readOnly.errors();
    const QList<FocusRecord> four = QList<FocusRecord>(history(1, "new")) + three;
    {
        DefaultsStore under(store, quick());
        EXPECT_TRUE(under.isLoaded());
        EXPECT_EQ(storedHistory(under), three);
        EXPECT_EQ(under.text("native.language"), "ko");
        // Nothing is written back of what was read.
        EXPECT_FALSE(under.hasUnwrittenValues());
        // The next finished record, as the model hands it over.
        under.setData("native.records", FocusRecord::encodeList(four));
        ASSERT_TRUE(readOnly.release()) << readOnly.errors();
        ASSERT_TRUE(under.waitForWrites(10s));
    }
    DefaultsStore after(store, quick());
    EXPECT_EQ(storedHistory(after), four);
}

// Tolvi ends without tearing anything down: at quit the journal goes into
// the file, so the file alone holds every value.
TEST_F(DefaultsStoreTest, QuittingLeavesEveryValueInTheFileItself) {
    const QList<FocusRecord> records = history(5);
    DefaultsStore store(path(), quick());
    store.setData("native.records", FocusRecord::encodeList(records));
    store.setText("native.language", "ko");
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_FALSE(store.hasUnwrittenValues());
    EXPECT_LE(QFileInfo(path() + "-wal").size(), 0);
    const QString alone = dir.path() + "/alone/defaults.sqlite3";
    QDir().mkpath(dir.path() + "/alone");
    ASSERT_TRUE(QFile::copy(path(), alone));
    {
        DefaultsStore copy(alone, quick());
        EXPECT_EQ(storedHistory(copy), records);
        EXPECT_EQ(copy.text("native.language"), "ko");
    }
    // A write after that opens the file again.
    store.setText("native.language", "en");
    ASSERT_TRUE(store.waitForWrites());
    DefaultsStore again(path(), quick());
    EXPECT_EQ(again.text("native.language"), "en");
}

// ---- values written lately, beside the history's whole copy ----

namespace {

// Runs `writes` on a store in a child process that is killed once they have
// committed, as a crash leaves the file: the values written lately are not
// settled into the table an earlier Tolvi reads.
void writeThenKill(const QString& path, const std::function<void(DefaultsStore&)>& writes) {
    const pid_t child = ::fork();
    if (child == 0) {
        DefaultsStore::Options options = quick();
        options.settleAfter = std::chrono::hours(1);
        // Never destroyed: the kill ends it, as a crash would.
        auto* store = new DefaultsStore(path, options);
        writes(*store);
        if (!store->waitForWrites()) ::_exit(1);
        ::raise(SIGKILL);
        ::_exit(2);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
}

// A running record as the model writes it, told apart by `n`.
QByteArray runningRecord(int n) {
    return FocusRecord::encodeList(history(1, QStringLiteral("running-%1").arg(n)));
}

int rowsIn(const QString& path, const char* table, const char* key) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(
        db, (QByteArray("SELECT count(*) FROM ") + table + " WHERE key = ?1").constData(), -1,
        &count, nullptr);
    sqlite3_bind_text(count, 1, key, -1, SQLITE_STATIC);
    const int rows = count && sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1;
    sqlite3_finalize(count);
    sqlite3_close(db);
    return rows;
}

// Plain SQL on the file, as a Tolvi that knows only `defaults` writes it.
void writeAsEarlier(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

}  // namespace

// The running record is written every second while the history's whole copy
// (every record, for a Tolvi that reads only that) stays where it is: the
// record goes to a table of its own and settles beside the copy at quit, a
// set while after its first write, or with the next history written. The
// earlier Tolvi then reads every record and the newest running record.
TEST_F(DefaultsStoreTest, AnEarlierReaderFindsEveryRecordAndTheNewestRunningRecord) {
    enum class Settle { quit, interval, historyWritten };
    struct Case {
        const char* name;
        Settle by;
    };
    const Case cases[] = {
        {"at quit", Settle::quit},
        {"after the interval", Settle::interval},
        {"with the next history", Settle::historyWritten},
    };
    const QList<FocusRecord> records = history(150);
    const QList<FocusRecord> more = QList<FocusRecord>(history(1, "new")) + records;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir.path() + "/tolvi").removeRecursively();
        DefaultsStore::Options options = quick();
        options.settleAfter = c.by == Settle::interval ? 300ms : std::chrono::hours(1);
        auto store = std::make_unique<DefaultsStore>(path(), options);
        store->setData("native.records", FocusRecord::encodeList(records));
        store->setText("native.language", "ko");
        ASSERT_TRUE(store->waitForWrites());
        for (int n = 1; n <= 3; ++n) {
            store->setData("native.activeRecord", runningRecord(n));
            ASSERT_TRUE(store->waitForWrites());
        }
        if (c.by != Settle::interval) {
            // Not settled yet: the table with the history's copy was not written.
            EXPECT_EQ(rowsIn(path(), "defaults", "native.activeRecord"), 0);
            EXPECT_EQ(rowsIn(path(), "recent_defaults", "native.activeRecord"), 1);
        }
        QList<FocusRecord> expected = records;
        switch (c.by) {
            case Settle::quit:
                store.reset();
                break;
            case Settle::interval: {
                // The writer settles it by itself, with nothing else written.
                QElapsedTimer waited;
                waited.start();
                while (rowsOf(path(), "recent_defaults") != 0 && waited.elapsed() < 10000)
                    QThread::msleep(20);
                break;
            }
            case Settle::historyWritten:
                store->setData("native.records", FocusRecord::encodeList(more));
                ASSERT_TRUE(store->waitForWrites());
                expected = more;
                break;
        }
        EXPECT_EQ(FocusRecord::decodeList(readAsEarlier(path(), "native.records")), expected);
        EXPECT_EQ(readAsEarlier(path(), "native.activeRecord"), runningRecord(3));
        EXPECT_EQ(readAsEarlier(path(), "native.language"), "ko");
        EXPECT_EQ(rowsOf(path(), "recent_defaults"), 0);
        store.reset();
        DefaultsStore again(path(), quick());
        EXPECT_EQ(again.data("native.activeRecord"), runningRecord(3));
        EXPECT_EQ(storedHistory(again), expected.first(100));
    }
}

// A kill leaves the values written lately unsettled: this version reads
// them, an earlier one the history whole and the record settled last; the
// next quit settles them.
TEST_F(DefaultsStoreTest, AKillLosesNoValueWrittenLately) {
    const QList<FocusRecord> records = history(150);
    writeThenKill(path(), [&](DefaultsStore& store) {
        store.setData("native.activeRecord", runningRecord(1));
        store.setData("native.records", FocusRecord::encodeList(records));
        store.waitForWrites();
        store.setData("native.activeRecord", runningRecord(2));
        store.setText("native.language", "ko");
    });
    EXPECT_EQ(FocusRecord::decodeList(readAsEarlier(path(), "native.records")), records);
    EXPECT_EQ(readAsEarlier(path(), "native.activeRecord"), runningRecord(1));
    EXPECT_EQ(rowsOf(path(), "recent_defaults"), 2);
    {
        DefaultsStore store(path(), quick());
        EXPECT_TRUE(store.movedAsidePath().isEmpty());
        EXPECT_EQ(store.data("native.activeRecord"), runningRecord(2));
        EXPECT_EQ(store.text("native.language"), "ko");
        EXPECT_EQ(storedHistory(store), records.first(100));
    }
    EXPECT_EQ(readAsEarlier(path(), "native.activeRecord"), runningRecord(2));
    EXPECT_EQ(readAsEarlier(path(), "native.language"), "ko");
    EXPECT_EQ(rowsOf(path(), "recent_defaults"), 0);
}

// An earlier Tolvi that writes the file after this one was killed with
// values unsettled writes over them: what it wrote, removed or added is what
// this version then reads; a key it left alone keeps this version's newer
// value.
TEST_F(DefaultsStoreTest, AnEarlierWriterAfterAKillIsNotOverridden) {
    struct Case {
        const char* name;
        const char* sql;  // as the earlier Tolvi writes it; empty: it leaves the key alone
        const char* key;
        std::optional<Value> expected;
    };
    const Case cases[] = {
        {"written by it", "UPDATE defaults SET value = 'de' WHERE key = 'native.language'",
         "native.language", Value{Kind::Text, QStringLiteral("de")}},
        {"removed by it", "DELETE FROM defaults WHERE key = 'native.breakMinutes'",
         "native.breakMinutes", std::nullopt},
        {"added by it",
         "INSERT OR REPLACE INTO defaults(key, kind, value) VALUES('native.focusMinutes', 1, 40)",
         "native.focusMinutes", Value{Kind::Integer, qint64(40)}},
        {"left alone", "", "native.recording", Value{Kind::Boolean, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir.path() + "/tolvi").removeRecursively();
        writeThenKill(path(), [](DefaultsStore& store) {
            // Settled with the history, then written again.
            store.setText("native.language", "en");
            store.setInteger("native.breakMinutes", 5);
            store.setBoolean("native.recording", true);
            store.setData("native.records", FocusRecord::encodeList(history(3)));
            store.waitForWrites();
            store.setText("native.language", "ko");
            store.setInteger("native.breakMinutes", 15);
            store.setBoolean("native.recording", false);
            // Never settled.
            store.setInteger("native.focusMinutes", 25);
        });
        if (qstrlen(c.sql) > 0) writeAsEarlier(path(), c.sql);
        DefaultsStore store(path(), quick());
        EXPECT_EQ(store.value(c.key), c.expected);
        EXPECT_EQ(storedHistory(store), history(3));
    }
}

// A key removed is gone from both tables, wherever its value was: it never
// comes back from the one of values written lately.
TEST_F(DefaultsStoreTest, ARemovedKeyStaysRemoved) {
    struct Case {
        const char* name;
        std::function<void(DefaultsStore&)> write;
    };
    const auto settled = [](DefaultsStore& store) {
        store.setText("native.language", "en");
        store.setData("native.records", FocusRecord::encodeList(history(2)));
        store.waitForWrites();
    };
    const Case cases[] = {
        {"settled", settled},
        {"written lately", [](DefaultsStore& store) { store.setText("native.language", "ko"); }},
        {"settled, then written lately",
         [&](DefaultsStore& store) {
             settled(store);
             store.setText("native.language", "ko");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir.path() + "/tolvi").removeRecursively();
        writeThenKill(path(), [&](DefaultsStore& store) {
            c.write(store);
            store.waitForWrites();
            store.remove("native.language");
        });
        EXPECT_EQ(rowsIn(path(), "defaults", "native.language"), 0);
        EXPECT_EQ(rowsIn(path(), "recent_defaults", "native.language"), 0);
        DefaultsStore store(path(), quick());
        EXPECT_FALSE(store.contains("native.language"));
    }
}

// A damaged file gives up the values written lately too, over the settled
// ones, whether it is read through SQLite or page by page.
TEST_F(DefaultsStoreTest, ADamagedFileGivesUpTheValuesWrittenLately) {
    struct Case {
        const char* name;
        std::function<QList<int>()> page;  // the page to overwrite
    };
    const Case cases[] = {
        {"a page of the history's copy", [&] { return pagesOf(path(), "defaults", "overflow"); }},
        {"the first page", [] { return QList<int>{1}; }},
    };
    const QList<FocusRecord> records = history(50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir.path() + "/tolvi").removeRecursively();
        writeThenKill(path(), [&](DefaultsStore& store) {
            store.setText("native.language", "en");
            store.setData("native.activeRecord", runningRecord(1));
            store.setData("native.records", FocusRecord::encodeList(records));
            store.waitForWrites();
            store.setText("native.language", "ko");
            store.setData("native.activeRecord", runningRecord(2));
            store.setInteger("native.breakMinutes", 15);
        });
        // Everything in the file itself, as the page scan reads it.
        {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(path()).constData(), &db), SQLITE_OK);
            EXPECT_EQ(
                sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr),
                SQLITE_OK);
            sqlite3_close(db);
        }
        ASSERT_EQ(rowsOf(path(), "recent_defaults"), 3);
        const QList<int> pages = c.page();
        ASSERT_FALSE(pages.isEmpty());
        ASSERT_TRUE(overwritePage(path(), pages[pages.size() / 2]));
        {
            DefaultsStore store(path(), quick());
            EXPECT_FALSE(store.movedAsidePath().isEmpty());
            EXPECT_EQ(store.text("native.language"), "ko");
            EXPECT_EQ(store.data("native.activeRecord"), runningRecord(2));
            EXPECT_EQ(store.integer("native.breakMinutes"), 15);
            EXPECT_EQ(storedHistory(store), records);
        }
        // The repaired file holds them where every version reads them.
        EXPECT_EQ(readAsEarlier(path(), "native.language"), "ko");
        EXPECT_EQ(readAsEarlier(path(), "native.activeRecord"), runningRecord(2));
    }
}
