#include "Linux/Updater/PrivateFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

namespace tolvi {

namespace {

// Deeper than anything we write; keeps a strange tree from eating the stack.
constexpr int kMaxDepth = 32;

bool validName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

QByteArray native(const QString& name) {
    return QFile::encodeName(name);
}

// Makes every missing folder of `path` with mode 0700, as the XDG base
// directories ask; true when the last one was made here.
bool makePath(const QByteArray& path) {
    bool made = false;
    for (qsizetype slash = 1; slash <= path.size(); ++slash) {
        if (slash < path.size() && path[slash] != '/') continue;
        made = ::mkdir(path.left(slash).constData(), 0700) == 0;
    }
    return made;
}

bool removeAt(int folder, const char* name, int depth) {
    if (::unlinkat(folder, name, 0) == 0 || errno == ENOENT) return true;
    if (errno != EISDIR || depth >= kMaxDepth) return false;
    const int inner = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0) return false;
    DIR* dir = ::fdopendir(inner);
    if (!dir) {
        ::close(inner);
        return false;
    }
    bool ok = true;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        ok = removeAt(inner, entry->d_name, depth + 1) && ok;
    }
    ::closedir(dir);
    return ::unlinkat(folder, name, AT_REMOVEDIR) == 0 && ok;
}

}  // namespace

PrivateFolder::PrivateFolder(QString path) : path_(std::move(path)) {
    if (!path_.startsWith(QLatin1Char('/'))) {
        refusal_ = QStringLiteral("it is not an absolute path");
        return;
    }
    const QByteArray where = native(path_);
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    bool made = false;
    int fd = ::open(where.constData(), kFlags);
    if (fd < 0 && errno == ENOENT) {
        made = makePath(where);
        fd = ::open(where.constData(), kFlags);
    }
    if (fd < 0) {
        refusal_ = errno == ELOOP || errno == ENOTDIR
                       ? QStringLiteral("it is a link or not a folder")
                       : QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    struct stat st {};
    // The umask may have taken bits from a folder made here.
    if (::fstat(fd, &st) == 0 && made && st.st_uid == ::geteuid() && (st.st_mode & 07777) != 0700 &&
        ::fchmod(fd, 0700) == 0)
        ::fstat(fd, &st);
    if (!S_ISDIR(st.st_mode)) {
        refusal_ = QStringLiteral("it is not a folder");
    } else if (st.st_uid != ::geteuid()) {
        refusal_ = QStringLiteral("it belongs to another user (uid %1)").arg(st.st_uid);
    } else if ((st.st_mode & 07777) != 0700) {
        refusal_ = QStringLiteral("its mode is %1, not 700").arg(st.st_mode & 07777, 0, 8);
    } else {
        fd_ = fd;
        return;
    }
    ::close(fd);
}

PrivateFolder::~PrivateFolder() {
    if (fd_ >= 0) ::close(fd_);
}

PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept
    : path_(std::move(other.path_)), refusal_(std::move(other.refusal_)), fd_(other.fd_) {
    other.fd_ = -1;
}

QStringList PrivateFolder::entries() const {
    QStringList names;
    if (fd_ < 0) return names;
    const int copy = ::dup(fd_);
    DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
    if (!dir) {
        if (copy >= 0) ::close(copy);
        return names;
    }
    // A duplicate shares the read position: start from the top.
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names << QFile::decodeName(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

std::unique_ptr<QFile> PrivateFolder::openRead(const QString& name, qint64 maxSize) const {
    if (fd_ < 0 || !validName(name)) return nullptr;
    // Non-blocking, so a fifo in the file's place cannot hold the open up.
    const int fd =
        ::openat(fd_, native(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (maxSize >= 0 && st.st_size > maxSize)) {
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

std::unique_ptr<QFile> PrivateFolder::create(const QString& name) {
    if (fd_ < 0 || !validName(name) || !remove(name)) return nullptr;
    const int fd = ::openat(fd_, native(name).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    auto file = std::make_unique<QFile>();
    if (::fchmod(fd, 0600) != 0 ||
        !file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ::unlinkat(fd_, native(name).constData(), 0);
        return nullptr;
    }
    return file;
}

bool PrivateFolder::write(const QString& name, const QByteArray& data) {
    const auto file = create(name);
    if (!file) return false;
    bool ok = file->write(data) == data.size() && file->flush() && ::fsync(file->handle()) == 0;
    file->close();
    ok = ok && file->error() == QFileDevice::NoError;
    if (!ok) remove(name);
    return ok;
}

bool PrivateFolder::rename(const QString& from, const QString& to) {
    return fd_ >= 0 && validName(from) && validName(to) &&
           ::renameat(fd_, native(from).constData(), fd_, native(to).constData()) == 0;
}

bool PrivateFolder::remove(const QString& name) {
    return fd_ >= 0 && validName(name) && removeAt(fd_, native(name).constData(), 0);
}

bool PrivateFolder::sync() {
    return fd_ >= 0 && ::fsync(fd_) == 0;
}

}  // namespace tolvi
