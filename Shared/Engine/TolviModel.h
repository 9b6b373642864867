#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

#include "Core/AppLanguage.h"
#include "Core/DefaultsStore.h"
#include "Core/FocusRecord.h"
#include "Core/FocusSession.h"
#include "Core/Instant.h"
#include "Core/LoopTrack.h"
#include "Core/Setting.h"
#include "Core/SoundGroup.h"
#include "Shared/Engine/AudioPlayerFactory.h"
#include "Shared/Engine/NowPlayingCenter.h"

namespace vorodudov {
class CompletionNotificationService;
class Http;
class CompletionNotifications;
class MusicLibrary;
}  // namespace vorodudov

namespace tolvi {

class AudioPlayerFactory;
class LocalAudioPlayer;
class ActivityRecorder;
class ScreenCapture;
class TextRecognizer;
class Workspace;

// The one application model: the timer session, the finished records, the
// settings and the notice. It belongs to the main thread and is the only
// object that changes them; views observe its change signals. Each observed
// property signals only when its value changes, except `session` and
// `records`, which signal on every assignment.
class TolviModel : public QObject {
    Q_OBJECT
public:
    // What the model is built on; tests pass fakes and folders of their own.
    struct Services {
        vorodudov::Clock* clock = nullptr;
        vorodudov::DefaultsStore* store = nullptr;
        // The network, for music downloads and cover thumbnails; without it
        // nothing is fetched (the application's loads its module at the
        // first request).
        vorodudov::Http* network = nullptr;
        // The music store's base address (the build setting); empty for none.
        QString musicBaseAddress;
        // The local music folder; empty for the user's data folder.
        QString musicFolder;
        // Tests drive tick() themselves.
        bool runClock = true;
        // The players of tracks, streams and the completion sound.
        AudioPlayerFactory* players = nullptr;
        // The desktop's notification service.
        std::shared_ptr<vorodudov::CompletionNotificationService> notifications;
        // The desktop's now-playing display and remote commands; none publishes nothing.
        NowPlayingCenter* nowPlaying = nullptr;
        // Tests only: also take a plain http music base address on a loopback
        // host, so streams can come from a server on 127.0.0.1.
        bool loopbackMusicBaseForTests = false;
        // The activity recorder's desktop services, borrowed: they must
        // outlive the model. Without a workspace nothing is observed (all
        // time counts as unobserved); without a capture the screen is never
        // read, without a recognizer only window titles are.
        Workspace* workspace = nullptr;
        ScreenCapture* capture = nullptr;
        TextRecognizer* recognizer = nullptr;
    };

    explicit TolviModel(const Services& services, QObject* parent = nullptr);
    ~TolviModel() override;

    // The single instance, on the real store and the system clock.
    static TolviModel& shared();

    // The address of a shipped resource below "assets", or nothing.
    static std::optional<QString> asset(const QString& name, const QString& folder);

    // ---- state ----
    const vorodudov::FocusSession& session() const { return session_; }
    void setSession(const vorodudov::FocusSession& session);
    vorodudov::Instant now() const { return now_; }
    const QString& notice() const { return notice_; }
    void setNotice(const QString& notice);
    bool showLibrary() const { return showLibrary_; }
    void setShowLibrary(bool value);
    bool dialEditing() const { return dialEditing_; }
    void setDialEditing(bool value);
    // The finished records, newest first. The stored ones are decoded on a
    // thread of their own and arrive in a later main-thread step, with
    // `recordsChanged`; until then the list is empty.
    const QList<vorodudov::FocusRecord>& records() const { return records_; }
    bool recordsLoaded() const { return recordsLoaded_; }
    // Takes the stored records in now, waiting for their decoding if it has
    // not finished. Whatever needs them before they arrive calls this.
    void waitForRecords();
    vorodudov::MusicLibrary& music() const { return *music_; }
    // The store the model reads and writes; views keep their stored flags there.
    vorodudov::DefaultsStore& store() const { return store_; }
    // The model's network access, shared by the music store and the views;
    // none when it was built without.
    vorodudov::Http* network() const;

    // ---- settings ----
    bool recordingEnabled() const { return recordingEnabled_; }
    void setRecordingEnabled(bool value);
    bool detailsEnabled() const { return detailsEnabled_; }
    void setDetailsEnabled(bool value);
    bool notificationsEnabled() const { return notificationsEnabled_; }
    bool completionSound() const { return completionSound_; }
    bool breakMusic() const { return breakMusic_; }
    void setBreakMusic(bool value);
    bool repeatOne() const { return repeatOne_; }
    bool notificationsAllowed() const { return notificationsAllowed_; }
    const QString& notificationStatus() const { return notificationStatus_; }
    vorodudov::AppLanguage language() const { return language_; }
    void setLanguage(vorodudov::AppLanguage language);

    // ---- storage ----
    // Writes the session, the records and the recording flag.
    void persist();

