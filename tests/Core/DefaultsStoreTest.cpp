#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <csignal>
#include <limits>

#include "Core/DefaultsStore.h"

using namespace vorodudov;

namespace {

class DefaultsStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.path() + "/tolvi/defaults.sqlite3"; }
};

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

TEST_F(DefaultsStoreTest, DamagedFilesAreMovedAsideNeverDeleted) {
    struct Case {
        const char* name;
        QByteArray content;
    };
    QByteArray truncated;
    {
        DefaultsStore store(path());
        for (int i = 0; i < 200; ++i) store.setData(QString("k%1").arg(i), QByteArray(500, 'v'));
    }
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        truncated = f.readAll();
    }
    // A checkpointed database with its middle pages overwritten.
    QByteArray scribbled = truncated;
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
        DefaultsStore store(path());
        ASSERT_FALSE(store.movedAsidePath().isEmpty());
        QFile kept(store.movedAsidePath());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.content);
        // The fresh store works and keeps what it is given.
        EXPECT_FALSE(store.contains("k1"));
        store.setText("native.language", "ko");
        DefaultsStore again(path());
        EXPECT_TRUE(again.movedAsidePath().isEmpty());
        EXPECT_EQ(again.text("native.language"), "ko");
    }
}

TEST_F(DefaultsStoreTest, UnusablePathStillGivesAWorkingStore) {
    // The store's folder is a file, so nothing can be created there.
    QFile blocker(dir.path() + "/blocked");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DefaultsStore store(dir.path() + "/blocked/defaults.sqlite3");
    store.setBoolean("x", true);
    EXPECT_EQ(store.boolean("x"), true);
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
        EXPECT_EQ(store.kind(key),
                  value % 3 == 0 ? DefaultsStore::Kind::Data : DefaultsStore::Kind::Integer);
    }
}
