#include "Shared/Engine/MprisNowPlaying.h"

#include "Shared/Engine/MprisObject.h"
#include "mprisplayeradaptor.h"
#include "mprisrootadaptor.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QLoggingCategory>
#include <QMetaObject>
#include <algorithm>
#include <cmath>

namespace tolvi {

Q_LOGGING_CATEGORY(lcNowPlaying, "now-playing")

const QString MprisNowPlaying::serviceName = QStringLiteral("org.mpris.MediaPlayer2.tolvi");
const QString MprisNowPlaying::objectPath = QStringLiteral("/org/mpris/MediaPlayer2");

namespace {

const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString noTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

// The properties whose changes the desktop is told of; the position is read
// on demand and its jumps are announced with Seeked instead.
const QStringList announcedProperties = {QStringLiteral("PlaybackStatus"),
                                         QStringLiteral("LoopStatus"), QStringLiteral("Metadata"),
                                         QStringLiteral("Volume"), QStringLiteral("CanGoNext")};

// Seconds as MPRIS microseconds; what is not a finite, positive number is 0.
qlonglong microseconds(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) {
        return 0;
    }
    return static_cast<qlonglong>(std::llround(std::min(seconds, 1e9) * 1e6));
}

// A D-Bus object path naming the track. Track identifiers are outside text,
// so every byte but ASCII letters and digits is written as "_" and two hex digits.
QDBusObjectPath trackPath(const QString& trackID) {
    if (trackID.isEmpty()) {
        return QDBusObjectPath(noTrack);
    }
    QString path = QStringLiteral("/app/tolvi/Tolvi/track/");
    for (const char byte : trackID.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            path += QChar(c);
        } else {
            path += QStringLiteral("_%1").arg(c, 2, 16, QChar('0'));
        }
    }
    return QDBusObjectPath(path);
}

}  // namespace

MprisNowPlaying::MprisNowPlaying(QDBusConnection bus, QString busName, QObject* parent)
    : NowPlayingCenter(parent), bus_(std::move(bus)), busName_(std::move(busName)) {
    since_.start();
    object_ = new MprisObject(*this);
    new MprisRootAdaptor(object_);
    new MprisPlayerAdaptor(object_);
    if (!bus_.isConnected()) {
        qCWarning(lcNowPlaying) << "No session bus; the now-playing display is off.";
        return;
    }
    if (!bus_.registerObject(objectPath, object_, QDBusConnection::ExportAdaptors)) {
        qCWarning(lcNowPlaying) << "Could not register" << objectPath;
        return;
    }
    // The object answers before the name appears, so a player control that
    // sees the name can ask at once.
    if (!bus_.registerService(busName_)) {
        qCWarning(lcNowPlaying) << "Could not own" << busName_ << bus_.lastError().message();
        bus_.unregisterObject(objectPath);
        return;
    }
    registered_ = true;
    published_ = playerProperties();
}

MprisNowPlaying::~MprisNowPlaying() {
    if (registered_) {
        bus_.unregisterService(busName_);
        bus_.unregisterObject(objectPath);
    }
}

// ---- publishing ----

void MprisNowPlaying::setNowPlayingInfo(const std::optional<NowPlayingInfo>& info) {
    if (info && info_ && info->trackID == info_->trackID && std::isfinite(info->elapsed) &&
        std::abs(info->elapsed - position()) > 1.0) {
        seeked_ = true;
    }
    info_ = info;
    elapsed_ = info ? info->elapsed : 0.0;
    since_.restart();
    schedulePublish();
}

void MprisNowPlaying::setPlaying(bool playing) {
    if (playing == playing_) {
        return;
    }
    // The count goes on from where it stands now.
    elapsed_ = position();
    since_.restart();
    playing_ = playing;
    schedulePublish();
}

void MprisNowPlaying::setNextTrackEnabled(bool enabled) {
    nextEnabled_ = enabled;
    schedulePublish();
}

void MprisNowPlaying::setRepeatModeEnabled(bool enabled) {
    repeatEnabled_ = enabled;
}

void MprisNowPlaying::setRepeatOne(bool repeatOne) {
    repeatOne_ = repeatOne;
    schedulePublish();
}

void MprisNowPlaying::setVolume(double volume) {
    volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 0.0;
    schedulePublish();
}

double MprisNowPlaying::position() const {
    if (!info_) {
        return 0.0;
    }
    double value = std::isfinite(elapsed_) ? std::max(elapsed_, 0.0) : 0.0;
    if (playing_) {
        value += since_.elapsed() / 1000.0;
    }
    if (std::isfinite(info_->duration) && info_->duration > 0) {
        value = std::min(value, info_->duration);
    }
    return value;
}