    // ---- clock and timer operations ----
    void tick();
    // Stops the clock for good: nothing ticks after a relaunch has stored the model.
    void stopClock();
    bool clockRunning() const { return clockTimer_.isActive(); }
    void start();
    void pause();
    void reset();
    void configure(vorodudov::FocusPhase phase, std::optional<std::int64_t> minutes = std::nullopt);
    void adjustTime(std::int64_t seconds);
    // The time left at a fresh reading of the clock, not at the last step:
    // what a button press adds to or takes from.
    std::int64_t leftNow() const;
    // The time left as "mm:ss"; minutes are not cut to two digits.
    QString timeText() const;
    // The elapsed share of the phase, 0...1.
    double progress() const;
    // A focus phase runs (what the window icon and the tray animate for).
    bool focusing() const;
    // Every change of the session ends here: store, tell the recorder.
    void changed();
    void syncActivity();
    // Answers "tolvi://start", "pause", "reset", "toggle" and "music"; the
    // scheme and the command are compared exactly, anything else is ignored,
    // as is an address longer than `longestAddress` (no command is near that
    // long), before any of it is read.
    void handleURL(const QString& address);
    static constexpr qsizetype longestAddress = 2048;

    // Takes a finished record: replaces the one with its id in place, or goes
    // to the front; the list keeps its first 100.
    void handOver(const vorodudov::FocusRecord& record);

    // ---- completion notifications and sound ----
    // Written on every assignment; a running phase's notification is made again.
    void setCompletionSound(bool value);
    // Wants the notification of the running phase, or none.
    void scheduleNotification();
    // The notification switch. Returns at once; the system's answer arrives
    // later on the main thread, unless the user chose again meanwhile.
    void enableSystemNotifications(bool on);
    // The studio window became active, the tray panel opened or the mini player
    // was shown: catch up, and ask again whether notifications are allowed.
    void activate();
    const vorodudov::CompletionNotifications& completionNotifications() const {
        return *completionNotifications_;
    }

    static constexpr int kRecordLimit = 100;

signals:
    void sessionChanged();
    void nowChanged();
    void noticeChanged();
    void showLibraryChanged();
    void dialEditingChanged();
    void recordsChanged();
    void recordingEnabledChanged();
    void detailsEnabledChanged();
    void notificationsEnabledChanged();
    void completionSoundChanged();
    void breakMusicChanged();
    void repeatOneChanged();
    void notificationsAllowedChanged();
    void notificationStatusChanged();
    void languageChanged();

    // Narrow signals beside `sessionChanged` and `nowChanged`, which fire at
    // every clock step: each fires only when what it names differs, so a view
    // connects to what it shows. All are sent from one place, in this order,
    // before the step's `sessionChanged` reaches anyone else.
    void timeTextChanged();
    void phaseChanged();
    void runningChanged();
    void planChanged();
    // The sound group or the track.
    void soundSelectionChanged();
    void volumeChanged();
    void focusingChanged();

private:
    template <typename T>
    vorodudov::Setting<T> setting(const vorodudov::SettingKey<T>& key) const {
        return vorodudov::Setting<T>(store_, key);
    }
    template <typename T, typename Signal>
    bool assign(T& field, const T& value, Signal signal) {
        if (field == value) return false;
        field = value;
        emit(this->*signal)();
        return true;
    }

    // What the narrow signals compare, taken after every change of the session or the time.
    struct Observed {
        std::int64_t timeLeft = 0;
        vorodudov::FocusPhase phase;
        bool running = false;
        vorodudov::FocusPlan plan;
        QString loop;
        std::optional<QString> trackID;
        double volume = 0;
        bool focusing = false;
    };
    Observed observed() const;
    void sendNarrowSignals();
    Observed lastObserved_;

    vorodudov::MusicLibrary* makeMusicLibrary();
    // Starts decoding the stored history; `waitForRecords` takes it in.
    void loadRecords();
    void foldInActiveRecord();
    void setRecords(const QList<vorodudov::FocusRecord>& records);
    void persistRecords();
    // Keeps a stored value that could not be read under `under` (or a
    // numbered key beside it), never replacing an earlier copy.
    void keepUnreadable(const vorodudov::SettingKey<QByteArray>& under,
                        const vorodudov::DefaultsStore::Value& value);
    // The store was busy at launch and has been read now: its history, its
    // running record and the settings the user has not changed meanwhile
    // come in, merged with what this run did.
    void mergeLateStore(const vorodudov::DefaultsStore::Overwritten& overwritten);

    Services services_;
    vorodudov::Clock& clock_;
    vorodudov::DefaultsStore& store_;
    // The language store that was bound before this model's, put back when it goes.
    vorodudov::DefaultsStore* languageDefaultsBefore_ = nullptr;

    vorodudov::FocusSession session_;
    vorodudov::Instant now_;
    QString notice_;
    bool showLibrary_ = false;
    bool dialEditing_ = false;
    QList<vorodudov::FocusRecord> records_;
    // The records changed since they were last stored.
    bool recordsDirty_ = true;
    bool recordsLoaded_ = false;
    // The stored history while it is decoded, and what its decoding gave.
    std::optional<vorodudov::DefaultsStore::Value> storedRecords_;
    QList<vorodudov::FocusRecord> decodedRecords_;
    bool decodedDamaged_ = false;
    std::thread recordDecoder_;
    // What creation ended with, so a store read late knows what the user changed.
    vorodudov::FocusSession sessionAtStart_;
    bool recordingAtStart_ = true;
    bool recordingEnabled_ = true;
    bool detailsEnabled_ = false;
    bool notificationsEnabled_ = true;
    bool completionSound_ = true;
    bool breakMusic_ = true;
    bool repeatOne_ = false;
    bool notificationsAllowed_ = false;
    QString notificationStatus_;
    vorodudov::AppLanguage language_;
    vorodudov::MusicLibrary* music_ = nullptr;
    QTimer clockTimer_;

