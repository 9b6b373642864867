#include "Shared/Engine/MediaPlayerFactory.h"

#include "Shared/Engine/PcmAudioPlayer.h"
#include "Shared/Engine/WavFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QtGlobal>
#include <algorithm>
#include <cmath>

namespace tolvi {

Q_LOGGING_CATEGORY(lcAudio, "audio", QtWarningMsg)

namespace {

// How long a position that should move may stand still.
constexpr int stallMilliseconds = 3000;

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

bool hasData(QMediaPlayer::MediaStatus status) {
    return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia;
}

// Whether the first bytes of a file are those of a sound file of a kind the
// back end plays: RIFF (WAV), AIFF, FLAC, Ogg, MP4 (M4A), Matroska (WebM),
// Sun audio, Core Audio, MP3 with its tag or an MPEG or ADTS frame.
bool looksLikeSound(const QByteArray& head) {
    for (const char* magic :
         {"RIFF", "FORM", "fLaC", "OggS", "\x1a\x45\xdf\xa3", ".snd", "caff", "ID3"}) {
        if (head.startsWith(magic)) return true;
    }
    if (head.mid(4, 4) == "ftyp") return true;
    return head.size() >= 2 && quint8(head[0]) == 0xFF && (quint8(head[1]) & 0xE0) == 0xE0;
}

}  // namespace

// ---- pipeline ----

MediaPipeline::MediaPipeline(QUrl source, std::function<void()> resume,
                             std::function<void()> failed)
    : source_(std::move(source)), resume_(std::move(resume)), failed_(std::move(failed)) {
    player_.setAudioOutput(&output_);
    QObject::connect(&player_, &QMediaPlayer::seekableChanged, &player_,
                     [this](bool seekable) { seekableChanged(seekable); });
    QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, &player_,
                     [this](QMediaPlayer::MediaStatus status) { mediaStatusChanged(status); });
    QObject::connect(&player_, &QMediaPlayer::positionChanged, &player_,
                     [this](qint64 position) { moved(position); });
    guard_.setSingleShot(true);
    guard_.setInterval(stallMilliseconds);
    QObject::connect(&guard_, &QTimer::timeout, &player_, [this] { stood(); });
}

qint64 MediaPipeline::position() const {
    return pending_ ? *pending_ : std::max<qint64>(player_.position(), 0);
}

void MediaPipeline::moveTo(qint64 milliseconds) {
    if (player_.isSeekable()) {
        pending_.reset();
        player_.setPosition(milliseconds);
    } else if (!hasData(player_.mediaStatus()) &&
               player_.mediaStatus() != QMediaPlayer::EndOfMedia) {
        pending_ = milliseconds;
    }
}

void MediaPipeline::forgetPending() {
    pending_.reset();
    reloading_ = false;
}

void MediaPipeline::watch(bool audible) {
    if (!audible) {
        watching_ = false;
        guard_.stop();
    } else if (!watching_) {
        watching_ = true;
        watched_ = -1;
        guard_.start();
    }
}

void MediaPipeline::seekableChanged(bool seekable) {
    if (!seekable) {
        return;
    }
    if (pending_) {
        player_.setPosition(*std::exchange(pending_, std::nullopt));
    }
    if (std::exchange(reloading_, false)) {
        resume_();
    }
}

void MediaPipeline::mediaStatusChanged(QMediaPlayer::MediaStatus status) {
    if (!reloading_ || !hasData(status) || std::exchange(loadedAgain_, true)) {
        return;
    }
    if (player_.isSeekable()) {
        seekableChanged(true);
        return;
    }
    // Media that does not become seekable soon goes on from its start.
    QTimer::singleShot(1000, &player_, [this, generation = reloads_] {
        if (reloading_ && generation == reloads_) {
            pending_.reset();
            reloading_ = false;
            resume_();
        }
    });
}

