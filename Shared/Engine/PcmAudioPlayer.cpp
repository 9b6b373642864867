#include "Shared/Engine/PcmAudioPlayer.h"

#include "Shared/Engine/SoundServerWait.h"

#include <pulse/pulseaudio.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLoggingCategory>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace tolvi {

Q_LOGGING_CATEGORY(lcPcm, "audio.pcm", QtWarningMsg)

namespace {

pa_sample_format_t sampleFormat(WavFile::Sample sample) {
    switch (sample) {
        case WavFile::Sample::u8:
            return PA_SAMPLE_U8;
        case WavFile::Sample::s16:
            return PA_SAMPLE_S16LE;
        case WavFile::Sample::s24:
            return PA_SAMPLE_S24LE;
        case WavFile::Sample::s32:
            return PA_SAMPLE_S32LE;
        case WavFile::Sample::f32:
            return PA_SAMPLE_FLOAT32LE;
    }
    return PA_SAMPLE_INVALID;
}

class Locked {
public:
    explicit Locked(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~Locked() { pa_threaded_mainloop_unlock(loop_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

void forget(pa_operation* operation) {
    if (operation) pa_operation_unref(operation);
}

}  // namespace

// One connection to the sound server with one playback stream, on the
// server library's own thread. Everything below the constructor's arguments
// is guarded by that thread's lock: the stream's callbacks run with it held,
// the main thread takes it for every call.
class PcmAudioPlayer::Stream {
public:
    Stream(PcmAudioPlayer& owner, const WavFile& sound, int generation)
        : owner_(owner), sound_(sound), generation_(generation) {}

    ~Stream() {
        if (!loop_) return;
        {
            Locked locked(loop_);
            if (stream_) {
                pa_stream_set_state_callback(stream_, nullptr, nullptr);
                pa_stream_set_write_callback(stream_, nullptr, nullptr);
                pa_stream_set_started_callback(stream_, nullptr, nullptr);
                pa_stream_disconnect(stream_);
                pa_stream_unref(stream_);
            }
            if (context_) {
                pa_context_set_state_callback(context_, nullptr, nullptr);
                pa_context_disconnect(context_);
                pa_context_unref(context_);
            }
        }
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }

    // Connects and plays from `frame` (or stands corked there); false when the
    // server's library could not even start. A server that is not there is
    // reported as lost.
    bool start(bool corked, float volume, qint64 frame, int loops) {
        corked_ = corked;
        volume_ = volume;
        frame_ = frame;
        loops_ = loops;
        loop_ = pa_threaded_mainloop_new();
        if (!loop_) return false;
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Tolvi");
        pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "app.tolvi.Tolvi");
        pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "app.tolvi.Tolvi");
        context_ =
            pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), "Tolvi", properties);
        pa_proplist_free(properties);
        if (!context_) return false;
        pa_context_set_state_callback(context_, &Stream::contextState, this);
        // Never starts a sound server of its own. No server to be found fails
        // at once, before the thread runs.
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            reportLost();
            return true;
        }
        return pa_threaded_mainloop_start(loop_) >= 0;
    }

    // The stream's clock: seconds of sound played out since the stream began,
    // never going back; 0 before the stream plays. Between the server's
    // reports the library counts on by the system clock. While the last
    // report saw the sound play, one older than ten seconds is asked for
    // again, so the clock follows the sound card's (a card 100 ppm off
    // drifts a millisecond in that time); asked for more often, a view that
    // reads the position four times a second would wake the library's thread
    // and the server twice a second for nothing. While the last report saw
    // it stand (still filling, or starved), one older than a second is asked
    // for, so that the clock starts moving soon after the sound does.
    double clock() {
        Locked locked(loop_);
        pa_usec_t usec = 0;
        if (stream_ && ready_) {
            const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
            const auto stale =
                timing && timing->playing ? std::chrono::seconds(10) : std::chrono::seconds(1);
            // A question on its way will do: its answer is recent enough.
            if (!corked_ && !timingPending_ &&
                std::chrono::steady_clock::now() - updated_ > stale) {
                refreshTiming();
            }
            if (pa_stream_get_time(stream_, &usec) == 0) clock_ = std::max(clock_, usec / 1e6);
        }
        return clock_;
    }

    void setCorked(bool corked) {
        Locked locked(loop_);
        corked_ = corked;
        if (!stream_ || !ready_) return;
        forget(pa_stream_cork(stream_, corked ? 1 : 0, nullptr, nullptr));
        // A last part shorter than what the server waits for before it plays
        // (after a seek close to the end) must not wait for more.
        if (!corked && ended_) forget(pa_stream_trigger(stream_, nullptr, nullptr));
        refreshTiming();
    }

    void setVolume(float volume) {
        Locked locked(loop_);
        volume_ = volume;
        if (!stream_ || !ready_) return;
        applyVolume();
    }

    // Goes on from `frame`: what the server holds is replaced at once.
    void moveTo(qint64 frame, int loops) {
        Locked locked(loop_);
        frame_ = frame;
        loops_ = loops;
        ended_ = false;
        if (!stream_ || !ready_) return;
        forget(pa_stream_flush(stream_, nullptr, nullptr));
        fill(bufferBytes());
        refreshTiming();
    }

    // How often the sound is still to start again; a feed that had ended goes on.
    void setLoops(int loops) {
        Locked locked(loop_);
        loops_ = loops;
        if (ended_ && loops != 0 && stream_ && ready_) {
            ended_ = false;
            const size_t writable = pa_stream_writable_size(stream_);
            if (writable != size_t(-1)) fill(writable);
        }
    }

    // Every sample to the end of the last repeat has been handed to the server.
    bool ended() {
        Locked locked(loop_);
        return ended_;
    }