    // ---- sound: selection, playback, now playing ----
public:
    // The whole catalog, names in the interface language.
    const QList<vorodudov::LoopTrack>& catalog() const { return catalog_; }
    // The tracks of the selected group in catalog order; for the mix only the
    // tracks that can play now. Empty for sound off or an unknown group.
    QList<vorodudov::LoopTrack> playlist() const;
    // The playlist entry named by the session's track, else the first entry.
    std::optional<vorodudov::LoopTrack> currentTrack() const;
    // Whether the next track is drawn from the shuffle bag.
    bool shuffled() const;
    // Track ids not yet drawn in this shuffle pass.
    const QStringList& shuffleBag() const { return shuffleBag_; }

    // Sound is audible.
    bool playing() const { return playing_; }
    // A stream was asked to play and not paused or dropped since (true while it buffers).
    bool streamRequested() const { return streamRequested_; }
    // The players of the current track, for the position display and seeking.
    LocalAudioPlayer* player() const { return player_.get(); }
    StreamPlayer* stream() const { return stream_.get(); }
    // Seconds of the current track: the stream's or the file's length once known,
    // else the catalog's; 0 without a track.
    double audioDuration() const;
    // A focus phase, or a break with break music on.
    bool playsDuringPhase() const;
    // Whether a local track repeats without end.
    bool loopsForever() const;
    // Written on every assignment; takes effect on the track that plays.
    void setRepeatOne(bool value);

    void loadCatalog();
    // Repairs a stored group or track that the catalog does not know.
    void normalizeSelection();
    void selectGroup(vorodudov::SoundGroup group, std::optional<QString> trackID = std::nullopt);
    void selectTrack(const vorodudov::LoopTrack& track);
    // `automatic`: the track ended by itself.
    void nextTrack(bool automatic);
    void previousTrack();
    void setShuffle(bool on);

    void playAudio();
    void pauseAudio();
    // Drops both players.
    void clearPlayer();
    // Moves to a fraction (0 to 1) of the track.
    void seek(double fraction);
    // 0 to 1; not a number is ignored.
    void setVolume(double value);
    // Deletes the downloaded files of the current playlist.
    void removePlaylist();
    // Publishes the current track to the desktop's now-playing display.
    void updateNowPlaying();

signals:
    void catalogChanged();
    void playingChanged();
    void streamRequestedChanged();

private:
    vorodudov::SoundGroup selectedGroup() const;
    // The session names a new track: drop the old players, play on if sound was audible.
    void moveToChosenTrack(bool goesOn);
    void setPlaying(bool value);
    void setStreamRequested(bool value);
    void prepareStream(const QUrl& address);
    // Stops the stream and drops it with every report it could still send.
    void dropStream();
    void streamTimeControlChanged(const QPointer<StreamPlayer>& which,
                                  StreamPlayer::TimeControlStatus status);
    void streamFailed(const QPointer<StreamPlayer>& which);
    void streamPlayedToEnd(const QPointer<StreamPlayer>& which);
    void localFinished(const QPointer<LocalAudioPlayer>& which, bool successfully);
    void configureRemoteCommands();

    QList<vorodudov::LoopTrack> catalog_;
    QStringList shuffleBag_;
    bool playing_ = false;
    bool streamRequested_ = false;
    std::unique_ptr<LocalAudioPlayer> player_;
    std::unique_ptr<StreamPlayer> stream_;
    QList<QMetaObject::Connection> streamObservers_;

    // ---- completion notifications and sound ----
    void makeCompletionNotifications();
    // Whether the studio window is in front.
    bool foreground() const;
    // The completion sound and the withdrawal of the notification at a phase end.
    void markPhaseEnd();
    void playCompletionSound();
    // A child of the model.
    vorodudov::CompletionNotifications* completionNotifications_ = nullptr;
    std::shared_ptr<LocalAudioPlayer> completionPlayer_;
    // Counts the user's notification choices, so a late answer to an earlier one is dropped.
    std::uint64_t notificationChoice_ = 0;

    // ---- activity recorder ----
public:
    // The recorder of focus activity: the history page and the dial read its
    // running record, the studio window sets its foreground flag.
    ActivityRecorder& activityRecorder() const { return *activityRecorder_; }

private:
    void makeActivityRecorder();
    // The stored record of the session's run becomes the recorder's, when there is one.
    void handInStoredRecord();
    // Finished records come to handOver() while the model exists.
    void connectRecordHandOver();
    // A child of the model, made at creation and kept for its life.
    ActivityRecorder* activityRecorder_ = nullptr;
};

}  // namespace tolvi
