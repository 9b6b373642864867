// The sound of the model: the catalog and the choice of group and track, the
// order of tracks, playback of shipped files, stored copies and streams, and
// what the desktop's now-playing display shows.
#include <QFile>
#include <algorithm>
#include <cmath>

#include "Core/DefaultsStore.h"
#include "Core/MusicLibrary.h"
#include "Core/Playlist.h"
#include "Core/SettingKeys.h"
#include "Shared/Engine/TolviModel.h"

using namespace vorodudov;

namespace tolvi {

namespace {

QString couldNotPlay() {
    return appText(QStringLiteral("Couldn't play the sound."));
}

std::optional<QString> idOf(const std::optional<LoopTrack>& track) {
    return track ? std::optional<QString>(track->id) : std::nullopt;
}

}  // namespace

// ---- selection ----

SoundGroup TolviModel::selectedGroup() const {
    // A stored value that names no group counts as sound off.
    return SoundGroup::fromRawValue(session_.loop).value_or(SoundGroup::none);
}

void TolviModel::loadCatalog() {
    const auto path = asset(QStringLiteral("loop_catalog.json"), QString());
    if (!path) return;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) return;
    auto tracks = LoopTrack::decodeCatalog(data);
    if (!tracks) return;
    const QString code = language_.code();
    for (LoopTrack& track : *tracks) track = track.named(code);
    assign(catalog_, *tracks, &TolviModel::catalogChanged);
}

QList<LoopTrack> TolviModel::playlist() const {
    const SoundGroup group = selectedGroup();
    QList<LoopTrack> tracks = Playlist::tracks(group, catalog_);
    if (group == SoundGroup::mix) {
        tracks.removeIf([this](const LoopTrack& track) { return !music_->contains(track); });
    }
    return tracks;
}

std::optional<LoopTrack> TolviModel::currentTrack() const {
    const QList<LoopTrack> tracks = playlist();
    if (tracks.isEmpty()) return std::nullopt;
    if (session_.trackID) {
        for (const LoopTrack& track : tracks) {
            if (track.id == *session_.trackID) return track;
        }
    }
    return tracks.first();
}

bool TolviModel::shuffled() const {
    const SoundGroup group = selectedGroup();
    if (group == SoundGroup::none || group.isASMR()) return false;
    return session_.shuffle || group == SoundGroup::mix;
}

void TolviModel::normalizeSelection() {
    if (!SoundGroup::fromRawValue(session_.loop)) {
        const auto track =
            session_.trackID ? Playlist::saved(*session_.trackID, catalog_) : std::nullopt;
        if (track) {
            session_.loop = track->group;
            session_.trackID = track->id;
        } else {
            session_.loop = SoundGroup::saved(session_.loop).value_or(SoundGroup::none).rawValue();
        }
    }
    const QList<LoopTrack> tracks = playlist();
    const bool listed = session_.trackID &&
                        std::any_of(tracks.cbegin(), tracks.cend(),
                                    [&](const LoopTrack& t) { return t.id == *session_.trackID; });
    if (listed) return;
    session_.trackID = tracks.isEmpty() ? std::nullopt : std::optional<QString>(tracks.first().id);
}

void TolviModel::selectGroup(SoundGroup group, std::optional<QString> trackID) {
    const bool idle = !playing_ && !streamRequested_;
    const std::optional<QString> oldTrack = idOf(currentTrack());
    const QString oldLoop = session_.loop;

    if (group.rawValue() != session_.loop) {
        session_.loop = group.rawValue();
        session_.trackID.reset();
    }
    if (trackID) session_.trackID = trackID;
    normalizeSelection();

    const bool unchanged = idOf(currentTrack()) == oldTrack && session_.loop == oldLoop;
    if (!unchanged) {
        shuffleBag_.clear();
        clearPlayer();
    }
    if (group == SoundGroup::none) {
        pauseAudio();
    } else if (unchanged || idle) {
        // Sound that plays goes on; nothing starts by choosing.
        updateNowPlaying();
    } else {
        playAudio();
    }
    changed();
}

void TolviModel::selectTrack(const LoopTrack& track) {
    const std::optional<QString> current = idOf(currentTrack());
    if (current == track.id && (playing_ || streamRequested_)) {
        // Choosing the track that plays pauses it.
        pauseAudio();
        return;
    }
    // The current, paused track keeps its player and so resumes where it stopped.
    if (current != track.id) clearPlayer();
    session_.trackID = track.id;
    shuffleBag_.clear();
    playAudio();
    changed();
}

void TolviModel::nextTrack(bool automatic) {
    if (selectedGroup() == SoundGroup::none) return;
    const bool goesOn = playing_ || streamRequested_ || automatic;
    const QList<LoopTrack> tracks = playlist();
    const std::optional<QString> current = idOf(currentTrack());
    session_.trackID = Playlist::next(current, tracks, shuffled(), shuffleBag_);
    moveToChosenTrack(goesOn);
}