private:
    static void contextState(pa_context* context, void* self) {
        auto* stream = static_cast<Stream*>(self);
        switch (pa_context_get_state(context)) {
            case PA_CONTEXT_READY:
                stream->open();
                break;
            case PA_CONTEXT_FAILED:
            case PA_CONTEXT_TERMINATED:
                qCDebug(lcPcm) << "connection lost:" << pa_strerror(pa_context_errno(context));
                stream->reportLost();
                break;
            default:
                break;
        }
    }

    static void streamState(pa_stream* s, void* self) {
        auto* stream = static_cast<Stream*>(self);
        switch (pa_stream_get_state(s)) {
            case PA_STREAM_READY:
                stream->ready_ = true;
                // PipeWire's PulseAudio service takes no volume with a new
                // stream: it is set again now, and so after every reconnection.
                stream->applyVolume();
                stream->refreshTiming();
                stream->reportConnected();
                break;
            case PA_STREAM_FAILED:
            case PA_STREAM_TERMINATED:
                stream->ready_ = false;
                stream->reportLost();
                break;
            default:
                break;
        }
    }

    static void writeRequest(pa_stream*, size_t bytes, void* self) {
        static_cast<Stream*>(self)->fill(bytes);
    }

    static void timingUpdated(pa_stream*, int, void* self) {
        auto* stream = static_cast<Stream*>(self);
        stream->timingPending_ = false;
        stream->updated_ = std::chrono::steady_clock::now();
        // Asked for again while the answer was on its way (the sound started,
        // or was moved): that answer may tell of the time before.
        if (std::exchange(stream->timingAgain_, false)) stream->refreshTiming();
    }

    size_t bytesFor(double seconds) const {
        const size_t frame = sound_.bytesPerFrame();
        const auto bytes = size_t(double(sound_.rate) * double(frame) * seconds);
        return bytes - bytes % frame;
    }
    size_t bufferBytes() const { return bytesFor(PcmAudioPlayer::bufferSeconds); }

    pa_cvolume levelsFor(float volume) const {
        pa_cvolume levels;
        pa_cvolume_set(&levels, uint8_t(sound_.channels), pa_sw_volume_from_linear(volume));
        return levels;
    }

    // The stream's own volume on the server: heard at once, and only ours.
    void applyVolume() {
        const pa_cvolume levels = levelsFor(volume_);
        forget(pa_context_set_sink_input_volume(context_, pa_stream_get_index(stream_), &levels,
                                                nullptr, nullptr));
    }

    // Asks the server where the stream stands. Only asked for when the clock
    // is read or the stream was moved: the server is not woken otherwise.
    void refreshTiming() {
        if (!stream_ || !ready_) return;
        if (timingPending_) {
            timingAgain_ = true;
            return;
        }
        if (pa_operation* asked =
                pa_stream_update_timing_info(stream_, &Stream::timingUpdated, this)) {
            timingPending_ = true;
            pa_operation_unref(asked);
        }
    }

    void open() {
        pa_sample_spec format{sampleFormat(sound_.sample), uint32_t(sound_.rate),
                              uint8_t(sound_.channels)};
        pa_channel_map map;
        const pa_channel_map* channels =
            pa_channel_map_init_auto(&map, format.channels, PA_CHANNEL_MAP_WAVEEX);
        stream_ = pa_stream_new(context_, qPrintable(owner_.url_.fileName()), &format, channels);
        if (!stream_) {
            reportLost();
            return;
        }
        pa_stream_set_state_callback(stream_, &Stream::streamState, this);
        pa_stream_set_write_callback(stream_, &Stream::writeRequest, this);
        // Where the stream stands is asked again once the server has really
        // started it: the clock moves from then on.
        pa_stream_set_started_callback(
            stream_, [](pa_stream*, void* self) { static_cast<Stream*>(self)->refreshTiming(); },
            this);
        // A large buffer asked for a second at a time: few wake-ups, and a
        // busy machine cannot starve it.
        pa_buffer_attr buffer;
        buffer.maxlength = uint32_t(-1);
        buffer.tlength = uint32_t(bufferBytes());
        buffer.prebuf = uint32_t(-1);
        buffer.minreq = uint32_t(bytesFor(PcmAudioPlayer::requestSeconds));
        buffer.fragsize = uint32_t(-1);
        // The clock counts on between the server's reports, which come only
        // when asked for (see clock()).
        auto flags = PA_STREAM_INTERPOLATE_TIMING;
        if (corked_) flags = pa_stream_flags_t(flags | PA_STREAM_START_CORKED);
        const pa_cvolume levels = levelsFor(volume_);
        if (pa_stream_connect_playback(stream_, nullptr, &buffer, flags, &levels, nullptr) < 0) {
            reportLost();
        }
    }

    // Hands the server `bytes` more of the sound, wrapping around at the end
    // as long as repeats are left.
    void fill(size_t bytes) {
        if (!stream_ || ended_) return;
        const qint64 frameBytes = sound_.bytesPerFrame();
        const qint64 total = sound_.frameCount();
        qint64 left = qint64(bytes) / frameBytes;
        while (left > 0) {
            if (frame_ >= total) {
                if (loops_ == 0) break;
                if (loops_ > 0) --loops_;
                frame_ = 0;
            }
            const qint64 count = std::min(left, total - frame_);
            pa_stream_write(stream_, sound_.frames.constData() + frame_ * frameBytes,
                            size_t(count * frameBytes), nullptr, 0, PA_SEEK_RELATIVE);
            frame_ += count;
            left -= count;
        }
        if (frame_ >= total && loops_ == 0) {
            ended_ = true;
            // The last part may be shorter than what the server waits for
            // before it starts playing.
            forget(pa_stream_trigger(stream_, nullptr, nullptr));
        }
    }

    void reportConnected() {
        PcmAudioPlayer* owner = &owner_;
        const int generation = generation_;
        const QString server = QString::fromUtf8(pa_context_get_server(context_));
        QMetaObject::invokeMethod(
            owner, [owner, generation, server] { owner->connected(generation, server); },
            Qt::QueuedConnection);
    }

    void reportLost() {
        if (std::exchange(lostReported_, true)) return;
        PcmAudioPlayer* owner = &owner_;
        const int generation = generation_;
        QMetaObject::invokeMethod(
            owner, [owner, generation] { owner->lost(generation); }, Qt::QueuedConnection);
    }

    PcmAudioPlayer& owner_;
    const WavFile& sound_;
    const int generation_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    bool ready_ = false;
    bool lostReported_ = false;
    bool corked_ = true;
    float volume_ = 1.0F;
    // The next frame to hand over, and the repeats still to come after this pass.
    qint64 frame_ = 0;
    int loops_ = 0;
    bool ended_ = false;
    double clock_ = 0;
    // The server's last report of where the stream stands, and whether one is asked for.
    std::chrono::steady_clock::time_point updated_;
    bool timingPending_ = false;
    bool timingAgain_ = false;
};

