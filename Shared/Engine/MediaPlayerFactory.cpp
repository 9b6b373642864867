#include "Shared/Engine/MediaPlayerFactory.h"

#include "Shared/Engine/PcmAudioPlayer.h"
#include "Shared/Engine/WavFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstdlib>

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

void MediaPipeline::release(qint64 at) {
    forgetPending();
    watch(false);
    player_.setSource(QUrl());
    pending_ = at;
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
                  resumedAt_ = pipeline_.player().position();
                  watchMotion();
                  pipeline_.player().play();
              }
          },
          [this] { fail(true); }),
      wait_([this] { tryAgain(); }, [this] { giveUp(); }) {
    QMediaPlayer& player = pipeline_.player();
    connect(&player, &QMediaPlayer::mediaStatusChanged, this,
            &MediaLocalPlayer::mediaStatusChanged);
    connect(&player, &QMediaPlayer::positionChanged, this, &MediaLocalPlayer::positionMoved);
    connect(&player, &QMediaPlayer::durationChanged, this, [this](qint64 duration) {
        if (duration <= 0 || duration == knownDuration_) return;
        knownDuration_ = duration;
        post([this] { emit durationChanged(); });
    });
    connect(&player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString& text) {
                qCDebug(lcAudio) << url_.fileName() << error << text;
                if (error != QMediaPlayer::NoError) {
                    // The sound output failing is a resource error; what
                    // cannot be decoded is not.
                    fail(error == QMediaPlayer::ResourceError);
                }
            });
    idle_.setSingleShot(true);
    idle_.setInterval(idleMilliseconds);
    connect(&idle_, &QTimer::timeout, this, &MediaLocalPlayer::releaseIdle);
    pipeline_.load();
}

MediaLocalPlayer::~MediaLocalPlayer() {
    // Nothing the player reports while it is torn down concerns anyone.
    disconnect(&pipeline_.player(), nullptr, this, nullptr);
}

bool MediaLocalPlayer::play() {
    QMediaPlayer& player = pipeline_.player();
    idle_.stop();
    if (playing_) {
        // Asked again while waiting for the server: tried now, with all the
        // patience of a new start.
        if (waiting_) wait_.begin();
        return true;
    }
    if (released_) {
        // Let go of while paused: loaded again where it stood, at once.
        released_ = false;
        pipeline_.loadAgain(failedAt_);
        watchMotion();
        playing_ = true;
        passClock_.start();
        pipeline_.watch(true);
        return true;
    }
    if (failed_ || player.mediaStatus() == QMediaPlayer::InvalidMedia) {
        // A file that never loaded, or that holds nothing to hear, cannot
        // play; one that played until its sound output broke (the sound
        // server went away) is loaded afresh and goes on where it stopped,
        // once the server takes it: not audible until then.
        if (broken_ || !loaded_) {
            failed_ = true;
            playing_ = false;
            return false;
        }
        qCDebug(lcAudio) << url_.fileName() << "loading it again after a failure";
        playing_ = true;
        waiting_ = true;
        wait_.begin();
        if (std::exchange(leftLoading_, false)) {
            // The last try still loads: it goes on from where it fell silent
            // once it has loaded, as it would have before.
            failed_ = false;
            tried_.start();
            return true;
        }
        tryAgain();
        return true;
    }
    if (player.mediaStatus() == QMediaPlayer::EndOfMedia) {
        repeats_ = 0;
        startPass();
    }
    if (!playing_) passClock_.start();
    watchMotion();
    player.play();
    playing_ = true;
    pipeline_.watch(true);
    return true;
}

void MediaLocalPlayer::pause() {
    holdPass();
    playing_ = false;
    waiting_ = false;
    wait_.stop();
    pipeline_.watch(false);
    if (!failed_ && !released_) {
        pipeline_.player().pause();
    }
    if (!released_) idle_.start();
}

void MediaLocalPlayer::stop() {
    holdPass();
    playing_ = false;
    waiting_ = false;
    wait_.stop();
    idle_.stop();
    pipeline_.watch(false);
    pipeline_.forgetPending();
    pipeline_.player().stop();
}

