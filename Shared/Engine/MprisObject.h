#pragma once

#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace tolvi {

class MprisNowPlaying;

// What the desktop's media controls see at "/org/mpris/MediaPlayer2": the
// properties and methods of the two MPRIS interfaces, whose adaptors are
// generated from their introspection files. Values come from the owner;
// commands go to it.
class MprisObject : public QObject {
    Q_OBJECT
    // org.mpris.MediaPlayer2
    Q_PROPERTY(bool CanQuit READ no)
    Q_PROPERTY(bool CanRaise READ no)
    Q_PROPERTY(bool HasTrackList READ no)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ none)
    Q_PROPERTY(QStringList SupportedMimeTypes READ none)
    // org.mpris.MediaPlayer2.Player
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ no)
    Q_PROPERTY(bool CanPlay READ yes)
    Q_PROPERTY(bool CanPause READ yes)
    Q_PROPERTY(bool CanSeek READ no)
    Q_PROPERTY(bool CanControl READ yes)

public:
    explicit MprisObject(MprisNowPlaying& owner);

    bool no() const { return false; }
    bool yes() const { return true; }
    QStringList none() const { return {}; }
    double rate() const { return 1.0; }
    QString identity() const;
    QString desktopEntry() const;
    QString playbackStatus() const;
    QString loopStatus() const;
    void setLoopStatus(const QString& mode);
    QVariantMap metadata() const;
    double volume() const;
    void setVolume(double volume);
    qlonglong position() const;
    bool canGoNext() const;

public slots:
    // Answered at once; the model acts in a main-thread task of its own. Raise,
    // Quit, Previous, Stop, the seeks and OpenUri are not offered and do nothing.
    void Raise() {}
    void Quit() {}
    void Next();
    void Previous() {}
    void Pause();
    void PlayPause();
    void Stop() {}
    void Play();
    void Seek(qlonglong) {}
    void SetPosition(const QDBusObjectPath&, qlonglong) {}
    void OpenUri(const QString&) {}

signals:
    void Seeked(qlonglong position);

private:
    MprisNowPlaying& owner_;
};

}  // namespace tolvi