// ---- the player ----

PcmAudioPlayer::PcmAudioPlayer(QUrl file, WavFile sound, QObject* parent)
    : LocalAudioPlayer(parent),
      url_(std::move(file)),
      sound_(std::move(sound)),
      duration_(sound_.duration()) {
    boundary_.setSingleShot(true);
    boundary_.setTimerType(Qt::PreciseTimer);
    connect(&boundary_, &QTimer::timeout, this, &PcmAudioPlayer::boundaryReached);
    idle_.setSingleShot(true);
    idle_.setInterval(idleMilliseconds);
    connect(&idle_, &QTimer::timeout, this, [this] {
        if (!playing_) dropStream();
    });
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &PcmAudioPlayer::retryNow);
    heard_.setInterval(20);
    connect(&heard_, &QTimer::timeout, this, &PcmAudioPlayer::checkHeard);
}

PcmAudioPlayer::~PcmAudioPlayer() {
    // Stops the server's thread before anything it could still post is lost.
    stream_.reset();
}

qint64 PcmAudioPlayer::frameAt(double seconds) const {
    const qint64 frames = sound_.frameCount();
    const auto frame = qint64(std::llround(std::clamp(seconds, 0.0, duration_) * sound_.rate));
    return std::clamp<qint64>(frame, 0, frames);
}