void TolviModel::moveToChosenTrack(bool goesOn) {
    clearPlayer();
    if (goesOn) {
        playAudio();
    } else {
        updateNowPlaying();
    }
    changed();
}

void TolviModel::previousTrack() {
    if (selectedGroup() == SoundGroup::none) return;
    const QList<LoopTrack> tracks = playlist();
    if (tracks.size() < 2) return;

    std::optional<double> position;
    if (stream_) {
        position = stream_->currentTime();
    } else if (player_) {
        position = player_->currentTime();
    }
    if (position && std::isfinite(*position) && *position > 3.0) {
        // Well into the track: back to its start.
        seek(0);
        return;
    }

    const bool goesOn = playing_ || streamRequested_;
    const std::optional<QString> current = idOf(currentTrack());
    const qsizetype n = tracks.size();
    qsizetype index = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (tracks[i].id == current) {
            index = i;
            break;
        }
    }
    // List order also while shuffling; the first goes back to the last.
    session_.trackID = tracks[(index - 1 + n) % n].id;
    shuffleBag_.clear();
    moveToChosenTrack(goesOn);
}

void TolviModel::setShuffle(bool on) {
    const SoundGroup group = selectedGroup();
    // Ambiences never shuffle and the mix always does.
    if (group == SoundGroup::none || group.isASMR() || group == SoundGroup::mix) return;
    session_.shuffle = on;
    shuffleBag_.clear();
    emit sessionChanged();
    persist();
}

// ---- playback ----

bool TolviModel::playsDuringPhase() const {
    return session_.phase == FocusPhase::focus || breakMusic_;
}

bool TolviModel::loopsForever() const {
    const SoundGroup group = selectedGroup();
    if (group.isASMR()) return true;
    return repeatOne_ && group != SoundGroup::none;
}

double TolviModel::audioDuration() const {
    if (stream_ && stream_->hasItem()) {
        const double seconds = stream_->itemDuration();
        if (std::isfinite(seconds) && seconds > 0) return seconds;
    }
    // The back end learns a file's length only once it has read it; until then
    // the catalog's length stands in.
    if (player_) {
        const double seconds = player_->duration();
        if (std::isfinite(seconds) && seconds > 0) return seconds;
    }
    if (const auto track = currentTrack()) return track->seconds;
    return 0;
}

void TolviModel::setPlaying(bool value) {
    assign(playing_, value, &TolviModel::playingChanged);
}

void TolviModel::setStreamRequested(bool value) {
    assign(streamRequested_, value, &TolviModel::streamRequestedChanged);
}

void TolviModel::playAudio() {
    const auto track = currentTrack();
    if (!track) {
        setPlaying(false);
        // Nothing to play: the desktop must not go on showing sound that stopped.
        updateNowPlaying();
        return;
    }
    // Without an audio output (a model built with no players) nothing plays.
    if (!services_.players) return;

    // A shipped file first, then the stored copy, then the remote store.
    std::optional<QUrl> file;
    std::optional<QUrl> remote;
    if (const auto shipped = asset(track->file, QStringLiteral("audio"))) {
        file = QUrl::fromLocalFile(*shipped);
    } else if (const auto local = music_->localURL(MusicLibrary::audioPath(*track))) {
        file = *local;
    } else {
        remote = music_->remoteURL(MusicLibrary::audioPath(*track));
    }
    if (!file && !remote) {
        setNotice(appText(QStringLiteral("Couldn't find the audio file.")));
        updateNowPlaying();
        return;
    }

    if (file) {
        if (stream_) {
            // The track now plays from a file (its download came in meanwhile):
            // the paused stream would only stand in the way of the position.
            setStreamRequested(false);
            dropStream();
        }
        if (!player_) {
            player_ = services_.players->makeLocalPlayer(*file);
            if (!player_) {
                setPlaying(false);
                setNotice(couldNotPlay());
                updateNowPlaying();
                return;
            }
            const QPointer<LocalAudioPlayer> made(player_.get());
            connect(
                made, &LocalAudioPlayer::finished, this,
                [this, made](bool successfully) { localFinished(made, successfully); },
                Qt::QueuedConnection);
            // A repeat moves the position back to the start: the desktop is
            // told, as it is of a seek.
            connect(
                made, &LocalAudioPlayer::repeated, this,
                [this, made] {
                    if (made && made == player_.get()) updateNowPlaying();
                },
                Qt::QueuedConnection);
            // The sound server went away or came back while the track plays:
            // it is audible only while the server takes it.
            connect(
                made, &LocalAudioPlayer::audibleChanged, this,
                [this, made] {
                    if (!made || made != player_.get() || !made->isPlaying()) return;
                    setPlaying(made->isAudible());
                    updateNowPlaying();
                },
                Qt::QueuedConnection);
            // The desktop shows the length that is heard once it is known,
            // and counts on from the position heard once the sound moves.
            for (auto signal : {&LocalAudioPlayer::durationChanged, &LocalAudioPlayer::started}) {
                connect(
                    made, signal, this,
                    [this, made] {
                        if (made && made == player_.get()) updateNowPlaying();
                    },
                    Qt::QueuedConnection);
            }
        }
        player_->setNumberOfLoops(loopsForever() ? -1 : 0);
        player_->setVolume(static_cast<float>(session_.volume));
        const bool started = player_->play();
        // Started, but still waiting for a sound server that is not there: not audible yet.
        setPlaying(started && player_->isAudible());
        if (!started) setNotice(couldNotPlay());
        updateNowPlaying();
        return;
    }

    if (player_) {
        // The stored copy went away while the track was paused; it streams now.
        player_->stop();
        player_.reset();
        setPlaying(false);
    }
    if (!stream_) prepareStream(*remote);
    if (!stream_) {
        setNotice(appText(
            QStringLiteral("Couldn't stream this track. Check your connection and try again.")));
        return;
    }
    setStreamRequested(true);
    // Whether it is audible follows from the stream's own reports.
    stream_->play();
}