void MediaLocalPlayer::releaseIdle() {
    if (playing_ || released_) return;
    // A file that failed is loaded afresh by the next play anyway.
    if (!failed_) failedAt_ = pipeline_.position();
    qCDebug(lcAudio) << url_.fileName() << "letting go of the pipeline at" << failedAt_;
    failed_ = false;
    released_ = true;
    pipeline_.release(failedAt_);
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
    const qint64 duration = pipeline_.player().duration();
    return (duration > 0 ? duration : knownDuration_) / 1000.0;
}

double MediaLocalPlayer::currentTime() const {
    // Fallen silent, or let go of: where it stood.
    if (failed_ || released_ || (waiting_ && resumedAt_ < 0)) return failedAt_ / 1000.0;
    return pipeline_.position() / 1000.0;
}

void MediaLocalPlayer::setCurrentTime(double seconds) {
    const auto position = milliseconds(seconds);
    if (!position) return;
    if (failed_ || released_ || waiting_) {
        // Goes on from there once it is loaded again.
        failedAt_ = knownDuration_ > 0 ? std::min(*position, knownDuration_) : *position;
        if (!failed_ && !released_) pipeline_.moveTo(failedAt_);
        return;
    }
    pipeline_.moveTo(*position);
}

void MediaLocalPlayer::watchMotion() {
    watchingMotion_ = true;
    motionLast_ = -1;
    driftClock_.invalidate();
}

void MediaLocalPlayer::positionMoved(qint64 position) {
    if (position > 0) passMoved_ = true;
    if (failed_ || released_) return;
    if (waiting_) {
        qCDebug(lcAudio) << url_.fileName() << "moves to" << position << "while waiting";
        if (std::exchange(triedAt_, position) != position) tried_.start();
    }
    const QMediaPlayer& player = pipeline_.player();
    if (pipeline_.reloading() || player.playbackState() != QMediaPlayer::PlayingState) return;
    if (driftClock_.isValid() &&
        std::abs((position - driftFrom_) - driftClock_.elapsed()) > driftMilliseconds) {
        // The desktop counts on by itself from what it was told: it is told
        // again when the sound strays from the clock, as it does while the
        // back end still learns the server's latency, and on a busy server
        // that falls behind.
        driftFrom_ = position;
        driftClock_.start();
        post([this] { emit started(); });
    }
    if (!watchingMotion_) return;
    // The sound moves once its position has gone on with the clock for a
    // while: a sound server that has just started may play a moment, then
    // stand still while it settles. A seek landing is a jump, a stall shows
    // as a position behind the clock; either starts the count over.
    const bool steady = motionLast_ >= 0 && position > motionLast_ &&
                        position - motionLast_ < 1000 &&
                        std::abs((position - motionFrom_) - motionClock_.elapsed()) <= 100;
    motionLast_ = position;
    if (!steady) {
        motionFrom_ = position;
        motionClock_.start();
        return;
    }
    if (position - motionFrom_ < steadyMilliseconds) return;
    watchingMotion_ = false;
    driftFrom_ = position;
    driftClock_.start();
    if (waiting_) {
        // Loaded again and moving: the sound is heard from here.
        qCDebug(lcAudio) << url_.fileName() << "heard again at" << position;
        wait_.stop();
        pipeline_.watch(true);
        setWaiting(false);
    } else {
        post([this] { emit started(); });
    }
}

void MediaLocalPlayer::tryAgain() {
    if (!playing_ || !waiting_) return;
    // A try under way is left alone while it shows life: a server that has
    // just started may take seconds to load it and play it out, and loading
    // it again meanwhile would only start that over. One that stands still
    // as long as a stall is loaded again, unless it is still loading: a sound
    // server that does not answer a new stream (PipeWire in its first moments)
    // keeps the pipeline waiting for it, and letting go of the pipeline then
    // would hold up this thread for as long.
    if (!failed_ && tried_.isValid() &&
        (tried_.elapsed() < stallMilliseconds ||
         pipeline_.player().mediaStatus() == QMediaPlayer::LoadingMedia)) {
        return;
    }
    qCDebug(lcAudio) << url_.fileName() << "trying again at" << failedAt_;
    failed_ = false;
    resumedAt_ = -1;
    tried_.start();
    passClock_.start();
    pipeline_.loadAgain(failedAt_);
}