bool PcmAudioPlayer::play() {
    if (playing_) {
        // Asked again while waiting for the server: it is tried now, with
        // all the patience of a new start.
        if (waiting_) {
            waitingSince_.restart();
            tries_ = 0;
            retryNow();
        }
        return true;
    }
    if (ended_) {
        // Played through: again from the start.
        ended_ = false;
        anchorLoops_ = loops_;
        anchorPosition_ = 0;
        if (stream_) stream_->moveTo(0, loops_);
    }
    idle_.stop();
    playing_ = true;
    if (!stream_) {
        // A server that was not there the last time is waited for: the
        // player is not audible until it answers.
        waiting_ = serverMissing_;
        waitingSince_.restart();
        tries_ = 0;
        if (!connectStream()) {
            playing_ = false;
            waiting_ = false;
            return false;
        }
        if (waiting_) watchServer();
    } else {
        anchorAt(anchorPosition_);
        stream_->setCorked(false);
    }
    arm();
    return true;
}

bool PcmAudioPlayer::connectStream() {
    ++generation_;
    stream_ = std::make_unique<Stream>(*this, sound_, generation_);
    // A new stream's clock starts at zero.
    anchorClock_ = 0;
    lastClock_ = -1;
    if (!stream_->start(!playing_, volume_, frameAt(anchorPosition_), anchorLoops_)) {
        qCWarning(lcPcm) << "The sound server's library could not start.";
        dropStream();
        return false;
    }
    return true;
}

void PcmAudioPlayer::dropStream() {
    ++generation_;
    stream_.reset();
}

void PcmAudioPlayer::pause() {
    if (!playing_) return;
    anchorHere();
    playing_ = false;
    waiting_ = false;
    boundary_.stop();
    heard_.stop();
    stopWaiting();
    if (stream_) stream_->setCorked(true);
    idle_.start();
}

void PcmAudioPlayer::stop() {
    pause();
}

void PcmAudioPlayer::setVolume(float volume) {
    volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0F, 1.0F) : 0.0F;
    if (stream_) stream_->setVolume(volume_);
}

void PcmAudioPlayer::setNumberOfLoops(int loops) {
    if (loops == loops_) return;
    const bool wasRepeating = loops_ != 0;
    anchorHere();
    loops_ = loops;
    anchorLoops_ = loops;
    if (stream_) {
        if (wasRepeating && loops >= 0 && !ended_) {
            // The feed may already be a repeat ahead of what is heard: it goes
            // on from what is heard, so that the end comes where it is expected.
            stream_->moveTo(frameAt(anchorPosition_), loops);
            anchorAt(anchorPosition_);
        } else {
            stream_->setLoops(loops);
        }
    }
    if (playing_) arm();
}