void TolviModel::prepareStream(const QUrl& address) {
    std::unique_ptr<StreamPlayer> made = services_.players->makeStreamPlayer(address);
    if (!made) return;
    made->setVolume(static_cast<float>(session_.volume));
    dropStream();
    stream_ = std::move(made);

    // Every report reaches the model as a main-thread task and names its
    // player, so one of a dropped player is ignored.
    const QPointer<StreamPlayer> which(stream_.get());
    streamObservers_ << connect(
        which, &StreamPlayer::timeControlStatusChanged, this,
        [this, which](StreamPlayer::TimeControlStatus status) {
            streamTimeControlChanged(which, status);
        },
        Qt::QueuedConnection);
    streamObservers_ << connect(
        which, &StreamPlayer::statusChanged, this,
        [this, which](StreamPlayer::ItemStatus status) {
            if (status == StreamPlayer::ItemStatus::failed) streamFailed(which);
        },
        Qt::QueuedConnection);
    streamObservers_ << connect(
        which, &StreamPlayer::failedToPlayToEnd, this, [this, which] { streamFailed(which); },
        Qt::QueuedConnection);
    streamObservers_ << connect(
        which, &StreamPlayer::playedToEnd, this, [this, which] { streamPlayedToEnd(which); },
        Qt::QueuedConnection);
    streamObservers_ << connect(
        which, &StreamPlayer::durationChanged, this,
        [this, which] {
            if (which && which == stream_.get()) updateNowPlaying();
        },
        Qt::QueuedConnection);
    // The values at the time of subscription.
    QMetaObject::invokeMethod(
        this,
        [this, which] {
            if (!which || which != stream_.get()) return;
            streamTimeControlChanged(which, which->timeControlStatus());
            if (which->status() == StreamPlayer::ItemStatus::failed) streamFailed(which);
        },
        Qt::QueuedConnection);
}

void TolviModel::streamTimeControlChanged(const QPointer<StreamPlayer>& which,
                                          StreamPlayer::TimeControlStatus status) {
    if (!which || which != stream_.get() || !streamRequested_) return;
    // While it waits for data the stream stays requested but is not audible.
    setPlaying(status == StreamPlayer::TimeControlStatus::playing);
    updateNowPlaying();
}

void TolviModel::streamFailed(const QPointer<StreamPlayer>& which) {
    if (!which || !stream_ || which != stream_.get() || !stream_->hasItem()) return;
    const bool requested = streamRequested_;
    clearPlayer();
    // A stream that fails while paused goes quietly.
    if (requested) {
        setNotice(appText(
            QStringLiteral("Couldn't stream this track. Check your connection and try again.")));
    }
    updateNowPlaying();
}

void TolviModel::streamPlayedToEnd(const QPointer<StreamPlayer>& which) {
    if (!which || !stream_ || which != stream_.get() || !stream_->hasItem() || !streamRequested_) {
        return;
    }
    if (repeatOne_) {
        stream_->seek(0);
        stream_->play();
    } else {
        nextTrack(true);
    }
}

void TolviModel::localFinished(const QPointer<LocalAudioPlayer>& which, bool successfully) {
    if (!which || !player_ || which != player_.get()) return;
    if (successfully) {
        // A pause between the end and this task keeps the track where it is.
        if (playing_) nextTrack(true);
        return;
    }
    // A failure is said also when it ends a start that was still waiting
    // for the sound server (and so not audible).
    setPlaying(false);
    setNotice(couldNotPlay());
    // The desktop must not go on showing a track that stopped.
    updateNowPlaying();
}

