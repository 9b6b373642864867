#pragma once

#include <csignal>

#include <QSet>
#include <QString>

#include "Linux/Updater/InstallerFiles.h"

namespace tolvi::test {

// The real file system with faults on demand: folders that read as not
// writable (tests run as root, where chmod stops nothing), and a rename that
// fails, or kills the process, when the installer comes to it.
class FaultyFiles : public InstallerFiles {
public:
    QSet<QString> readOnly;
    // The n-th rename (from 1) fails, or kills the process when `kill` is set.
    int faultAtRename = 0;
    bool kill = false;
    int renames = 0;

    bool writable(const QString& path) override {
        return !readOnly.contains(path) && InstallerFiles::writable(path);
    }
    bool rename(const QString& from, const QString& to) override {
        if (++renames == faultAtRename) {
            if (kill) std::raise(SIGKILL);
            errno = EACCES;
            return false;
        }
        return InstallerFiles::rename(from, to);
    }
};

}  // namespace tolvi::test
