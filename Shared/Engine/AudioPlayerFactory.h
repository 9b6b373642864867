#pragma once

#include <QObject>
#include <QUrl>
#include <memory>

namespace tolvi {

// The player of one local sound file. The model keeps one per file while it
// plays or is paused, so that playing again resumes where it stopped.
//
// Every signal is delivered as a queued call on the player's thread and never
// after the player is destroyed, so a receiver may drop the player from its slot.
class LocalAudioPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~LocalAudioPlayer() override = default;

    // The file this player was made for.
    virtual QUrl url() const = 0;

    // Starts or resumes; false when the player cannot start because the file
    // turned out not to be playable.
    virtual bool play() = 0;
    virtual void pause() = 0;
    // Ends playback before the player is dropped.
    virtual void stop() = 0;
    // Whether it was started and has neither paused, stopped, ended nor failed since.
    virtual bool isPlaying() const = 0;
    // Whether its sound reaches the sound server now: false while a started
    // player waits for a server that went away (or was not there) to come back.
    virtual bool isAudible() const { return isPlaying(); }

    // Linear, 0 to 1.
    virtual float volume() const = 0;
    virtual void setVolume(float volume) = 0;

    // How often the file plays again after the first time: a negative count
    // repeats it without end, 0 plays it once. Takes effect while it plays.
    virtual int numberOfLoops() const = 0;
    virtual void setNumberOfLoops(int loops) = 0;

    // Seconds; 0 until the file has been read.
    virtual double duration() const = 0;
    // The position in seconds; setting it moves there, also while paused.
    virtual double currentTime() const = 0;
    virtual void setCurrentTime(double seconds) = 0;

signals:
    // A play-through ended: successfully at the end of the file, unsuccessfully
    // when the file could not be decoded or played (or the sound server stayed
    // away). Never sent for a player that was not playing; a successful end
    // never comes while it repeats without end.
    void finished(bool successfully);
    // The track started again from its beginning because it repeats (a
    // move asked for with setCurrentTime() is not a repeat).
    void repeated();
    // isAudible() changed while the player plays: the sound server went away,
    // or came back and the sound goes on.
    void audibleChanged();
    // The file's length became known, or changed from what it was.
    void durationChanged();
    // The sound began to move some time after play() returned (the back
    // end had to load or start it first): where it stands is worth telling
    // again, as the time since play() was not heard.
    void started();
};

// The player of one remote stream (one item, at one address). It starts
// loading as soon as it is made.
//
// Every signal is delivered as a queued call on the player's thread and never
// after the player is destroyed, so a receiver may drop the player from its slot.
class StreamPlayer : public QObject {
    Q_OBJECT
public:
    // Whether the player plays, waits for data before it can, or is paused.
    enum class TimeControlStatus { paused, waitingToPlay, playing };
    Q_ENUM(TimeControlStatus)
    // Whether the item can play: not known yet, ready, or failed for good.
    enum class ItemStatus { unknown, readyToPlay, failed };
    Q_ENUM(ItemStatus)

    using QObject::QObject;
    ~StreamPlayer() override = default;

    // The item's address; empty once the item was removed.
    virtual QUrl url() const = 0;
    // False after clearItem(): the player then plays nothing and sends nothing.
    virtual bool hasItem() const = 0;
    // Removes the item: stops loading and playing for good.
    virtual void clearItem() = 0;

    // Asks the player to play; it waits for data first when it must.
    virtual void play() = 0;
    virtual void pause() = 0;

    // Linear, 0 to 1.
    virtual float volume() const = 0;
    virtual void setVolume(float volume) = 0;

    virtual TimeControlStatus timeControlStatus() const = 0;
    virtual ItemStatus status() const = 0;

    // The position in seconds.
    virtual double currentTime() const = 0;
    // Moves to `seconds` from the start of the item.
    virtual void seek(double seconds) = 0;
    // The item's length in seconds; 0 while it is not known.
    virtual double itemDuration() const = 0;

signals:
    void timeControlStatusChanged(tolvi::StreamPlayer::TimeControlStatus status);
    void statusChanged(tolvi::StreamPlayer::ItemStatus status);
    // The item played to its end.
    void playedToEnd();
    // The item was ready but failed before it reached its end (for example
    // the connection broke).
    void failedToPlayToEnd();
    // The item's length became known, or changed from what it was.
    void durationChanged();
};

// Makes the players, so the model can be given fakes in tests.
class AudioPlayerFactory {
public:
    virtual ~AudioPlayerFactory() = default;

    // A player for the local file at `file`; none when it cannot be opened (a
    // missing, unreadable or empty file, or an address that is not a file) or
    // plainly holds no sound (it is no sound file, or a WAV file whose sound
    // is missing). Any other file whose content cannot be decoded gives a
    // player that fails later: play() returns false or `finished(false)` follows.
    virtual std::unique_ptr<LocalAudioPlayer> makeLocalPlayer(const QUrl& file) = 0;

    // A stream player over the item at `address`; never none. A failure to
    // load shows in its status.
    virtual std::unique_ptr<StreamPlayer> makeStreamPlayer(const QUrl& address) = 0;
};

}  // namespace tolvi
