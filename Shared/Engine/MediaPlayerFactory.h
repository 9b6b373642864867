#pragma once

#include <QAudioOutput>
#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QTimer>
#include <functional>
#include <optional>

#include "Shared/Engine/AudioPlayerFactory.h"
#include "Shared/Engine/SoundServerWait.h"

namespace tolvi {

// One QMediaPlayer with its output and what both players need around it:
//  - moving to a position also before the media can seek (Qt Multimedia drops
//    a seek asked for before then);
//  - a stall guard. Some sound servers stop asking a stream for data after a
//    seek (and so at the repeats of a track): the position then stands still,
//    the end never comes and the player is silent while it says it plays.
//    While the owner says it should be audible, a position that has not moved
//    for three seconds makes the pipeline load its media again and go on from
//    that position, on a new sound stream. The guard is a single-shot timer
//    put back by every move of the position, so it wakes nobody while the
//    sound plays. When loading again does not bring the sound back, the owner
//    is told that the media failed.
class MediaPipeline {
public:
    // `resume` is called when the media was loaded again after a stall and
    // stands at the old position; the owner starts it when it still should
    // play. `failed` is called when loading again did not help.
    MediaPipeline(QUrl source, std::function<void()> resume, std::function<void()> failed);
    // Starts loading; the owner connects to the player first.
    void load() { player_.setSource(source_); }

    QMediaPlayer& player() { return player_; }
    const QMediaPlayer& player() const { return player_; }

    void setVolume(float volume) { output_.setVolume(volume); }
    // The position in milliseconds, or the one it is about to move to.
    qint64 position() const;
    // Moves now when the media can seek, else as soon as it can.
    void moveTo(qint64 milliseconds);
    // Forgets a move that has not happened and any loading again.
    void forgetPending();
    // Whether the media is being loaded again after a stall.
    bool reloading() const { return reloading_; }
    // Watches for stalls while `audible` holds.
    void watch(bool audible);
    // Loads the media afresh and goes on at `at` milliseconds once it can;
    // the owner is asked to resume as after a stall.
    void loadAgain(qint64 at);
    // Lets go of the media and all its threads; it stands at `at` milliseconds
    // until it is loaded again.
    void release(qint64 at);

private:
    void seekableChanged(bool seekable);
    void mediaStatusChanged(QMediaPlayer::MediaStatus status);
    void moved(qint64 position);
    void stood();
    void reload();

    QUrl source_;
    std::function<void()> resume_;
    // The output is declared first so that it outlives the player using it.
    QAudioOutput output_;
    QMediaPlayer player_;
    std::optional<qint64> pending_;
    bool reloading_ = false;
    bool loadedAgain_ = false;
    int reloads_ = 0;

    std::function<void()> failed_;
    QTimer guard_;
    bool watching_ = false;
    qint64 watched_ = -1;
    // Times loaded again in a row without the position moving since.
    int stillReloads_ = 0;
};

// A local file through Qt Multimedia (GStreamer). The file starts loading when
// the player is made; its state is read from the media status, because after
// an error the playback state still says it plays.
//
// A file that played until its sound output broke (the sound server went
// away) waits for the server as the loops do: not audible meanwhile, loaded
// again once the server is back and heard from where it fell silent; when the
// server stays away the play-through ends unsuccessfully, once. Paused for a
// few seconds, the player lets go of its pipeline; playing again loads it
// anew at the paused position.
class MediaLocalPlayer final : public LocalAudioPlayer {
    Q_OBJECT
public:
    explicit MediaLocalPlayer(const QUrl& file, QObject* parent = nullptr);
    ~MediaLocalPlayer() override;

    QUrl url() const override { return url_; }
    bool play() override;
    void pause() override;
    void stop() override;
    bool isPlaying() const override { return playing_; }
    bool isAudible() const override { return playing_ && !waiting_; }
    float volume() const override { return volume_; }
    void setVolume(float volume) override;
    int numberOfLoops() const override { return loops_; }
    void setNumberOfLoops(int loops) override { loops_ = loops; }
    double duration() const override;
    double currentTime() const override;
    void setCurrentTime(double seconds) override;

    // Whether the pipeline is held now (it is let go of a while after a pause).
    bool holdsPipeline() const { return !released_; }

