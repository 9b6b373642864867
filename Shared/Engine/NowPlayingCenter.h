#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

namespace tolvi {

// What the desktop shows about the track that plays.
struct NowPlayingInfo {
    // The track's identifier; names the track towards the desktop.
    QString trackID;
    QString title;
    QString artist;
    QString album;
    // Seconds; 0 or less when not known.
    double duration = 0;
    // The position in seconds when this was published; while playing, the
    // desktop counts on from it.
    double elapsed = 0;
    // Cover picture; empty for none.
    QUrl artwork;

    bool operator==(const NowPlayingInfo&) const = default;
};

// The desktop's now-playing display and its remote commands (media keys and
// the desktop's player controls). The model publishes into it and answers the
// command signals.
class NowPlayingCenter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~NowPlayingCenter() override = default;

    // Replaces the information as a whole; none clears it, and the desktop
    // then shows nothing playing.
    virtual void setNowPlayingInfo(const std::optional<NowPlayingInfo>& info) = 0;
    // Whether the sound is audible (else paused).
    virtual void setPlaying(bool playing) = 0;
    // Whether the next-track command is offered.
    virtual void setNextTrackEnabled(bool enabled) = 0;
    // Whether the repeat-mode command is offered.
    virtual void setRepeatModeEnabled(bool enabled) = 0;
    // The repeat mode shown: the one track, or the whole list.
    virtual void setRepeatOne(bool repeatOne) = 0;
    // The playback volume shown, linear from 0 to 1.
    virtual void setVolume(double volume) = 0;

signals:
    // The commands. Each is answered to the desktop at once and delivered
    // afterwards as a queued call on the main thread.
    void playCommand();
    void pauseCommand();
    void togglePlayPauseCommand();
    void nextTrackCommand();
    // The desktop asked for a repeat mode: the one track (true), or none or
    // the whole list (false).
    void changeRepeatModeCommand(bool repeatOne);
    // The desktop asked for a volume: a finite number, not yet clamped.
    void changeVolumeCommand(double volume);
};

}  // namespace tolvi
