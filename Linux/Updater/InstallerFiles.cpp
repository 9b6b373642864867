#include "Linux/Updater/InstallerFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <cerrno>
#include <cstdio>

namespace tolvi {

namespace {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

bool writeAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

}  // namespace

InstallerFiles::Kind InstallerFiles::kind(const QString& path) {
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0) return Kind::none;
    if (S_ISREG(st.st_mode)) return Kind::file;
    if (S_ISDIR(st.st_mode)) return Kind::directory;
    return Kind::other;
}

bool InstallerFiles::writable(const QString& path) {
    return ::access(native(path).constData(), W_OK) == 0;
}

bool InstallerFiles::makeDirectory(const QString& path, int mode) {
    if (::mkdir(native(path).constData(), mode_t(mode)) != 0) return false;
    // The umask may have taken bits away.
    return ::chmod(native(path).constData(), mode_t(mode)) == 0;
}

bool InstallerFiles::removeDirectory(const QString& path) {
    return ::rmdir(native(path).constData()) == 0;
}

bool InstallerFiles::removeFile(const QString& path) {
    return ::unlink(native(path).constData()) == 0;
}

bool InstallerFiles::removeTree(const QString& path) {
    if (kind(path) == Kind::none) return true;
    if (kind(path) != Kind::directory) return removeFile(path);
    return QDir(path).removeRecursively();
}

bool InstallerFiles::rename(const QString& from, const QString& to) {
    return ::rename(native(from).constData(), native(to).constData()) == 0;
}

bool InstallerFiles::writeFile(const QString& path, int mode, QIODevice& source, qint64 size) {
    const int fd = ::open(native(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode_t(mode)) == 0;
    QByteArray buffer(int(qMin<qint64>(size, 1 << 20)), Qt::Uninitialized);
    while (ok && size > 0) {
        const qint64 n = source.read(buffer.data(), qMin<qint64>(size, buffer.size()));
        ok = n > 0 && writeAll(fd, buffer.constData(), n);
        size -= n;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok) ::unlink(native(path).constData());
    return ok;
}

bool InstallerFiles::appendLine(const QString& path, const QByteArray& line) {
    const int fd = ::open(native(path).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const QByteArray text = line + '\n';
    bool ok = writeAll(fd, text.constData(), text.size()) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    return ok;
}

QByteArray InstallerFiles::readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

bool InstallerFiles::syncDirectory(const QString& path) {
    const int fd = ::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace tolvi
