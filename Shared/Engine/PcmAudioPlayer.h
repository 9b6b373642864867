#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

#include "Shared/Engine/AudioPlayerFactory.h"
#include "Shared/Engine/WavFile.h"

class QFileSystemWatcher;

namespace tolvi {

// A local file whose sound is held in memory (a shipped WAV loop, the
// completion chime), played on a sound stream of its own on the desktop's
// sound server (PulseAudio, or PipeWire through its PulseAudio service).
//
// The server's own thread takes the samples straight from memory and wraps
// around at the end, so a loop repeats without a gap however busy the main
// thread is. The server holds a few seconds and asks for more once a second:
// a playing loop wakes the process about as often as a plain command-line
// player does, and nothing of ours runs in between but one wake-up per pass
// of the sound (to tell of the repeat), at most about one a second for a
// sound shorter than that. The position is the server's clock,
// read when asked for. A seek moves the read position and replaces what the
// server holds, so it is heard at once and without a gap.
//
// Paused or played through, the player lets go of the server after a few
// seconds; playing again connects anew and goes on from memory at once.
//
// When the server goes away (or is not there) while the player plays, the
// player is not audible and says so; it connects again as soon as the
// server's socket comes back, and otherwise tries with growing pauses for
// some seconds. Once the server answers the sound goes on where it stopped;
// when it does not, the play-through ends unsuccessfully. Every later play
// tries afresh.
class PcmAudioPlayer final : public LocalAudioPlayer {
    Q_OBJECT
public:
    PcmAudioPlayer(QUrl file, WavFile sound, QObject* parent = nullptr);
    ~PcmAudioPlayer() override;

    QUrl url() const override { return url_; }
    bool play() override;
    void pause() override;
    void stop() override;
    bool isPlaying() const override { return playing_; }
    bool isAudible() const override { return playing_ && !waiting_; }
    float volume() const override { return volume_; }
    void setVolume(float volume) override;
    int numberOfLoops() const override { return loops_; }
    void setNumberOfLoops(int loops) override;
    double duration() const override { return duration_; }
    double currentTime() const override;
    void setCurrentTime(double seconds) override;

    // Whether a connection to the sound server is held now.
    bool isConnected() const { return stream_ != nullptr; }

    // Seconds of sound the server is asked to hold ahead, and how much of it
    // it asks for at a time.
    static constexpr double bufferSeconds = 4.0;
    static constexpr double requestSeconds = 1.0;
    // How long a player that does not play keeps its connection.
    static constexpr int idleMilliseconds = 5000;
    // How long a player that plays waits for the server to come back, and
    // how long a server that came back is given to settle.
    static constexpr int patienceMilliseconds = 10000;
    static constexpr int settleMilliseconds = 500;
    // Sounds shorter than this are not looked in on at every repeat.
    static constexpr double shortSeconds = 1.0;
    // How long a stream connected again may take to play anything out.
    static constexpr int stillMilliseconds = 3000;

private:
    class Stream;

    qint64 frameAt(double seconds) const;
    // Makes a new connection and stream, going on from the anchor; false when
    // the sound server's library could not even start.
    bool connectStream();
    // Lets go of the connection; nothing it still reports is heard.
    void dropStream();
    // Seconds from the anchor's position, counted on across the repeats.
    double travelled() const;
    // Where `travelled` seconds lie within the sound.
    double positionOf(double travelled) const;
    // Makes the position the sound is at now the one to count on from.
    void anchorHere();
    void anchorAt(double position);
    // Wakes at the next repeat or at the end, and only then: nothing polls
    // while the sound plays.
    void arm();
    void boundaryReached();
    // The stream is connected and ready; `server` is the socket it reached.
    void connected(int generation, const QString& server);
    // The connection to the server broke, could not be made, or stands still.
    void lost(int generation);
    // Waiting for the server: the next try, sooner when its socket appears.
    void retryLater();
    void retryNow();
    void watchServer();
    void serverFolderChanged();
    void stopWaiting();
    void setWaiting(bool waiting);
    // Connected again: whether the sound is played out yet.
    void checkHeard();
    // The server stayed away: the play-through ends unsuccessfully.
    void giveUp();
    void post(std::function<void()> emitter);

    QUrl url_;
    // Declared before the stream, which reads it on the server's thread.
    WavFile sound_;
    double duration_ = 0;
    std::unique_ptr<Stream> stream_;
    // Names the stream that is current; reports of an older one are ignored.
    int generation_ = 0;
    float volume_ = 1.0F;
    int loops_ = 0;
    bool playing_ = false;
    // Playing, but no server takes the sound.
    bool waiting_ = false;
    // The last connection failed or broke, and none has been made since.
    bool serverMissing_ = false;
    // The play-through ended: playing again starts from the beginning.
    bool ended_ = false;

    // Where the sound stood at the anchor (seconds within the sound), the
    // stream's clock then, and how many repeats were still to come.
    double anchorPosition_ = 0;
    double anchorClock_ = 0;
    int anchorLoops_ = 0;
    // Repeats already announced since the anchor.
    qint64 passes_ = 0;
    // The stream's clock when the wake-up was set, to see that it moves.
    double lastClock_ = -1;
    QElapsedTimer armed_;
    QTimer boundary_;

    // Letting go of the server while nothing plays.
    QTimer idle_;
    // Waiting for the server: since when, how often it was tried, the next
    // try, and the folder of its socket watched for the socket's return.
    QElapsedTimer waitingSince_;
    int tries_ = 0;
    QTimer retry_;
    // Connected again, until the sound is played out.
    QTimer heard_;
    QElapsedTimer heardSince_;
    QString serverSocket_;
    std::unique_ptr<QFileSystemWatcher> watcher_;
};

}  // namespace tolvi
