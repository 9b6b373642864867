#include "Shared/Engine/SoundServerWait.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <algorithm>

namespace tolvi {

SoundServerWait::SoundServerWait(std::function<void()> attempt, std::function<void()> gaveUp,
                                 QObject* parent)
    : QObject(parent), attempt_(std::move(attempt)), gaveUp_(std::move(gaveUp)) {
    next_.setSingleShot(true);
    connect(&next_, &QTimer::timeout, this, &SoundServerWait::tryNow);
}

SoundServerWait::~SoundServerWait() = default;

QString SoundServerWait::socketOf(const QString& address) {
    // "unix:/run/user/1000/pulse/native", a bare path, or a list of several
    // with the first tried first, each perhaps after "{machine id}".
    QString server = address.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    if (server.startsWith(QLatin1Char('{'))) server = server.section(QLatin1Char('}'), 1);
    if (server.startsWith(QLatin1String("unix:"))) server = server.mid(5);
    return server.startsWith(QLatin1Char('/')) ? server : QString();
}

QString SoundServerWait::defaultSocket() {
    if (const QString server = qEnvironmentVariable("PULSE_SERVER"); !server.isEmpty()) {
        return socketOf(server);
    }
    if (const QString runtime = qEnvironmentVariable("PULSE_RUNTIME_PATH"); !runtime.isEmpty()) {
        return QDir(runtime).filePath(QStringLiteral("native"));
    }
    if (const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR"); !runtime.isEmpty()) {
        return QDir(runtime).filePath(QStringLiteral("pulse/native"));
    }
    return {};
}

std::unique_ptr<QFileSystemWatcher> SoundServerWait::watchFolders(const QString& socket) {
    auto watcher = std::make_unique<QFileSystemWatcher>();
    const QFileInfo info(socket);
    for (const QString& folder :
         {info.absolutePath(), QFileInfo(info.absolutePath()).absolutePath()}) {
        if (QFileInfo(folder).isDir()) watcher->addPath(folder);
    }
    return watcher;
}

void SoundServerWait::rewatchFolder(QFileSystemWatcher& watcher, const QString& socket) {
    const QString folder = QFileInfo(socket).absolutePath();
    if (!watcher.directories().contains(folder) && QFileInfo(folder).isDir()) {
        watcher.addPath(folder);
    }
}

void SoundServerWait::setServer(const QString& address) {
    if (const QString socket = socketOf(address); !socket.isEmpty()) socket_ = socket;
}

void SoundServerWait::begin() {
    waiting_ = true;
    since_.start();
    tries_ = 0;
    watchSocket();
    planNext();
}

void SoundServerWait::stop() {
    waiting_ = false;
    next_.stop();
    watcher_.reset();
    tries_ = 0;
}

void SoundServerWait::planNext() {
    const qint64 left = patienceMilliseconds - since_.elapsed();
    if (left <= 0) {
        stop();
        gaveUp_();
        return;
    }
    // 0.1 s, doubled every time up to 3.2 s: a restarting server is back in
    // moments, one that starts slowly is not asked too often.
    next_.start(int(std::min<qint64>(left, qint64(100) << std::min(tries_, 5))));
    ++tries_;
}

void SoundServerWait::tryNow() {
    next_.stop();
    if (!waiting_) return;
    const QFileInfo socket(socket_);
    if (!socket_.isEmpty()) {
        if (!socket.exists()) {
            // Nothing to reach yet: the folder's watcher or the next turn tells.
            planNext();
            return;
        }
        const qint64 age = socket.metadataChangeTime().msecsTo(QDateTime::currentDateTime());
        if (age < settleMilliseconds) {
            next_.start(int(std::clamp<qint64>(settleMilliseconds - age, 1, settleMilliseconds)));
            return;
        }
    }
    attempt_();
    if (waiting_) planNext();
}

void SoundServerWait::watchSocket() {
    if (watcher_) return;
    if (socket_.isEmpty()) socket_ = defaultSocket();
    if (socket_.isEmpty()) return;
    watcher_ = watchFolders(socket_);
    connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, this,
            &SoundServerWait::folderChanged);
}

void SoundServerWait::folderChanged() {
    if (!watcher_ || !waiting_) return;
    rewatchFolder(*watcher_, socket_);
    if (!QFileInfo::exists(socket_)) return;
    // The socket is back: tried at once (once settled), and soon again
    // should the server not answer yet.
    tries_ = 0;
    tryNow();
}

}  // namespace tolvi
