#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "Linux/Updater/InstallerFiles.h"
#include "Linux/Updater/UstarReader.h"

namespace tolvi {

// Installs an update archive into an installation prefix ("<prefix>/bin",
// "<prefix>/share"), all or nothing.
//
// The archive is read and checked whole before anything is written. Its files
// are staged in "<prefix>/.tolvi-update/" (the same file system, so every
// move is a rename) and flushed to the disk; then each replaced file moves to
// "<prefix>/.tolvi-previous/" and the new one takes its place. A journal in
// the staging folder records each step before it is made, so an install cut
// short at any point, by a failure or by the process being killed, is undone
// from it: at once for a failure, at the next start (`recover()`) for a kill.
class UpdateInstaller {
public:
    enum class Result {
        installed,
        refused,  // the archive is not one we install; the prefix is untouched
        failed    // the prefix could not take it; whatever was done is undone
    };

    explicit UpdateInstaller(QString prefix, std::shared_ptr<InstallerFiles> files = nullptr);

    // `archive` is read from where it stands: the bytes that were verified.
    Result install(QIODevice& archive, qint64 signedSize);
    Result install(const QString& archivePath, qint64 signedSize);
    // Undoes an install that stopped half way. True when nothing is left to
    // undo; false when a step could not be undone (the journal stays for the
    // next try).
    bool recover();
    // Why the last install was refused or failed.
    QString error() const { return error_; }

    QString prefix() const { return prefix_; }
    QString stagingFolder() const;
    QString previousFolder() const;

private:
    QString target(const QString& relative) const;
    bool preflight(const QList<UstarEntry>& entries);
    bool stage(QIODevice& archive, const QList<UstarEntry>& entries);
    bool place(const QList<UstarEntry>& entries);
    bool makePath(const QString& root, const QString& relative, bool journal);
    bool rollBack(const QList<QByteArray>& journal);
    bool journal(const QByteArray& line);
    QByteArray rewriteDesktopEntry(const QByteArray& text) const;
    Result fail(Result result, const QString& why);

    QString prefix_;
    std::shared_ptr<InstallerFiles> files_;
    QString error_;
};

}  // namespace tolvi