void MediaLocalPlayer::giveUp() {
    qCWarning(lcAudio) << url_.fileName() << ": the sound server stayed away.";
    waiting_ = false;
    if (!failed_) {
        // A try that never got going is let go of; the next play tries
        // afresh. One still loading is let go of once it has loaded (see
        // tryAgain()), or goes on if played again meanwhile.
        failed_ = true;
        if (pipeline_.player().mediaStatus() == QMediaPlayer::LoadingMedia) {
            leftLoading_ = true;
        } else {
            pipeline_.forgetPending();
            pipeline_.player().setSource(QUrl());
        }
    }
    holdPass();
    if (std::exchange(playing_, false)) post([this] { emit finished(false); });
}

void MediaLocalPlayer::setWaiting(bool waiting) {
    if (std::exchange(waiting_, waiting) != waiting) post([this] { emit audibleChanged(); });
}

void MediaLocalPlayer::mediaStatusChanged(QMediaPlayer::MediaStatus status) {
    QMediaPlayer& player = pipeline_.player();
    qCDebug(lcAudio) << url_.fileName() << status << player.playbackState() << player.position();
    if (hasData(status)) loaded_ = true;
    if (leftLoading_ && status != QMediaPlayer::LoadingMedia) {
        // The try given up on has finished loading: let go of, after the back
        // end has finished reporting.
        leftLoading_ = false;
        pipeline_.forgetPending();
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (failed_ && !playing_) pipeline_.player().setSource(QUrl());
            },
            Qt::QueuedConnection);
        return;
    }
    // A try that loads is under way.
    if (waiting_ && !failed_ && tried_.isValid()) tried_.start();
    if (status == QMediaPlayer::InvalidMedia) {
        fail(false);
    } else if (status == QMediaPlayer::EndOfMedia && playing_) {
        // Media that ends at once (a file cut short after its header, say)
        // would otherwise repeat without end and never be heard.
        if (passWasHollow()) {
            qCDebug(lcAudio) << url_.fileName() << "ends without playing";
            broken_ = true;
            fail(false);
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
            idle_.start();
            post([this] { emit finished(true); });
        }
    }
}

void MediaLocalPlayer::fail(bool outage) {
    if (failed_ || released_) {
        return;
    }
    failed_ = true;
    // While waiting, where it fell silent stands.
    if (!waiting_) {
        failedAt_ = pipeline_.position();
        // Failing again where it failed before, after it was heard again,
        // is the file's fault, not the server's: no waiting without end.
        if (outage && outageAt_ >= 0 && std::abs(failedAt_ - outageAt_) < 1000) outage = false;
        if (outage) outageAt_ = failedAt_;
    }
    holdPass();
    pipeline_.forgetPending();
    pipeline_.watch(false);
    if (playing_ && loaded_ && !broken_ && (outage || waiting_)) {
        // It played until its sound output broke: the sound server went away
        // (or a try while it is away failed). Silent until the server is back.
        qCDebug(lcAudio) << url_.fileName() << "fell silent at" << failedAt_
                         << "; waiting for the sound server";
        // What is left of the broken pipeline is let go of meanwhile, once
        // the back end has finished reporting its failure.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (failed_ && waiting_) pipeline_.player().setSource(QUrl());
            },
            Qt::QueuedConnection);
        if (!waiting_) {
            wait_.begin();
            setWaiting(true);
        }
        return;
    }
    waiting_ = false;
    wait_.stop();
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
    connect(&player, &QMediaPlayer::durationChanged, this, [this](qint64 duration) {
        if (duration > 0) post([this] { emit durationChanged(); });
    });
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
