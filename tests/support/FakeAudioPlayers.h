#pragma once

#include <QList>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include "Shared/Engine/AudioPlayerFactory.h"

namespace tolvi::test {

// A local player that makes no sound. Its methods only record what was asked;
// tests drive the end of a play-through themselves.
class FakeLocalPlayer final : public LocalAudioPlayer {
    Q_OBJECT
public:
    explicit FakeLocalPlayer(QUrl url, QObject* parent = nullptr)
        : LocalAudioPlayer(parent), url_(std::move(url)) {}

    QUrl url() const override { return url_; }
    bool play() override;
    void pause() override;
    void stop() override;
    bool isPlaying() const override { return playing; }
    bool isAudible() const override { return playing && serverThere; }
    float volume() const override { return volumeValue; }
    void setVolume(float volume) override { volumeValue = volume; }
    int numberOfLoops() const override { return loops; }
    void setNumberOfLoops(int value) override { loops = value; }
    double duration() const override { return durationValue; }
    double currentTime() const override { return time; }
    void setCurrentTime(double seconds) override { time = seconds; }

    // Ends the play-through as the real player does and sends `finished`
    // (synchronously, as the queued call would arrive).
    void finishPlayThrough(bool successfully);
    // The sound server goes away or comes back: sends `audibleChanged`.
    void setServerThere(bool there);

    // What play() answers, and whether a sound server takes the sound.
    bool startSucceeds = true;
    bool serverThere = true;
    bool playing = false;
    float volumeValue = 1.0F;
    int loops = 0;
    double durationValue = 0;
    double time = 0;
    int playCalls = 0;
    int pauseCalls = 0;
    int stopCalls = 0;

private:
    QUrl url_;
};

// A stream player that makes no sound and loads nothing. Its methods only
// record what was asked; tests move its status and time-control state and
// send the end and failure signals themselves.
class FakeStreamPlayer final : public StreamPlayer {
    Q_OBJECT
public:
    explicit FakeStreamPlayer(QUrl url, QObject* parent = nullptr)
        : StreamPlayer(parent), url_(std::move(url)) {}

    QUrl url() const override { return hasItem_ ? url_ : QUrl(); }
    bool hasItem() const override { return hasItem_; }
    void clearItem() override;
    void play() override;
    void pause() override;
    float volume() const override { return volumeValue; }
    void setVolume(float volume) override { volumeValue = volume; }
    TimeControlStatus timeControlStatus() const override { return timeControl_; }
    ItemStatus status() const override { return status_; }
    double currentTime() const override { return time; }
    void seek(double seconds) override;
    double itemDuration() const override { return hasItem_ ? durationValue : 0.0; }

    // Each sends its signal when the value changes.
    void setTimeControlStatus(TimeControlStatus status);
    void setStatus(ItemStatus status);
    void reachEnd() { emit playedToEnd(); }
    void failBeforeEnd() { emit failedToPlayToEnd(); }

    // Whether play() was asked last (rather than pause()).
    bool requested = false;
    float volumeValue = 1.0F;
    double durationValue = 0;
    double time = 0;
    QList<double> seeks;
    int playCalls = 0;
    int pauseCalls = 0;

private:
    QUrl url_;
    bool hasItem_ = true;
    TimeControlStatus timeControl_ = TimeControlStatus::paused;
    ItemStatus status_ = ItemStatus::unknown;
};

// Makes fake players and keeps track of them.
class FakeAudioPlayerFactory final : public AudioPlayerFactory {
public:
    std::unique_ptr<LocalAudioPlayer> makeLocalPlayer(const QUrl& file) override;
    std::unique_ptr<StreamPlayer> makeStreamPlayer(const QUrl& address) override;

    // The newest player made, while it exists.
    FakeLocalPlayer* local() const {
        return localPlayers.isEmpty() ? nullptr : localPlayers.last().data();
    }
    FakeStreamPlayer* stream() const {
        return streamPlayers.isEmpty() ? nullptr : streamPlayers.last().data();
    }

    // Files for which no player can be made.
    QSet<QUrl> unopenable;
    // What play() of the next local players answers.
    bool localStartsSucceed = true;
    // The duration the next players report.
    double localDuration = 0;
    double streamDuration = 0;

    // Every address asked for, in order, and every player made (null once destroyed).
    QList<QUrl> localRequests;
    QList<QUrl> streamRequests;
    QList<QPointer<FakeLocalPlayer>> localPlayers;
    QList<QPointer<FakeStreamPlayer>> streamPlayers;
};

}  // namespace tolvi::test
