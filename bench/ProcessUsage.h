#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>
#include <algorithm>
#include <utility>

namespace tolvi::bench {

// Kilobytes of one line of /proc/self/status ("VmRSS:", "VmHWM:"), or -1.
inline long statusKilobytes(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key)) + 1).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// A number from a line of /proc/<pid>/status or of a task's status, or -1.
inline long statusValue(const QString& path, const char* key) {
    QFile status(path);
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key)) + 1).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Another process's resident memory in kilobytes, or -1.
inline long residentKilobytes(qint64 pid) {
    return statusValue(QStringLiteral("/proc/%1/status").arg(pid), "VmRSS:");
}

// Another process's proportional set size in kilobytes (its share of the
// pages it maps with others), or -1.
inline long proportionalKilobytes(qint64 pid) {
    return statusValue(QStringLiteral("/proc/%1/smaps_rollup").arg(pid), "Pss:");
}

// Another process's resident kilobytes by what is mapped, in groups a
// reader can weigh: "program" (its own executable), "icu", "sqlite", "qt"
// (Qt's libraries and plugins), "fonts", "heap" (the heap and anonymous
// memory, thread stacks included) and "other" (every other library or file).
inline QMap<QByteArray, long> residentByGroup(qint64 pid) {
    QMap<QByteArray, long> groups;
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly)) return groups;
    const QByteArray program =
        QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)).toLocal8Bit();
    QByteArray group;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const int space = line.indexOf(' ');
        const int dash = line.indexOf('-');
        if (dash > 0 && space > dash) {  // a mapping's first line: range, flags, ..., path
            const QList<QByteArray> fields = line.simplified().split(' ');
            const QByteArray path = fields.size() > 5 ? fields.mid(5).join(' ') : QByteArray();
            const QByteArray file = path.mid(path.lastIndexOf('/') + 1);
            if (path.isEmpty() || path.startsWith('[')) {
                group = "heap";
            } else if (path == program) {
                group = "program";
            } else if (file.startsWith("libicu")) {
                group = "icu";
            } else if (file.startsWith("libsqlite3")) {
                group = "sqlite";
            } else if (file.startsWith("libQt6") || path.contains("/qt6/plugins/")) {
                group = "qt";
            } else if (file.endsWith(".ttf") || file.endsWith(".otf") || file.endsWith(".ttc") ||
                       file.endsWith("-le64.cache-8")) {
                group = "fonts";
            } else {
                group = "other";
            }
        } else if (line.startsWith("Rss:")) {
            groups[group] += line.mid(4).trimmed().split(' ').value(0).toLong();
        }
    }
    return groups;
}

// Which of `names` (file-name prefixes such as "libcrypto.so") another
// process maps now.
inline QList<QByteArray> mappedLibraries(qint64 pid, const QList<QByteArray>& names) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    QList<QByteArray> found;
    if (!maps.open(QIODevice::ReadOnly)) return found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QByteArray file = line.mid(line.lastIndexOf('/') + 1);
        for (const QByteArray& name : names) {
            if (file.startsWith(name) && !found.contains(name)) found << name;
        }
    }
    return found;
}

// Every time a thread of another process was switched out: its wake-ups.
inline long contextSwitches(qint64 pid) {
    long total = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString status = tasks + "/" + task + "/status";
        total += std::max(0L, statusValue(status, "voluntary_ctxt_switches:"));
        total += std::max(0L, statusValue(status, "nonvoluntary_ctxt_switches:"));
    }
    return total;
}

// Resident and peak resident memory in MiB (0 where unknown).
inline std::pair<double, double> residentMemory() {
    const long rss = statusKilobytes("VmRSS:");
    const long peak = statusKilobytes("VmHWM:");
    return {rss < 0 ? 0.0 : rss / 1024.0, peak < 0 ? 0.0 : peak / 1024.0};
}

// Makes the peak resident size start again from the current one.
inline void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

// User and system CPU seconds of a getrusage() reading, or of the process now.
inline double cpuSeconds(const rusage& usage) {
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
inline double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpuSeconds(usage);
}

// User and system CPU seconds of another process so far, or -1.
inline double cpuSecondsOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) return -1;
    // The command name may hold spaces: the fields start after its ')'.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    // utime and stime: fields 14 and 15 of the whole line.
    const long ticks = sysconf(_SC_CLK_TCK);
    return (fields[11].toDouble() + fields[12].toDouble()) / double(ticks > 0 ? ticks : 100);
}

// What one thread of a process has cost so far: its name, how often it was
// switched out (its wake-ups) and its CPU time, exact to the nanosecond; and
// its id, so that two readings can be matched thread by thread.
struct ThreadUsage {
    QByteArray name;
    long switches = 0;
    double cpuSeconds = 0;
    long tid = 0;
};

// Every thread of the process `pid` (0 for this one) now.
inline QList<ThreadUsage> threadUsage(qint64 pid = 0) {
    const QString tasks =
        pid == 0 ? QStringLiteral("/proc/self/task") : QStringLiteral("/proc/%1/task").arg(pid);
    QList<ThreadUsage> threads;
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        ThreadUsage usage;
        usage.tid = task.toLong();
        QFile status(tasks + "/" + task + "/status");
        if (!status.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            const QByteArray value = line.mid(line.indexOf(':') + 1).trimmed();
            if (line.startsWith("Name:")) usage.name = value;
            if (line.startsWith("voluntary_ctxt_switches:") ||
                line.startsWith("nonvoluntary_ctxt_switches:")) {
                usage.switches += value.toLong();
            }
        }
        QFile schedstat(tasks + "/" + task + "/schedstat");
        if (schedstat.open(QIODevice::ReadOnly)) {
            usage.cpuSeconds = schedstat.readAll().split(' ').value(0).toDouble() / 1e9;
        }
        threads << usage;
    }
    return threads;
}

// The same summed over the threads.
inline ThreadUsage processUsage(qint64 pid = 0) {
    ThreadUsage total;
    for (const ThreadUsage& thread : threadUsage(pid)) {
        total.switches += thread.switches;
        total.cpuSeconds += thread.cpuSeconds;
    }
    return total;
}

}  // namespace tolvi::bench
