#include "AudioPlayersQt.h"

#include <QFileInfo>
#include <QtGlobal>
#include <algorithm>
#include <cmath>

namespace tolvi {

namespace {

// A position in seconds as Qt Multimedia's milliseconds; nothing for a value
// that is not finite. Negative positions are the start; a day is far beyond
// any track.
std::optional<qint64> milliseconds(double seconds) {
    if (!std::isfinite(seconds)) {
        return std::nullopt;
    }
    const double clamped = std::clamp(seconds, 0.0, 86400.0);
    return static_cast<qint64>(std::llround(clamped * 1000.0));
}

float clampedVolume(float volume) {
    if (!std::isfinite(volume)) {
        return 0.0F;
    }
    return std::clamp(volume, 0.0F, 1.0F);
}

// Whether the player has read the media far enough to move in it.
bool canSeek(QMediaPlayer::MediaStatus status) {
    return status != QMediaPlayer::NoMedia && status != QMediaPlayer::LoadingMedia &&
           status != QMediaPlayer::InvalidMedia;
}

}  // namespace

// ---- local file ----

MediaLocalPlayer::MediaLocalPlayer(const QUrl& file, QObject* parent)
    : LocalAudioPlayer(parent), url_(file) {
    player_.setAudioOutput(&output_);
    connect(&player_, &QMediaPlayer::mediaStatusChanged, this,
            &MediaLocalPlayer::mediaStatusChanged);
    connect(&player_, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString&) {
                if (error != QMediaPlayer::NoError) {
                    fail();
                }
            });
    player_.setSource(file);
}

MediaLocalPlayer::~MediaLocalPlayer() {
    // Nothing the player reports while it is torn down concerns anyone.
    disconnect(&player_, nullptr, this, nullptr);
}

bool MediaLocalPlayer::play() {
    if (failed_ || player_.mediaStatus() == QMediaPlayer::InvalidMedia) {
        failed_ = true;
        playing_ = false;
        return false;
    }
    if (player_.mediaStatus() == QMediaPlayer::EndOfMedia) {
        repeats_ = 0;
    }
    player_.play();
    playing_ = true;
    return true;
}

void MediaLocalPlayer::pause() {
    playing_ = false;
    if (!failed_) {
        player_.pause();
    }
}

void MediaLocalPlayer::stop() {
    playing_ = false;
    player_.stop();
}

void MediaLocalPlayer::setVolume(float volume) {
    volume_ = clampedVolume(volume);
    output_.setVolume(volume_);
}

void MediaLocalPlayer::setNumberOfLoops(int loops) {
    loops_ = loops;
}

double MediaLocalPlayer::duration() const {
    return std::max<qint64>(player_.duration(), 0) / 1000.0;
}

double MediaLocalPlayer::currentTime() const {
    if (pendingPosition_) {
        return *pendingPosition_ / 1000.0;
    }
    return std::max<qint64>(player_.position(), 0) / 1000.0;
}

void MediaLocalPlayer::setCurrentTime(double seconds) {
    const auto position = milliseconds(seconds);
    if (!position || failed_) {
        return;
    }
    if (canSeek(player_.mediaStatus())) {
        pendingPosition_.reset();
        player_.setPosition(*position);
    } else {
        pendingPosition_ = position;
    }
}

void MediaLocalPlayer::mediaStatusChanged(QMediaPlayer::MediaStatus status) {
    switch (status) {
        case QMediaPlayer::LoadedMedia:
        case QMediaPlayer::BufferedMedia:
            if (pendingPosition_) {
                player_.setPosition(*std::exchange(pendingPosition_, std::nullopt));
            }
            break;
        case QMediaPlayer::EndOfMedia:
            // The repeats are ours rather than the back end's: its own loop count
            // is not reliably taken into account once the track plays, and the
            // repeat switch must act on the playing track.
            if (playing_ && (loops_ < 0 || repeats_ < loops_)) {
                ++repeats_;
                player_.setPosition(0);
                player_.play();
            } else if (playing_) {
                playing_ = false;
                repeats_ = 0;
                post([this] { emit finished(true); });
            }
            break;
        case QMediaPlayer::InvalidMedia:
            fail();
            break;
        default:
            break;
    }
}

void MediaLocalPlayer::fail() {
    if (failed_) {
        return;
    }
    failed_ = true;
    pendingPosition_.reset();
    if (std::exchange(playing_, false)) {
        post([this] { emit finished(false); });
    }
}

void MediaLocalPlayer::post(std::function<void()> emitter) {
    QMetaObject::invokeMethod(this, std::move(emitter), Qt::QueuedConnection);
}

// ---- stream ----

MediaStreamPlayer::MediaStreamPlayer(const QUrl& address, QObject* parent)
    : StreamPlayer(parent), url_(address) {
    player_.setAudioOutput(&output_);
    connect(&player_, &QMediaPlayer::mediaStatusChanged, this,
            &MediaStreamPlayer::mediaStatusChanged);
    connect(&player_, &QMediaPlayer::playbackStateChanged, this,
            &MediaStreamPlayer::updateTimeControl);
    connect(&player_, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString&) {
                if (error != QMediaPlayer::NoError) {
                    fail();
                }
            });
    player_.setSource(address);
}

