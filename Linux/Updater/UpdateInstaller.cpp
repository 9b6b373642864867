#include "Linux/Updater/UpdateInstaller.h"

#include <QBuffer>
#include <QFile>
#include <QSet>

namespace tolvi {

namespace {

const QString kStaging = QStringLiteral("/.tolvi-update");
const QString kPrevious = QStringLiteral("/.tolvi-previous");
const QString kStagedFiles = QStringLiteral("/files");
const QString kJournal = QStringLiteral("/journal");
// A desktop entry larger than this is not one of ours; it is copied as it is.
constexpr qint64 kMaxDesktopEntry = 256 * 1024;

QString parentOf(const QString& relative) {
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : relative.left(slash);
}

bool isDesktopEntry(const UstarEntry& entry) {
    return entry.path.startsWith(QLatin1String("share/applications/")) &&
           entry.path.endsWith(QLatin1String(".desktop")) && entry.size <= kMaxDesktopEntry;
}

// The program of an Exec line, quoted as desktop entries want it when needed.
QByteArray execArgument(const QString& path) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString value = path;
    if (std::any_of(path.begin(), path.end(), [](QChar c) { return reserved.contains(c); })) {
        QString quoted;
        for (const QChar c : path) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        value = QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    // The key file's own escapes come on top, and "%" starts a field code.
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return value.toUtf8();
}

}  // namespace

UpdateInstaller::UpdateInstaller(QString prefix, std::shared_ptr<InstallerFiles> files)
    : prefix_(std::move(prefix)),
      files_(files ? std::move(files) : std::make_shared<InstallerFiles>()) {}

QString UpdateInstaller::stagingFolder() const {
    return prefix_ + kStaging;
}

QString UpdateInstaller::previousFolder() const {
    return prefix_ + kPrevious;
}

QString UpdateInstaller::target(const QString& relative) const {
    return prefix_ + QLatin1Char('/') + relative;
}

UpdateInstaller::Result UpdateInstaller::fail(Result result, const QString& why) {
    error_ = why;
    return result;
}

bool UpdateInstaller::journal(const QByteArray& line) {
    return files_->appendLine(stagingFolder() + kJournal, line);
}

UpdateInstaller::Result UpdateInstaller::install(const QString& archivePath, qint64 signedSize) {
    QFile archive(archivePath);
    if (!archive.open(QIODevice::ReadOnly))
        return fail(Result::failed, QStringLiteral("the archive cannot be opened"));
    return install(archive, signedSize);
}

UpdateInstaller::Result UpdateInstaller::install(QIODevice& archive, qint64 signedSize) {
    error_.clear();
    if (!recover()) return fail(Result::failed, QStringLiteral("an earlier install is not undone"));
    if (archive.size() != signedSize)
        return fail(Result::refused, QStringLiteral("the archive is not of the signed size"));
    QString why;
    const auto entries = UstarReader::read(archive, signedSize, &why);
    if (!entries) return fail(Result::refused, why);
    if (!preflight(*entries)) return Result::failed;

    // The files replaced by the last update make room for this one's.
    if (!files_->removeTree(previousFolder()))
        return fail(Result::failed, QStringLiteral("the previous files cannot be removed"));
    if (!stage(archive, *entries)) {
        files_->removeTree(stagingFolder());
        return Result::failed;
    }
    if (!place(*entries)) {
        const QString reason = error_;
        if (recover()) error_ = reason;
        return Result::failed;
    }
    files_->removeTree(stagingFolder());
    return Result::installed;
}

bool UpdateInstaller::preflight(const QList<UstarEntry>& entries) {
    if (files_->kind(prefix_) != InstallerFiles::Kind::directory || !files_->writable(prefix_)) {
        error_ = QStringLiteral("the installation folder is not writable");
        return false;
    }
    QSet<QString> checked;
    for (const UstarEntry& entry : entries) {
        const auto existing = files_->kind(target(entry.path));
        const bool isFile = entry.kind == UstarEntry::Kind::file;
        if ((isFile && existing == InstallerFiles::Kind::directory) ||
            (!isFile && existing != InstallerFiles::Kind::none &&
             existing != InstallerFiles::Kind::directory)) {
            error_ =
                QStringLiteral("the installation has another kind of file at %1").arg(entry.path);
            return false;
        }
        // The folder this member is written into, or the nearest one that exists.
        QString folder = parentOf(entry.path);
        while (!folder.isEmpty() && files_->kind(target(folder)) == InstallerFiles::Kind::none)
            folder = parentOf(folder);
        const QString path = folder.isEmpty() ? prefix_ : target(folder);
        if (checked.contains(path)) continue;
        checked.insert(path);
        if (files_->kind(path) != InstallerFiles::Kind::directory || !files_->writable(path)) {
            error_ = QStringLiteral("%1 is not a writable folder").arg(path);
            return false;
        }
    }
    return true;
}

bool UpdateInstaller::makePath(const QString& root, const QString& relative, bool journaled) {
    if (relative.isEmpty()) return true;
    QString partial;
    for (const QString& part : relative.split(QLatin1Char('/'))) {
        partial += (partial.isEmpty() ? QString() : QStringLiteral("/")) + part;
        const QString path = root + QLatin1Char('/') + partial;
        const auto kind = files_->kind(path);
        if (kind == InstallerFiles::Kind::directory) continue;
        if (kind != InstallerFiles::Kind::none) {
            error_ = QStringLiteral("%1 is not a folder").arg(path);
            return false;
        }
        if (journaled && !journal("mkdir " + partial.toUtf8())) {
            error_ = QStringLiteral("the journal cannot be written");
            return false;
        }
        if (!files_->makeDirectory(path, 0755)) {
            error_ = QStringLiteral("%1 cannot be made").arg(path);
            return false;
        }
    }
    return true;
}

bool UpdateInstaller::stage(QIODevice& archive, const QList<UstarEntry>& entries) {
    const QString root = stagingFolder() + kStagedFiles;
    if (!files_->makeDirectory(stagingFolder(), 0700) || !files_->makeDirectory(root, 0700)) {
        error_ = QStringLiteral("the staging folder cannot be made");
        return false;
    }
    for (const UstarEntry& entry : entries) {
        if (entry.kind == UstarEntry::Kind::directory) {
            if (!makePath(root, entry.path, false)) return false;
            continue;
        }
        if (!makePath(root, parentOf(entry.path), false)) return false;
        if (!archive.seek(entry.dataOffset)) {
            error_ = QStringLiteral("the archive cannot be read");
            return false;
        }
        bool written = false;
        const QString path = root + QLatin1Char('/') + entry.path;
        if (isDesktopEntry(entry)) {
            QByteArray text = rewriteDesktopEntry(archive.read(entry.size));
            QBuffer buffer(&text);
            buffer.open(QIODevice::ReadOnly);
            written = files_->writeFile(path, entry.mode, buffer, text.size());
        } else {
            written = files_->writeFile(path, entry.mode, archive, entry.size);
        }
        if (!written) {
            error_ = QStringLiteral("%1 cannot be staged").arg(entry.path);
            return false;
        }
    }
    return true;
}

bool UpdateInstaller::place(const QList<UstarEntry>& entries) {
    if (!journal("begin")) {
        error_ = QStringLiteral("the journal cannot be written");
        return false;
    }
    QSet<QString> touched;
    for (const UstarEntry& entry : entries) {
        if (entry.kind == UstarEntry::Kind::directory) {
            if (!makePath(prefix_, entry.path, true)) return false;
            continue;
        }
        const QString parent = parentOf(entry.path);
        if (!makePath(prefix_, parent, true)) return false;
        const QString destination = target(entry.path);
        const bool replaces = files_->kind(destination) != InstallerFiles::Kind::none;
        if (!journal(QByteArray("file ") + (replaces ? '1' : '0') + ' ' + entry.path.toUtf8())) {
            error_ = QStringLiteral("the journal cannot be written");
            return false;
        }
        if (replaces) {
            if (files_->kind(previousFolder()) == InstallerFiles::Kind::none &&
                !files_->makeDirectory(previousFolder(), 0700)) {
                error_ = QStringLiteral("the folder for the previous files cannot be made");
                return false;
            }
            if (!makePath(previousFolder(), parent, false)) return false;
            if (!files_->rename(destination, previousFolder() + QLatin1Char('/') + entry.path)) {
                error_ = QStringLiteral("%1 cannot be moved aside").arg(entry.path);
                return false;
            }
        }
        if (!files_->rename(stagingFolder() + kStagedFiles + QLatin1Char('/') + entry.path,
                            destination)) {
            error_ = QStringLiteral("%1 cannot be replaced").arg(entry.path);
            return false;
        }
        touched.insert(parent.isEmpty() ? prefix_ : target(parent));
    }
    for (const QString& folder : touched) files_->syncDirectory(folder);
    if (!journal("done")) {
        error_ = QStringLiteral("the journal cannot be written");
        return false;
    }
    return true;
}

bool UpdateInstaller::recover() {
    if (files_->kind(stagingFolder()) == InstallerFiles::Kind::none) return true;
    QList<QByteArray> lines = files_->readFile(stagingFolder() + kJournal).split('\n');
    lines.removeAll(QByteArray());
    const bool begun = !lines.isEmpty() && lines.last() != "done";
    if (begun) {
        if (!rollBack(lines)) return false;
        // It held only what was just moved back.
        files_->removeTree(previousFolder());
    }
    files_->removeTree(stagingFolder());
    return true;
}

bool UpdateInstaller::rollBack(const QList<QByteArray>& lines) {
    bool ok = true;
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (line->startsWith("file ") && line->size() > 7) {
            const QString relative = QString::fromUtf8(line->mid(7));
            const QString destination = target(relative);
            if (line->at(5) == '1') {
                const QString kept = previousFolder() + QLatin1Char('/') + relative;
                // Not there: the old file was never moved, and still stands.
                if (files_->kind(kept) != InstallerFiles::Kind::none &&
                    !files_->rename(kept, destination)) {
                    error_ = QStringLiteral("%1 cannot be put back").arg(relative);
                    ok = false;
                }
            } else if (files_->kind(destination) == InstallerFiles::Kind::file &&
                       !files_->removeFile(destination)) {
                error_ = QStringLiteral("%1 cannot be removed").arg(relative);
                ok = false;
            }
        } else if (line->startsWith("mkdir ")) {
            // Only when empty; a folder that still holds something stays.
            files_->removeDirectory(target(QString::fromUtf8(line->mid(6))));
        }
    }
    return ok;
}

QByteArray UpdateInstaller::rewriteDesktopEntry(const QByteArray& text) const {
    const QByteArray program = (prefix_ + QStringLiteral("/bin/tolvi")).toUtf8();
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray& line : lines) {
        for (const QByteArray& key : {QByteArray("Exec="), QByteArray("TryExec=")}) {
            if (!line.startsWith(key)) continue;
            const QByteArray value = line.mid(key.size());
            const qsizetype space = value.indexOf(' ');
            const QByteArray first = space < 0 ? value : value.left(space);
            if (first != "tolvi" && !first.endsWith("/bin/tolvi")) continue;
            const QByteArray rest = space < 0 ? QByteArray() : value.mid(space);
            // TryExec is a plain path; Exec a command line.
            const QByteArray replacement = key == "Exec="
                                               ? execArgument(QString::fromUtf8(program))
                                               : QByteArray(program).replace("\\", "\\\\");
            line = key + replacement + rest;
        }
    }
    return lines.join('\n');
}

}  // namespace tolvi
