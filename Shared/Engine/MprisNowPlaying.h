#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QString>
#include <QVariantMap>

#include "Shared/Engine/NowPlayingCenter.h"

namespace tolvi {

class MprisObject;

// The now-playing display over MPRIS 2: Tolvi appears to the desktop as the
// media player "org.mpris.MediaPlayer2.tolvi" at "/org/mpris/MediaPlayer2",
// which is how media keys and the desktop's player controls reach it.
//
// Without a session bus, or when the name is taken, nothing is published and
// no command arrives; the rest of the application is not affected.
class MprisNowPlaying final : public NowPlayingCenter {
    Q_OBJECT
public:
    static const QString serviceName;
    static const QString objectPath;

    // `busName` is the name to own; tests run several instances side by side
    // with names of their own ("org.mpris.MediaPlayer2.tolvi.instance<N>").
    explicit MprisNowPlaying(QDBusConnection bus = QDBusConnection::sessionBus(),
                             QString busName = serviceName, QObject* parent = nullptr);
    ~MprisNowPlaying() override;

    // Whether the object and the name are on the bus.
    bool isRegistered() const { return registered_; }

    void setNowPlayingInfo(const std::optional<NowPlayingInfo>& info) override;
    void setPlaying(bool playing) override;
    void setNextTrackEnabled(bool enabled) override;
    void setRepeatModeEnabled(bool enabled) override;
    void setRepeatOne(bool repeatOne) override;
    void setVolume(double volume) override;

    // The position the desktop reads now, in seconds: the published one, counted
    // on while playing, within the track's length.
    double position() const;

private:
    friend class MprisObject;

    QVariantMap playerProperties() const;
    QString loopStatus() const;
    QVariantMap metadata() const;
    QString playbackStatus() const;
    // Sends one PropertiesChanged for everything changed since the last one,
    // after the current main-thread task.
    void schedulePublish();
    void publish();
    void deliver(void (MprisNowPlaying::*command)());
    void deliverRepeat(bool repeatOne);
    void deliverVolume(double volume);

    QDBusConnection bus_;
    QString busName_;
    MprisObject* object_ = nullptr;
    bool registered_ = false;

    std::optional<NowPlayingInfo> info_;
    bool playing_ = false;
    bool nextEnabled_ = true;
    bool repeatEnabled_ = true;
    bool repeatOne_ = false;
    double volume_ = 1.0;
    // Since when `elapsed` of the information holds.
    QElapsedTimer since_;
    double elapsed_ = 0;

    // What the desktop was last told.
    QVariantMap published_;
    bool publishScheduled_ = false;
    bool seeked_ = false;
};

}  // namespace tolvi