void MediaPipeline::moved(qint64 position) {
    if (!watching_ || position == watched_) return;
    if (watched_ >= 0) stillReloads_ = 0;
    watched_ = position;
    guard_.start();
}

void MediaPipeline::stood() {
    if (!watching_) return;
    if (player_.playbackState() != QMediaPlayer::PlayingState || !hasData(player_.mediaStatus())) {
        // Still loading or buffering: not a stall yet.
        guard_.start();
        return;
    }
    if (stillReloads_ >= 2) {
        qCDebug(lcAudio) << source_.fileName() << "stays still after loading it again";
        watch(false);
        failed_();
        return;
    }
    reload();
}

void MediaPipeline::reload() {
    const qint64 at = player_.position();
    qCDebug(lcAudio) << source_.fileName() << "stands still at" << at << "ms; loading it again";
    const int stillReloads = stillReloads_ + 1;
    guard_.start();
    loadAgain(at);
    stillReloads_ = stillReloads;
}

void MediaPipeline::loadAgain(qint64 at) {
    stillReloads_ = 0;
    watched_ = -1;
    // What the old media reports while it is let go belongs to it.
    player_.setSource(QUrl());
    player_.setSource(source_);
    reloading_ = true;
    loadedAgain_ = false;
    ++reloads_;
    pending_ = at;
}

// ---- local file ----

MediaLocalPlayer::MediaLocalPlayer(const QUrl& file, QObject* parent)
    : LocalAudioPlayer(parent),
      url_(file),
      pipeline_(
          file,
          [this] {
              if (playing_) {
                  pipeline_.player().play();
              }
          },
          [this] { fail(); }) {
    QMediaPlayer& player = pipeline_.player();
    connect(&player, &QMediaPlayer::mediaStatusChanged, this,
            &MediaLocalPlayer::mediaStatusChanged);
    connect(&player, &QMediaPlayer::positionChanged, this, [this](qint64 position) {
        if (position > 0) passMoved_ = true;
    });
    connect(&player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString& text) {
                qCDebug(lcAudio) << url_.fileName() << error << text;
                if (error != QMediaPlayer::NoError) {
                    fail();
                }
            });
    pipeline_.load();
}

MediaLocalPlayer::~MediaLocalPlayer() {
    // Nothing the player reports while it is torn down concerns anyone.
    disconnect(&pipeline_.player(), nullptr, this, nullptr);
}

bool MediaLocalPlayer::play() {
    QMediaPlayer& player = pipeline_.player();
    if (failed_ || player.mediaStatus() == QMediaPlayer::InvalidMedia) {
        // A file that never loaded, or that holds nothing to hear, cannot
        // play; one that played until its sound output broke (the sound
        // server went away) is loaded afresh and goes on where it stopped.
        if (broken_ || !loaded_) {
            failed_ = true;
            playing_ = false;
            return false;
        }
        qCDebug(lcAudio) << url_.fileName() << "loading it again after a failure";
        failed_ = false;
        pipeline_.loadAgain(failedAt_);
        playing_ = true;
        passClock_.start();
        pipeline_.watch(true);
        return true;
    }
    if (player.mediaStatus() == QMediaPlayer::EndOfMedia) {
        repeats_ = 0;
        startPass();
    }
    if (!playing_) passClock_.start();
    player.play();
    playing_ = true;
    pipeline_.watch(true);
    return true;
}

void MediaLocalPlayer::pause() {
    holdPass();
    playing_ = false;
    pipeline_.watch(false);
    if (!failed_) {
        pipeline_.player().pause();
    }
}

void MediaLocalPlayer::stop() {
    holdPass();
    playing_ = false;
    pipeline_.watch(false);
    pipeline_.forgetPending();
    pipeline_.player().stop();
}

void MediaLocalPlayer::startPass() {
    passPlayed_ = 0;
    passMoved_ = false;
    if (passClock_.isValid()) passClock_.start();
}