double PcmAudioPlayer::travelled() const {
    if (!playing_ || !stream_) return anchorPosition_;
    return anchorPosition_ + std::max(0.0, stream_->clock() - anchorClock_);
}

double PcmAudioPlayer::positionOf(double travelled) const {
    if (duration_ <= 0) return 0;
    if (anchorLoops_ < 0 || travelled < (anchorLoops_ + 1.0) * duration_) {
        return std::fmod(travelled, duration_);
    }
    return duration_;
}

double PcmAudioPlayer::currentTime() const {
    return positionOf(travelled());
}

void PcmAudioPlayer::setCurrentTime(double seconds) {
    if (!std::isfinite(seconds)) return;
    const double target = std::clamp(seconds, 0.0, duration_);
    ended_ = false;
    anchorLoops_ = loops_;
    anchorPosition_ = target;
    if (stream_) stream_->moveTo(frameAt(target), loops_);
    anchorAt(target);
    if (playing_) arm();
}

void PcmAudioPlayer::anchorHere() {
    const double moved = travelled();
    if (duration_ > 0 && anchorLoops_ > 0) {
        const auto done = qint64(moved / duration_);
        anchorLoops_ = int(std::max<qint64>(0, anchorLoops_ - done));
    }
    anchorAt(positionOf(moved));
}

void PcmAudioPlayer::anchorAt(double position) {
    anchorPosition_ = position;
    anchorClock_ = stream_ ? stream_->clock() : 0;
    passes_ = 0;
}

void PcmAudioPlayer::arm() {
    if (!playing_ || waiting_ || duration_ <= 0) return;
    const double moved = travelled();
    // The end of the pass that is heard: a repeat, or the end.
    double next = (std::floor(moved / duration_) + 1) * duration_;
    if (duration_ < shortSeconds) {
        // A short sound repeats many times a second inside the stream: we
        // look in about once a second, at a repeat, or at the end.
        next = (std::floor((moved + shortSeconds) / duration_) + 1) * duration_;
        if (anchorLoops_ >= 0) next = std::min(next, (anchorLoops_ + 1.0) * duration_);
    }
    // Not sooner than 10 ms: a clock that stands still must not make it spin.
    const double wait = std::max(0.01, next - moved);
    lastClock_ = stream_ ? stream_->clock() : 0;
    armed_.start();
    boundary_.start(int(std::min(std::ceil(wait * 1000), 3600e3)) + 1);
}

void PcmAudioPlayer::boundaryReached() {
    if (!playing_ || waiting_ || !stream_) return;
    const double clock = stream_->clock();
    const bool still = clock == lastClock_;
    const bool ended = stream_->ended();
    qCDebug(lcPcm) << url_.fileName() << "clock" << clock << "travelled" << travelled() << "ended"
                   << ended;
    if (still && !ended && armed_.elapsed() >= 500) {
        // The server stopped taking the sound: silent while it should play.
        qCDebug(lcPcm) << url_.fileName() << "stands still; connecting again";
        lost(generation_);
        return;
    }
    const double moved = travelled();
    if (anchorLoops_ < 0 || moved < (anchorLoops_ + 1.0) * duration_) {
        const auto pass = qint64(moved / duration_);
        if (pass > passes_) {
            passes_ = pass;
            post([this] { emit repeated(); });
        }
        // The clock stops a little short of the end once the last sample
        // has been played out.
        if (!(ended && still)) {
            arm();
            return;
        }
    } else if (!ended) {
        arm();
        return;
    }
    // The last pass was heard to its end.
    playing_ = false;
    ended_ = true;
    anchorPosition_ = duration_;
    stream_->setCorked(true);
    idle_.start();
    post([this] { emit finished(true); });
}

void PcmAudioPlayer::connected(int generation, const QString& server) {
    if (generation != generation_) return;
    serverMissing_ = false;
    if (const QString socket = SoundServerWait::socketOf(server); !socket.isEmpty())
        serverSocket_ = socket;
    stopWaiting();
    if (waiting_) {
        // Back: the sound goes on where it stopped. It is heard only once the
        // server has filled its buffer and played it out, which on a server
        // that has just started takes a second or more: until the stream's
        // clock moves it is not said to play, so that the position the desktop
        // counts on from is the one heard.
        qCDebug(lcPcm) << url_.fileName() << "the sound server is back";
        anchorAt(anchorPosition_);
        heardSince_.start();
        heard_.start();
    }
}