MediaStreamPlayer::~MediaStreamPlayer() {
    disconnect(&player_, nullptr, this, nullptr);
}

void MediaStreamPlayer::clearItem() {
    if (!hasItem_) {
        return;
    }
    hasItem_ = false;
    requested_ = false;
    disconnect(&player_, nullptr, this, nullptr);
    player_.stop();
    player_.setSource(QUrl());
    url_.clear();
    pendingPosition_.reset();
    timeControl_ = TimeControlStatus::paused;
}

void MediaStreamPlayer::play() {
    if (!hasItem_ || broken_) {
        return;
    }
    requested_ = true;
    player_.play();
    updateTimeControl();
}

void MediaStreamPlayer::pause() {
    if (!hasItem_) {
        return;
    }
    requested_ = false;
    if (!broken_) {
        player_.pause();
    }
    updateTimeControl();
}

void MediaStreamPlayer::setVolume(float volume) {
    volume_ = clampedVolume(volume);
    output_.setVolume(volume_);
}

double MediaStreamPlayer::currentTime() const {
    if (pendingPosition_) {
        return *pendingPosition_ / 1000.0;
    }
    return hasItem_ ? std::max<qint64>(player_.position(), 0) / 1000.0 : 0.0;
}

void MediaStreamPlayer::seek(double seconds) {
    const auto position = milliseconds(seconds);
    if (!position || !hasItem_ || broken_) {
        return;
    }
    if (canSeek(player_.mediaStatus())) {
        pendingPosition_.reset();
        player_.setPosition(*position);
    } else {
        pendingPosition_ = position;
    }
}

double MediaStreamPlayer::itemDuration() const {
    return hasItem_ ? std::max<qint64>(player_.duration(), 0) / 1000.0 : 0.0;
}

void MediaStreamPlayer::mediaStatusChanged(QMediaPlayer::MediaStatus status) {
    switch (status) {
        case QMediaPlayer::LoadedMedia:
        case QMediaPlayer::BufferedMedia:
            if (!broken_) {
                setStatus(ItemStatus::readyToPlay);
                if (pendingPosition_) {
                    player_.setPosition(*std::exchange(pendingPosition_, std::nullopt));
                }
            }
            break;
        case QMediaPlayer::EndOfMedia:
            if (!broken_) {
                // Like the end of an item: the player stops there until asked again.
                requested_ = false;
                updateTimeControl();
                post([this] { emit playedToEnd(); });
            }
            return;
        case QMediaPlayer::InvalidMedia:
            fail();
            return;
        default:
            break;
    }
    updateTimeControl();
}

void MediaStreamPlayer::fail() {
    if (broken_ || !hasItem_) {
        return;
    }
    broken_ = true;
    pendingPosition_.reset();
    if (status_ == ItemStatus::readyToPlay) {
        post([this] { emit failedToPlayToEnd(); });
    } else {
        setStatus(ItemStatus::failed);
    }
    updateTimeControl();
}

void MediaStreamPlayer::setStatus(ItemStatus status) {
    if (status_ == status) {
        return;
    }
    status_ = status;
    post([this, status] { emit statusChanged(status); });
}

void MediaStreamPlayer::updateTimeControl() {
    if (!hasItem_) {
        return;
    }
    auto next = TimeControlStatus::paused;
    if (requested_ && !broken_) {
        const auto media = player_.mediaStatus();
        const bool hasData =
            media == QMediaPlayer::LoadedMedia || media == QMediaPlayer::BufferedMedia;
        next = hasData && player_.playbackState() == QMediaPlayer::PlayingState
                   ? TimeControlStatus::playing
                   : TimeControlStatus::waitingToPlay;
    }
    if (next == timeControl_) {
        return;
    }
    timeControl_ = next;
    post([this, next] { emit timeControlStatusChanged(next); });
}

void MediaStreamPlayer::post(std::function<void()> emitter) {
    // Whatever was under way when the item was removed is not reported.
    QMetaObject::invokeMethod(
        this,
        [this, emitter = std::move(emitter)] {
            if (hasItem_) {
                emitter();
            }
        },
        Qt::QueuedConnection);
}

// ---- factory ----

MediaPlayerFactory::MediaPlayerFactory() {
    // The FFmpeg back end of this Qt crashes when there is no sound device.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND")) {
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
    }
}

MediaPlayerFactory& MediaPlayerFactory::shared() {
    static MediaPlayerFactory factory;
    return factory;
}

std::unique_ptr<LocalAudioPlayer> MediaPlayerFactory::makeLocalPlayer(const QUrl& file) {
    if (!file.isLocalFile()) {
        return nullptr;
    }
    const QFileInfo info(file.toLocalFile());
    if (!info.isFile() || !info.isReadable() || info.size() == 0) {
        return nullptr;
    }
    return std::make_unique<MediaLocalPlayer>(file);
}

std::unique_ptr<StreamPlayer> MediaPlayerFactory::makeStreamPlayer(const QUrl& address) {
    return std::make_unique<MediaStreamPlayer>(address);
}

}  // namespace tolvi
