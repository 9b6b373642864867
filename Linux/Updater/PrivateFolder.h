#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class QFile;

namespace tolvi {

// A folder that only this user can enter, held open by descriptor. It is
// checked once, when opened: a real folder (not a link), owned by this user,
// mode 0700. From then on every file is read, written, renamed and removed
// relative to that descriptor, so nothing lands outside the folder that was
// checked even when its path is swapped for a link meanwhile; no link inside
// it is ever followed, and every file written is created anew.
//
// Names are single entries of the folder: no "/", never "." or "..".
class PrivateFolder {
public:
    // Opens `path`, making it (and any missing parent, 0700) when it does not
    // exist. `valid()` tells whether it passed; `refusal()` says why not.
    explicit PrivateFolder(QString path);
    ~PrivateFolder();
    PrivateFolder(PrivateFolder&& other) noexcept;
    PrivateFolder& operator=(PrivateFolder&&) = delete;
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    bool valid() const { return fd_ >= 0; }
    QString refusal() const { return refusal_; }
    QString path() const { return path_; }

    // Every entry, hidden ones included.
    QStringList entries() const;
    // A regular file of this user, opened for reading, when it is at most
    // `maxSize` bytes (negative: any size); null otherwise.
    std::unique_ptr<QFile> openRead(const QString& name, qint64 maxSize = -1) const;
    // A new, empty file of mode 0600 in place of whatever entry had the name.
    std::unique_ptr<QFile> create(const QString& name);
    // `data` as the whole of a new file `name`, flushed to the disk.
    bool write(const QString& name, const QByteArray& data);
    // Moves `from` over `to`, within the folder.
    bool rename(const QString& from, const QString& to);
    // Removes an entry; a folder with everything in it.
    bool remove(const QString& name);
    // Flushes the folder's entries to the disk.
    bool sync();

private:
    QString path_;
    QString refusal_;
    int fd_ = -1;
};

}  // namespace tolvi
