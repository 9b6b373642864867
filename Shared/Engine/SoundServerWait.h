#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class QFileSystemWatcher;

namespace tolvi {

// Waits for a sound server that went away (or was not there) to come back,
// for a player that should be heard meanwhile.
//
// The owner's `attempt` is called at once when the server's socket comes
// back (once the server has had a moment to settle: a stream made in a
// restarting PipeWire's first moments leaves it stuck) and otherwise with
// growing pauses; after every attempt the next one is planned, until the
// owner says the sound is heard again (stop()). When the server stays away
// for the whole patience, `gaveUp` is called once instead.
class SoundServerWait : public QObject {
    Q_OBJECT
public:
    static constexpr int patienceMilliseconds = 10000;
    static constexpr int settleMilliseconds = 500;

    SoundServerWait(std::function<void()> attempt, std::function<void()> gaveUp,
                    QObject* parent = nullptr);
    ~SoundServerWait() override;

    // Starts waiting with all its patience; the first attempt follows shortly.
    void begin();
    // Waiting ends: the sound is heard, or no longer wanted.
    void stop();
    bool isWaiting() const { return waiting_; }

    // The socket of the server a player last reached ("unix:…" addresses and
    // bare paths; anything else is ignored), watched for its return.
    void setServer(const QString& address);

    // The local socket in a server address as the sound server's library
    // reads it; empty for an address that is no local socket.
    static QString socketOf(const QString& address);
    // Where the library looks for the server when none was reached yet.
    static QString defaultSocket();
    // Watches the socket's folder, and the folder above in case that goes too.
    static std::unique_ptr<QFileSystemWatcher> watchFolders(const QString& socket);
    // After a change: watches the socket's folder again once it is back.
    static void rewatchFolder(QFileSystemWatcher& watcher, const QString& socket);

private:
    void planNext();
    void tryNow();
    void watchSocket();
    void folderChanged();

    std::function<void()> attempt_;
    std::function<void()> gaveUp_;
    bool waiting_ = false;
    QElapsedTimer since_;
    int tries_ = 0;
    QTimer next_;
    QString socket_;
    std::unique_ptr<QFileSystemWatcher> watcher_;
};

}  // namespace tolvi
