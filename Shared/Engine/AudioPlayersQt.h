#pragma once

#include <QAudioOutput>
#include <QMediaPlayer>
#include <functional>
#include <optional>

#include "AudioPlayers.h"

namespace tolvi {

// A local file through Qt Multimedia (GStreamer). The file starts loading when
// the player is made; its state is read from the media status, because after
// an error the playback state still says it plays.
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
    float volume() const override { return volume_; }
    void setVolume(float volume) override;
    int numberOfLoops() const override { return loops_; }
    void setNumberOfLoops(int loops) override;
    double duration() const override;
    double currentTime() const override;
    void setCurrentTime(double seconds) override;

private:
    void mediaStatusChanged(QMediaPlayer::MediaStatus status);
    void fail();
    void post(std::function<void()> emitter);

    QUrl url_;
    // The output is declared first so that it outlives the player using it.
    QAudioOutput output_;
    QMediaPlayer player_;
    float volume_ = 1.0F;
    int loops_ = 0;
    // How often the track started again since it was started.
    int repeats_ = 0;
    bool playing_ = false;
    bool failed_ = false;
    // A position asked for before the file was read; applied once it is.
    std::optional<qint64> pendingPosition_;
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
    QAudioOutput output_;
    QMediaPlayer player_;
    float volume_ = 1.0F;
    bool hasItem_ = true;
    // play() was asked for and neither pause() nor the end came since.
    bool requested_ = false;
    // The item failed; it plays no more.
    bool broken_ = false;
    ItemStatus status_ = ItemStatus::unknown;
    TimeControlStatus timeControl_ = TimeControlStatus::paused;
    std::optional<qint64> pendingPosition_;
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