void TolviModel::dropStream() {
    for (const auto& observer : std::as_const(streamObservers_)) disconnect(observer);
    streamObservers_.clear();
    if (!stream_) return;
    stream_->pause();
    stream_->clearItem();
    stream_.reset();
}

void TolviModel::clearPlayer() {
    setStreamRequested(false);
    dropStream();
    if (player_) {
        player_->stop();
        player_.reset();
    }
    setPlaying(false);
}

void TolviModel::pauseAudio() {
    setStreamRequested(false);
    if (stream_) stream_->pause();
    if (player_) player_->pause();
    setPlaying(false);
    updateNowPlaying();
}

void TolviModel::seek(double fraction) {
    const double duration = audioDuration();
    if (!std::isfinite(fraction) || !std::isfinite(duration) || duration <= 0) return;
    const double target = duration * std::clamp(fraction, 0.0, 1.0);
    if (stream_) {
        stream_->seek(target);
    } else if (player_) {
        player_->setCurrentTime(target);
    }
    updateNowPlaying();
}

void TolviModel::setVolume(double value) {
    if (!std::isfinite(value)) return;
    session_.volume = std::clamp(value, 0.0, 1.0);
    const auto volume = static_cast<float>(session_.volume);
    if (player_) player_->setVolume(volume);
    if (stream_) stream_->setVolume(volume);
    if (services_.nowPlaying) services_.nowPlaying->setVolume(session_.volume);
    emit sessionChanged();
    persist();
}

void TolviModel::removePlaylist() {
    clearPlayer();
    if (music_->remove(playlist())) {
        setNotice(appText(QStringLiteral("Couldn't remove the download. Please try again.")));
    }
    normalizeSelection();
    emit sessionChanged();
    updateNowPlaying();
}

void TolviModel::setRepeatOne(bool value) {
    assign(repeatOne_, value, &TolviModel::repeatOneChanged);
    setting(keys::repeatOne).set(value);
    // Takes effect on the track that plays, without a restart.
    if (player_) player_->setNumberOfLoops(loopsForever() ? -1 : 0);
    updateNowPlaying();
}

// ---- now playing ----

void TolviModel::updateNowPlaying() {
    NowPlayingCenter* center = services_.nowPlaying;
    if (!center) return;
    const QList<LoopTrack> tracks = playlist();
    if (tracks.isEmpty()) {
        // Nothing to show: the desktop sees the player stopped.
        center->setNowPlayingInfo(std::nullopt);
        return;
    }
    const LoopTrack track = currentTrack().value_or(tracks.first());
    const SoundGroup group = selectedGroup();

    double position = 0;
    if (stream_) {
        position = stream_->currentTime();
    } else if (player_) {
        position = player_->currentTime();
    }
    if (!std::isfinite(position) || position < 0) position = 0;

    NowPlayingInfo info;
    info.trackID = track.id;
    info.title = track.title;
    info.artist = group.label();
    info.album = appText(QStringLiteral("Tolvi"));
    // The length that is heard once the player has measured it (a file may
    // be far longer than the catalog says); until then the catalog's.
    info.duration = audioDuration();
    info.elapsed = position;
    center->setNowPlayingInfo(info);

    const bool offersNext = group != SoundGroup::none && !group.isASMR();
    center->setNextTrackEnabled(offersNext);
    center->setRepeatModeEnabled(offersNext);
    center->setRepeatOne(repeatOne_);
    center->setPlaying(playing_);
}

void TolviModel::configureRemoteCommands() {
    NowPlayingCenter* center = services_.nowPlaying;
    if (!center) return;
    center->setVolume(session_.volume);
    // Each command acts in its own main-thread task; with the model gone the
    // connection is gone too.
    connect(
        center, &NowPlayingCenter::playCommand, this, [this] { playAudio(); },
        Qt::QueuedConnection);
    connect(
        center, &NowPlayingCenter::pauseCommand, this, [this] { pauseAudio(); },
        Qt::QueuedConnection);
    connect(
        center, &NowPlayingCenter::togglePlayPauseCommand, this,
        [this] {
            if (playing_ || streamRequested_) {
                pauseAudio();
            } else {
                playAudio();
            }
        },
        Qt::QueuedConnection);
    connect(
        center, &NowPlayingCenter::nextTrackCommand, this, [this] { nextTrack(false); },
        Qt::QueuedConnection);
    connect(
        center, &NowPlayingCenter::changeRepeatModeCommand, this,
        [this](bool repeatOne) { setRepeatOne(repeatOne); }, Qt::QueuedConnection);
    connect(
        center, &NowPlayingCenter::changeVolumeCommand, this,
        [this](double volume) { setVolume(volume); }, Qt::QueuedConnection);
}

}  // namespace tolvi