void MediaLocalPlayer::holdPass() {
    if (playing_ && passClock_.isValid()) passPlayed_ += passClock_.elapsed();
    passClock_.invalidate();
}

bool MediaLocalPlayer::passWasHollow() {
    const qint64 played = passPlayed_ + (passClock_.isValid() ? passClock_.elapsed() : 0);
    // Sound takes as long to play as it lasts: a pass over in less than half
    // of that (or half a second) played little or nothing.
    const double seconds = duration();
    const auto least = qint64(seconds > 0 ? std::min(500.0, seconds * 500.0) : 500.0);
    const bool quick = played < least;
    quickPasses_ = quick ? quickPasses_ + 1 : 0;
    return (quick && !passMoved_) || quickPasses_ >= 2;
}

void MediaLocalPlayer::setVolume(float volume) {
    volume_ = clampedVolume(volume);
    pipeline_.setVolume(volume_);
}

double MediaLocalPlayer::duration() const {
    return std::max<qint64>(pipeline_.player().duration(), 0) / 1000.0;
}

double MediaLocalPlayer::currentTime() const {
    return pipeline_.position() / 1000.0;
}

void MediaLocalPlayer::setCurrentTime(double seconds) {
    if (const auto position = milliseconds(seconds); position && !failed_) {
        pipeline_.moveTo(*position);
    }
}

void MediaLocalPlayer::mediaStatusChanged(QMediaPlayer::MediaStatus status) {
    QMediaPlayer& player = pipeline_.player();
    qCDebug(lcAudio) << url_.fileName() << status << player.playbackState() << player.position();
    if (hasData(status)) loaded_ = true;
    if (status == QMediaPlayer::InvalidMedia) {
        fail();
    } else if (status == QMediaPlayer::EndOfMedia && playing_) {
        // Media that ends at once (a file cut short after its header, say)
        // would otherwise repeat without end and never be heard.
        if (passWasHollow()) {
            qCDebug(lcAudio) << url_.fileName() << "ends without playing";
            broken_ = true;
            fail();
            return;
        }
        // The repeats are ours rather than the back end's: its own loop count
        // is not reliably taken into account once the track plays, and the
        // repeat switch must act on the playing track.
        if (loops_ < 0 || repeats_ < loops_) {
            ++repeats_;
            startPass();
            player.setPosition(0);
            player.play();
            post([this] { emit repeated(); });
        } else {
            playing_ = false;
            repeats_ = 0;
            pipeline_.watch(false);
            post([this] { emit finished(true); });
        }
    }
}

void MediaLocalPlayer::fail() {
    if (failed_) {
        return;
    }
    failed_ = true;
    failedAt_ = pipeline_.position();
    holdPass();
    pipeline_.forgetPending();
    pipeline_.watch(false);
    if (std::exchange(playing_, false)) {
        post([this] { emit finished(false); });
    }
}

void MediaLocalPlayer::post(std::function<void()> emitter) {
    QMetaObject::invokeMethod(this, std::move(emitter), Qt::QueuedConnection);
}

// ---- stream ----

MediaStreamPlayer::MediaStreamPlayer(const QUrl& address, QObject* parent)
    : StreamPlayer(parent),
      url_(address),
      pipeline_(
          address,
          [this] {
              if (requested_) {
                  pipeline_.player().play();
              }
              updateTimeControl();
          },
          [this] { fail(); }) {
    QMediaPlayer& player = pipeline_.player();
    connect(&player, &QMediaPlayer::mediaStatusChanged, this,
            &MediaStreamPlayer::mediaStatusChanged);
    connect(&player, &QMediaPlayer::playbackStateChanged, this,
            &MediaStreamPlayer::updateTimeControl);
    connect(&player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString& text) {
                qCDebug(lcAudio) << url_.path() << error << text;
                if (error != QMediaPlayer::NoError) {
                    fail();
                }
            });
    pipeline_.load();
}

MediaStreamPlayer::~MediaStreamPlayer() {
    disconnect(&pipeline_.player(), nullptr, this, nullptr);
}