    // How long a paused player keeps its pipeline.
    static constexpr int idleMilliseconds = 5000;

private:
    void mediaStatusChanged(QMediaPlayer::MediaStatus status);
    void watchMotion();
    void positionMoved(qint64 position);
    // `outage`: the sound output broke, as it does when the server goes away.
    void fail(bool outage);
    // Loads the media again at where it fell silent, while waiting for the server.
    void tryAgain();
    void giveUp();
    void setWaiting(bool waiting);
    void releaseIdle();
    void post(std::function<void()> emitter);
    // A pass over the track: started, held while paused, and judged at its
    // end: one that played nothing, or two too quick in a row, fail.
    void startPass();
    void holdPass();
    bool passWasHollow();

    QUrl url_;
    MediaPipeline pipeline_;
    float volume_ = 1.0F;
    int loops_ = 0;
    // How often the track started again since it was started.
    int repeats_ = 0;
    bool playing_ = false;
    bool failed_ = false;
    // The media loaded once (a later failure is the sound output's), or
    // holds nothing to hear; where it stood when it failed or was let go.
    bool loaded_ = false;
    bool broken_ = false;
    qint64 failedAt_ = 0;
    // Where the last outage silenced it; none yet.
    qint64 outageAt_ = -1;
    // The length once the media told it, kept while the pipeline is let go.
    qint64 knownDuration_ = 0;
    // Playing, but not heard: waiting for the sound server, or for the media
    // loaded again to move. The clock since the try under way last showed
    // life (loaded further or moved), where it last stood, and where the
    // sound went on.
    bool waiting_ = false;
    QElapsedTimer tried_;
    qint64 triedAt_ = -1;
    // Given up on while it still loaded: let go of once loaded.
    bool leftLoading_ = false;
    qint64 resumedAt_ = -1;
    // Started or loaded again: waiting for the position to move, and where
    // it was last reported.
    bool watchingMotion_ = false;
    qint64 motionLast_ = -1;
    qint64 motionFrom_ = 0;
    QElapsedTimer motionClock_;
    static constexpr qint64 steadyMilliseconds = 400;
    // Since the sound moved, or the desktop was last told where it stands:
    // where it was then, and the clock since; how far the two may part.
    qint64 driftFrom_ = 0;
    QElapsedTimer driftClock_;
    static constexpr qint64 driftMilliseconds = 50;
    SoundServerWait wait_;
    // Paused long enough: the pipeline was let go.
    QTimer idle_;
    bool released_ = false;
    // Milliseconds the current pass has played, the clock of the time it
    // plays now, whether its position moved, and the quick passes in a row.
    qint64 passPlayed_ = 0;
    QElapsedTimer passClock_;
    bool passMoved_ = false;
    int quickPasses_ = 0;
};

// A remote stream through Qt Multimedia (GStreamer), for http and https.
class MediaStreamPlayer final : public StreamPlayer {
    Q_OBJECT
public:
    explicit MediaStreamPlayer(const QUrl& address, QObject* parent = nullptr);
    ~MediaStreamPlayer() override;

    QUrl url() const override { return url_; }
    bool hasItem() const override { return hasItem_; }
    void clearItem() override;
    void play() override;
    void pause() override;
    float volume() const override { return volume_; }
    void setVolume(float volume) override;
    TimeControlStatus timeControlStatus() const override { return timeControl_; }
    ItemStatus status() const override { return status_; }
    double currentTime() const override;
    void seek(double seconds) override;
    double itemDuration() const override;

private:
    void mediaStatusChanged(QMediaPlayer::MediaStatus status);
    void fail();
    void setStatus(ItemStatus status);
    void updateTimeControl();
    void post(std::function<void()> emitter);

    QUrl url_;
    MediaPipeline pipeline_;
    float volume_ = 1.0F;
    bool hasItem_ = true;
    // play() was asked for and neither pause() nor the end came since.
    bool requested_ = false;
    // The item failed; it plays no more.
    bool broken_ = false;
    ItemStatus status_ = ItemStatus::unknown;
    TimeControlStatus timeControl_ = TimeControlStatus::paused;
};

// Makes Qt Multimedia players on the GStreamer back end.
class MediaPlayerFactory final : public AudioPlayerFactory {
public:
    MediaPlayerFactory();
    static MediaPlayerFactory& shared();

    std::unique_ptr<LocalAudioPlayer> makeLocalPlayer(const QUrl& file) override;
    std::unique_ptr<StreamPlayer> makeStreamPlayer(const QUrl& address) override;
};

}  // namespace tolvi