QString MprisNowPlaying::playbackStatus() const {
    // With nothing to show the player is stopped, never "playing" with no track.
    if (!info_) {
        return QStringLiteral("Stopped");
    }
    return playing_ ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

QString MprisNowPlaying::loopStatus() const {
    // Without repeat the list plays on and wraps around.
    return repeatOne_ ? QStringLiteral("Track") : QStringLiteral("Playlist");
}

QVariantMap MprisNowPlaying::metadata() const {
    QVariantMap map;
    if (!info_) {
        return map;
    }
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackPath(info_->trackID)));
    if (const qlonglong length = microseconds(info_->duration); length > 0) {
        map.insert(QStringLiteral("mpris:length"), length);
    }
    map.insert(QStringLiteral("xesam:title"), info_->title);
    if (!info_->artist.isEmpty()) {
        map.insert(QStringLiteral("xesam:artist"), QStringList{info_->artist});
    }
    if (!info_->album.isEmpty()) {
        map.insert(QStringLiteral("xesam:album"), info_->album);
    }
    if (info_->artwork.isValid() && !info_->artwork.isEmpty()) {
        map.insert(QStringLiteral("mpris:artUrl"), info_->artwork.toString(QUrl::FullyEncoded));
    }
    return map;
}

QVariantMap MprisNowPlaying::playerProperties() const {
    return {
        {QStringLiteral("PlaybackStatus"), playbackStatus()},
        {QStringLiteral("LoopStatus"), loopStatus()},
        {QStringLiteral("Rate"), 1.0},
        {QStringLiteral("Metadata"), metadata()},
        {QStringLiteral("Volume"), volume_},
        {QStringLiteral("Position"), microseconds(position())},
        {QStringLiteral("MinimumRate"), 1.0},
        {QStringLiteral("MaximumRate"), 1.0},
        {QStringLiteral("CanGoNext"), nextEnabled_},
        {QStringLiteral("CanGoPrevious"), false},
        {QStringLiteral("CanPlay"), true},
        {QStringLiteral("CanPause"), true},
        {QStringLiteral("CanSeek"), false},
        {QStringLiteral("CanControl"), true},
    };
}

void MprisNowPlaying::schedulePublish() {
    if (!registered_ || publishScheduled_) {
        return;
    }
    publishScheduled_ = true;
    QMetaObject::invokeMethod(this, &MprisNowPlaying::publish, Qt::QueuedConnection);
}

void MprisNowPlaying::publish() {
    publishScheduled_ = false;
    const QVariantMap now = playerProperties();
    QVariantMap changed;
    for (const QString& name : announcedProperties) {
        if (now.value(name) != published_.value(name)) {
            changed.insert(name, now.value(name));
            published_.insert(name, now.value(name));
        }
    }
    if (!changed.isEmpty()) {
        QDBusMessage signal = QDBusMessage::createSignal(objectPath, propertiesInterface,
                                                         QStringLiteral("PropertiesChanged"));
        signal << playerInterface << changed << QStringList();
        bus_.send(signal);
    }
    if (std::exchange(seeked_, false)) emit object_->Seeked(microseconds(position()));
}

// ---- commands ----

void MprisNowPlaying::deliver(void (MprisNowPlaying::*command)()) {
    QMetaObject::invokeMethod(
        this, [this, command] { emit(this->*command)(); }, Qt::QueuedConnection);
}

void MprisNowPlaying::deliverRepeat(bool repeatOne) {
    QMetaObject::invokeMethod(
        this, [this, repeatOne] { emit changeRepeatModeCommand(repeatOne); }, Qt::QueuedConnection);
}

void MprisNowPlaying::deliverVolume(double volume) {
    QMetaObject::invokeMethod(
        this, [this, volume] { emit changeVolumeCommand(volume); }, Qt::QueuedConnection);
}

// ---- the object on the bus ----

MprisObject::MprisObject(MprisNowPlaying& owner) : QObject(&owner), owner_(owner) {}

QString MprisObject::identity() const {
    return QStringLiteral("Tolvi");
}

QString MprisObject::desktopEntry() const {
    return QStringLiteral("app.tolvi.Tolvi");
}

QString MprisObject::playbackStatus() const {
    return owner_.playbackStatus();
}

QString MprisObject::loopStatus() const {
    return owner_.loopStatus();
}

void MprisObject::setLoopStatus(const QString& mode) {
    // Anything but the three modes is ignored (the bus converts any value to text first).
    if (mode != QLatin1String("None") && mode != QLatin1String("Track") &&
        mode != QLatin1String("Playlist")) {
        return;
    }
    // An offered command only; otherwise the request has no effect.
    if (owner_.repeatEnabled_) owner_.deliverRepeat(mode == QLatin1String("Track"));
}

QVariantMap MprisObject::metadata() const {
    return owner_.metadata();
}

double MprisObject::volume() const {
    return owner_.volume_;
}

void MprisObject::setVolume(double volume) {
    // Not a number has no volume to go to; the model clamps the rest (a
    // negative volume is silence, as MPRIS asks).
    if (std::isfinite(volume)) owner_.deliverVolume(volume);
}

qlonglong MprisObject::position() const {
    return microseconds(owner_.position());
}

bool MprisObject::canGoNext() const {
    return owner_.nextEnabled_;
}

void MprisObject::Next() {
    if (owner_.nextEnabled_) owner_.deliver(&MprisNowPlaying::nextTrackCommand);
}

void MprisObject::Pause() {
    owner_.deliver(&MprisNowPlaying::pauseCommand);
}

void MprisObject::PlayPause() {
    owner_.deliver(&MprisNowPlaying::togglePlayPauseCommand);
}

void MprisObject::Play() {
    owner_.deliver(&MprisNowPlaying::playCommand);
}

}  // namespace tolvi