void PcmAudioPlayer::checkHeard() {
    if (!playing_ || !waiting_ || !stream_) {
        heard_.stop();
        return;
    }
    if (stream_->clock() > anchorClock_) {
        heard_.stop();
        qCDebug(lcPcm) << url_.fileName() << "heard again at" << currentTime();
        setWaiting(false);
        arm();
    } else if (heardSince_.elapsed() > stillMilliseconds) {
        // Connected, yet nothing is played out: as good as gone.
        heard_.stop();
        qCDebug(lcPcm) << url_.fileName() << "the server takes no sound; connecting again";
        lost(generation_);
    }
}

void PcmAudioPlayer::lost(int generation) {
    if (generation != generation_) return;
    heard_.stop();
    if (stream_) anchorHere();
    if (ended_) anchorPosition_ = duration_;
    dropStream();
    serverMissing_ = true;
    boundary_.stop();
    // Paused or played through: the next play connects afresh.
    if (!playing_) return;
    if (!waiting_) {
        qCDebug(lcPcm) << url_.fileName() << "the sound server went away; waiting for it";
        waitingSince_.restart();
        tries_ = 0;
        setWaiting(true);
    }
    retryLater();
}

void PcmAudioPlayer::retryLater() {
    watchServer();
    const qint64 left = patienceMilliseconds - waitingSince_.elapsed();
    if (left <= 0) {
        giveUp();
        return;
    }
    // 0.1 s, doubled every time up to 3.2 s: a restarting server is back in
    // moments, one that starts slowly is not asked too often.
    retry_.start(int(std::min<qint64>(left, qint64(100) << std::min(tries_, 5))));
    ++tries_;
}

void PcmAudioPlayer::retryNow() {
    retry_.stop();
    // A try under way is waited for.
    if (!playing_ || !waiting_ || stream_) return;
    // A server whose socket is brand new is still starting: a stream made in
    // its first moments has left a restarting PipeWire stuck for good.
    const QFileInfo socket(serverSocket_);
    if (!serverSocket_.isEmpty() && socket.exists()) {
        const qint64 age = socket.metadataChangeTime().msecsTo(QDateTime::currentDateTime());
        if (age < settleMilliseconds) {
            retry_.start(int(std::clamp<qint64>(settleMilliseconds - age, 1, settleMilliseconds)));
            return;
        }
    }
    if (!connectStream()) giveUp();
}

void PcmAudioPlayer::watchServer() {
    if (watcher_) return;
    if (serverSocket_.isEmpty()) serverSocket_ = SoundServerWait::defaultSocket();
    if (serverSocket_.isEmpty()) return;
    watcher_ = SoundServerWait::watchFolders(serverSocket_);
    connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, this,
            &PcmAudioPlayer::serverFolderChanged);
}

void PcmAudioPlayer::serverFolderChanged() {
    if (!watcher_) return;
    SoundServerWait::rewatchFolder(*watcher_, serverSocket_);
    if (!QFileInfo::exists(serverSocket_)) return;
    // The socket is back: tried at once, and soon again should the server
    // not answer yet.
    tries_ = 0;
    retryNow();
}

void PcmAudioPlayer::stopWaiting() {
    retry_.stop();
    watcher_.reset();
    tries_ = 0;
}

void PcmAudioPlayer::setWaiting(bool waiting) {
    if (std::exchange(waiting_, waiting) != waiting) post([this] { emit audibleChanged(); });
}

void PcmAudioPlayer::giveUp() {
    qCWarning(lcPcm) << url_.fileName() << ": the sound server stayed away.";
    stopWaiting();
    waiting_ = false;
    boundary_.stop();
    if (std::exchange(playing_, false)) post([this] { emit finished(false); });
}

void PcmAudioPlayer::post(std::function<void()> emitter) {
    QMetaObject::invokeMethod(this, std::move(emitter), Qt::QueuedConnection);
}

}  // namespace tolvi
