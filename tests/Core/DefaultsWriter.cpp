// A second process for the defaults store's tests.
//
//   defaults_writer <store>
//       Writes until it is killed, reporting each committed write on standard
//       output: "<n>\n" after key "k<n mod 100>" holds n.
//   defaults_writer --history <store>
//       Stores ever longer histories through the store's writer thread until
//       it is killed: "<n>\n" once the list of n records has committed.
//   defaults_writer --repair <store> <step>
//       Opens the (damaged) store and is killed by SIGKILL at that step of
//       its repair (a DefaultsStore::RepairStep, as a number).
//   defaults_writer --lock <store> [ms] | --hold-write <store> | --fill <file> | --read-only
//   <mount>
//       Holds the store's file exclusively, holds a write transaction on it,
//       fills the disk with <file>, or makes the mounted file system
//       read-only; prints "held", and on a line from standard input (or after
//       [ms] milliseconds) lets go, prints "released" and exits.
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "Core/DefaultsStore.h"
#include "Core/FocusRecord.h"

namespace {

int writeUntilKilled(const QString& path) {
    vorodudov::DefaultsStore store(path);
    const QByteArray blob(2000, 'x');
    for (long long n = 0;; ++n) {
        const QString key = QStringLiteral("k%1").arg(n % 100);
        if (n % 3 == 0) {
            store.setData(key, QByteArray::number(n) + blob);
        } else {
            store.setInteger(key, n);
        }
        if (!store.waitForWrites()) return 1;
        std::printf("%lld\n", n);
        std::fflush(stdout);
    }
}

// Each record about 20 KB, so a list soon takes a while to encode and write.
int writeHistoriesUntilKilled(const QString& path) {
    vorodudov::DefaultsStore store(path);
    QList<vorodudov::FocusRecord> list;
    for (int n = 1;; ++n) {
        vorodudov::FocusRecord record(QStringLiteral("record-%1").arg(n),
                                      vorodudov::Instant(700000000.0 + n));
        for (int i = 0; i < 50; ++i) {
            record.evidence << QStringLiteral("line %1 of record %2 ").arg(i).arg(n) +
                                   QString(380, QChar(u'a' + n % 26));
        }
        list.prepend(record);
        store.setEncoded(QStringLiteral("native.records"),
                         [list] { return vorodudov::FocusRecord::encodeList(list); });
        if (!store.waitForWrites()) return 1;
        std::printf("%d\n", n);
        std::fflush(stdout);
    }
}

bool exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK) return true;
    std::fprintf(stderr, "%s: %s\n", sql, error ? error : "failed");
    sqlite3_free(error);
    return false;
}

// How long to hold without being told; negative: until told.
int holdFor = -1;

void holdUntilTold() {
    std::printf("held\n");
    std::fflush(stdout);
    if (holdFor >= 0) {
        ::usleep(useconds_t(holdFor) * 1000);
        return;
    }
    std::string line;
    std::getline(std::cin, line);
}

void released() {
    std::printf("released\n");
    std::fflush(stdout);
}

int holdDatabase(const QString& path, bool exclusive) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        return 1;
    }
    sqlite3_busy_timeout(db, 5000);
    // In WAL mode only the exclusive locking mode keeps readers out.
    const bool held = exclusive ? exec(db, "PRAGMA locking_mode=EXCLUSIVE") &&
                                      exec(db, "BEGIN EXCLUSIVE") && exec(db, "COMMIT")
                                : exec(db, "BEGIN IMMEDIATE");
    if (!held) return 1;
    holdUntilTold();
    if (!exclusive) exec(db, "ROLLBACK");
    sqlite3_close(db);
    released();
    return 0;
}

int fill(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    const QByteArray block(4096, 'f');
    while (file.write(block) == block.size() && file.flush()) {
    }
    file.close();
    holdUntilTold();
    QFile::remove(path);
    released();
    return 0;
}

int readOnly(const QString& mount) {
    const QByteArray target = QFile::encodeName(mount);
    if (::mount(nullptr, target.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        std::fprintf(stderr, "remount read-only: %s\n", std::strerror(errno));
        return 1;
    }
    holdUntilTold();
    if (::mount(nullptr, target.constData(), nullptr, MS_REMOUNT, nullptr) != 0) return 1;
    released();
    return 0;
}

}  // namespace

int killedWhileRepairing(const QString& path, int step) {
    vorodudov::DefaultsStore::Options options;
    options.repairStep = [step](vorodudov::DefaultsStore::RepairStep at) {
        if (int(at) == step) ::raise(SIGKILL);
    };
    vorodudov::DefaultsStore store(path, options);
    // Not killed: the step never came.
    return 3;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 2) return writeUntilKilled(QString::fromLocal8Bit(argv[1]));
    if (argc == 4) holdFor = std::atoi(argv[3]);
    if (argc != 3 && argc != 4) return 2;
    const std::string mode = argv[1];
    const QString path = QString::fromLocal8Bit(argv[2]);
    if (mode == "--history") return writeHistoriesUntilKilled(path);
    if (mode == "--repair") return killedWhileRepairing(path, holdFor);
    if (mode == "--lock") return holdDatabase(path, true);
    if (mode == "--hold-write") return holdDatabase(path, false);
    if (mode == "--fill") return fill(path);
    if (mode == "--read-only") return readOnly(path);
    return 2;
}
