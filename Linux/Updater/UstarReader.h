#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

class QIODevice;

namespace tolvi {

// One member of an update archive, as it may be installed.
struct UstarEntry {
    enum class Kind { file, directory };

    // Relative, "/"-separated, one of Tolvi's own paths, without a trailing "/".
    QString path;
    Kind kind = Kind::file;
    // 0755 or 0644 for a file (executable or not), 0755 for a folder: no other
    // bits of the archived mode survive.
    int mode = 0644;
    qint64 size = 0;
    // Where the member's bytes start in the archive.
    qint64 dataOffset = 0;
};

// Reads the headers of a POSIX ustar archive and refuses anything an update
// must not hold: links, devices, fifos, extended headers, absolute paths,
// ".." or "." parts, any path that is not one of Tolvi's own files ("bin/tolvi",
// "bin/libtolvi_*.so", "share/tolvi/…", its desktop entry, its icons under
// "share/icons/hicolor/*/apps/", its GNOME Shell extension under
// "share/gnome-shell/extensions/tolvi@tolvi.app/") or a folder leading to one, the same path
// twice, a file where another member needs a folder, and members that run
// past the end of the archive or past `limit` bytes.
class UstarReader {
public:
    // The members in archive order, or nothing with the reason in `error`.
    static std::optional<QList<UstarEntry>> read(QIODevice& archive, qint64 limit,
                                                 QString* error = nullptr);
};

}  // namespace tolvi
