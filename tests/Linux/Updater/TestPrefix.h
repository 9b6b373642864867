#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <ostream>

namespace tolvi::test {

// Writes `data` to `path` (folders made as needed) with `mode`.
inline bool writeFile(const QString& path, const QByteArray& data, int mode = 0644) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        return false;
    file.close();
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

// The permission bits of `path`, setuid and the like included.
inline int modeOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 07777);
}

inline QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file and folder below `path` with its kind, mode, owner and
// contents, so a test sees any change at all.
inline QMap<QString, QString> snapshotOf(const QString& path) {
    QMap<QString, QString> all;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QFileInfo info(file);
        const QString relative = QDir(path).relativeFilePath(file);
        const QString owner = info.ownerId() == ::geteuid()
                                  ? QString()
                                  : QStringLiteral(" of %1").arg(info.ownerId());
        if (info.isSymLink()) {
            all[relative] = "link " + info.symLinkTarget();
        } else if (info.isDir()) {
            all[relative] = QStringLiteral("folder %1").arg(modeOf(file), 0, 8) + owner;
        } else {
            all[relative] = QStringLiteral("file %1").arg(modeOf(file), 0, 8) + owner + " " +
                            QString::fromUtf8(contentsOf(file));
        }
    }
    return all;
}

// An installation the way `make install` lays it out, in a temporary folder.
class TestPrefix {
public:
    TestPrefix() : path(dir.path()) {
        writeFile(path + "/bin/tolvi", "old tolvi", 0755);
        writeFile(path + "/share/tolvi/Info.json", "old info");
        writeFile(path + "/share/tolvi/assets/a.txt", "old a");
        writeFile(path + "/share/applications/app.tolvi.Tolvi.desktop",
                  "[Desktop Entry]\nExec=" + path.toUtf8() + "/bin/tolvi %u\n");
    }

    QMap<QString, QString> snapshot() const { return snapshotOf(path); }

    QTemporaryDir dir;
    QString path;
};

// The release archive as the README makes it: GNU tar in ustar form over a
// tree holding bin/ and share/.
inline QByteArray releaseArchive(const QString& folder, const QString& output) {
    QProcess tar;
    tar.start(QStringLiteral("tar"), {"--format=ustar", "--owner=0", "--group=0", "-C", folder,
                                      "-cf", output, "bin", "share"});
    if (!tar.waitForFinished(30000) || tar.exitCode() != 0) return {};
    return contentsOf(output);
}

// A newer release of the installation above: bin/tolvi and one data file
// replaced, a new file and a new folder, the desktop entry with a bare Exec.
inline QByteArray newRelease(const QString& scratch) {
    const QString tree = scratch + "/tree";
    writeFile(tree + "/bin/tolvi", "new tolvi", 04777);
    writeFile(tree + "/share/tolvi/Info.json", "new info", 0666);
    writeFile(tree + "/share/tolvi/assets/b.txt", "new b");
    writeFile(tree + "/share/tolvi/fresh/c.txt", "new c", 0600);
    writeFile(tree + "/share/applications/app.tolvi.Tolvi.desktop",
              "[Desktop Entry]\nExec=tolvi %u\nTryExec=tolvi\n"
              "[Desktop Action start]\nExec=tolvi tolvi://start\n");
    return releaseArchive(tree, scratch + "/release.tar");
}

}  // namespace tolvi::test

inline void PrintTo(const QMap<QString, QString>& map, std::ostream* os) {
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        *os << "\n  " << it.key().toStdString() << ": " << it.value().toStdString();
}