void MediaStreamPlayer::clearItem() {
    if (!hasItem_) {
        return;
    }
    hasItem_ = false;
    requested_ = false;
    QMediaPlayer& player = pipeline_.player();
    disconnect(&player, nullptr, this, nullptr);
    pipeline_.watch(false);
    pipeline_.forgetPending();
    player.stop();
    player.setSource(QUrl());
    url_.clear();
    timeControl_ = TimeControlStatus::paused;
}

void MediaStreamPlayer::play() {
    if (!hasItem_ || broken_) {
        return;
    }
    requested_ = true;
    pipeline_.player().play();
    updateTimeControl();
}

void MediaStreamPlayer::pause() {
    if (!hasItem_) {
        return;
    }
    requested_ = false;
    if (!broken_) {
        pipeline_.player().pause();
    }
    updateTimeControl();
}

void MediaStreamPlayer::setVolume(float volume) {
    volume_ = clampedVolume(volume);
    pipeline_.setVolume(volume_);
}

double MediaStreamPlayer::currentTime() const {
    return hasItem_ ? pipeline_.position() / 1000.0 : 0.0;
}

void MediaStreamPlayer::seek(double seconds) {
    if (const auto position = milliseconds(seconds); position && hasItem_ && !broken_) {
        pipeline_.moveTo(*position);
    }
}

double MediaStreamPlayer::itemDuration() const {
    return hasItem_ ? std::max<qint64>(pipeline_.player().duration(), 0) / 1000.0 : 0.0;
}

void MediaStreamPlayer::mediaStatusChanged(QMediaPlayer::MediaStatus status) {
    QMediaPlayer& player = pipeline_.player();
    qCDebug(lcAudio) << url_.path() << status << player.playbackState() << player.position();
    if (broken_) {
        return;
    }
    if (hasData(status)) {
        setStatus(ItemStatus::readyToPlay);
    } else if (status == QMediaPlayer::EndOfMedia) {
        // Like the end of an item: the player stops there until asked again.
        requested_ = false;
        updateTimeControl();
        post([this] { emit playedToEnd(); });
        return;
    } else if (status == QMediaPlayer::InvalidMedia) {
        fail();
        return;
    }
    updateTimeControl();
}

void MediaStreamPlayer::fail() {
    if (broken_ || !hasItem_) {
        return;
    }
    broken_ = true;
    pipeline_.forgetPending();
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
    // Loading again after a stall, to go on playing, is not worth telling.
    if (!hasItem_ || (pipeline_.reloading() && requested_)) {
        return;
    }
    const QMediaPlayer& player = pipeline_.player();
    auto next = TimeControlStatus::paused;
    if (requested_ && !broken_) {
        next = hasData(player.mediaStatus()) && player.playbackState() == QMediaPlayer::PlayingState
                   ? TimeControlStatus::playing
                   : TimeControlStatus::waitingToPlay;
    }
    pipeline_.watch(next == TimeControlStatus::playing);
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
    // Uncompressed sound (the shipped loops, the chime) plays from memory;
    // other sound files through Qt Multimedia.
    if (auto sound = WavFile::read(info.filePath())) {
        return std::make_unique<PcmAudioPlayer>(file, std::move(*sound));
    }
    QFile opened(info.filePath());
    if (!opened.open(QIODevice::ReadOnly)) return nullptr;
    const QByteArray head = opened.read(4096);
    // What is no sound file at all, and a WAV file that holds no sound (cut
    // off after its header, say), cannot play.
    if (!looksLikeSound(head) || WavFile::holdsNoSound(head, info.size())) return nullptr;
    return std::make_unique<MediaLocalPlayer>(file);
}

std::unique_ptr<StreamPlayer> MediaPlayerFactory::makeStreamPlayer(const QUrl& address) {
    return std::make_unique<MediaStreamPlayer>(address);
}

}  // namespace tolvi
