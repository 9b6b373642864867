#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QIODevice;

namespace tolvi {

// Every file operation the installer makes, one virtual call each, so tests
// can fail or stop it at any step. Tests run as root, where permissions stop
// nothing, so an unwritable file is faked here rather than made with chmod.
class InstallerFiles {
public:
    enum class Kind { none, file, directory, other };

    virtual ~InstallerFiles() = default;

    // What is at `path`, without following a last symbolic link.
    virtual Kind kind(const QString& path);
    // Whether this user may write into `path` (the probe, access(W_OK)).
    virtual bool writable(const QString& path);
    virtual bool makeDirectory(const QString& path, int mode);
    // Removes an empty folder.
    virtual bool removeDirectory(const QString& path);
    virtual bool removeFile(const QString& path);
    // Removes a folder and everything in it; true when nothing is left.
    virtual bool removeTree(const QString& path);
    // Moves a file or folder within one file system, replacing a file there.
    virtual bool rename(const QString& from, const QString& to);
    // Creates `path` (it must not exist) with `mode`, writes `size` bytes of
    // `source` from its current position, and flushes them to the disk.
    virtual bool writeFile(const QString& path, int mode, QIODevice& source, qint64 size);
    // Appends one line to the journal and flushes it to the disk.
    virtual bool appendLine(const QString& path, const QByteArray& line);
    virtual QByteArray readFile(const QString& path);
    // Flushes a folder's entries (renames and new files) to the disk.
    virtual bool syncDirectory(const QString& path);
};

}  // namespace tolvi
