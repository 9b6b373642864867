#include "Shared/Engine/MprisNowPlaying.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QLoggingCategory>
#include <QMetaObject>
#include <algorithm>
#include <cmath>

namespace tolvi {

Q_LOGGING_CATEGORY(lcNowPlaying, "now-playing")

const QString MprisNowPlaying::serviceName = QStringLiteral("org.mpris.MediaPlayer2.tolvi");
const QString MprisNowPlaying::objectPath = QStringLiteral("/org/mpris/MediaPlayer2");

namespace {

const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString noTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

// The properties whose changes the desktop is told of; the position is read
// on demand and its jumps are announced with Seeked instead.
const QStringList announcedProperties = {QStringLiteral("PlaybackStatus"),
                                         QStringLiteral("LoopStatus"), QStringLiteral("Metadata"),
                                         QStringLiteral("CanGoNext")};

const char* const introspection = R"(  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek">
      <arg name="Offset" type="x" direction="in"/>
    </method>
    <method name="SetPosition">
      <arg name="TrackId" type="o" direction="in"/>
      <arg name="Position" type="x" direction="in"/>
    </method>
    <method name="OpenUri">
      <arg name="Uri" type="s" direction="in"/>
    </method>
    <signal name="Seeked">
      <arg name="Position" type="x"/>
    </signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="LoopStatus" type="s" access="readwrite"/>
    <property name="Rate" type="d" access="read"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
)";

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

// The object on the bus. It only hands the messages to its owner.
class MprisNowPlaying::Object final : public QDBusVirtualObject {
public:
    explicit Object(MprisNowPlaying* owner) : QDBusVirtualObject(owner), owner_(owner) {}
    QString introspect(const QString&) const override { return QString::fromLatin1(introspection); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        return owner_->handleMessage(message, connection);
    }

private:
    MprisNowPlaying* owner_;
};

MprisNowPlaying::MprisNowPlaying(QDBusConnection bus, QString busName, QObject* parent)
    : NowPlayingCenter(parent), bus_(std::move(bus)), busName_(std::move(busName)) {
    since_.start();
    object_ = new Object(this);
    if (!bus_.isConnected()) {
        qCWarning(lcNowPlaying) << "No session bus; the now-playing display is off.";
        return;
    }
    if (!bus_.registerVirtualObject(objectPath, object_, QDBusConnection::SingleNode)) {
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

QVariantMap MprisNowPlaying::rootProperties() const {
    return {
        {QStringLiteral("CanQuit"), false},
        {QStringLiteral("CanRaise"), false},
        {QStringLiteral("HasTrackList"), false},
        {QStringLiteral("Identity"), QStringLiteral("Tolvi")},
        {QStringLiteral("DesktopEntry"), QStringLiteral("app.tolvi.Tolvi")},
        {QStringLiteral("SupportedUriSchemes"), QStringList()},
        {QStringLiteral("SupportedMimeTypes"), QStringList()},
    };
}

QVariantMap MprisNowPlaying::playerProperties() const {
    return {
        {QStringLiteral("PlaybackStatus"), playbackStatus()},
        // Without repeat the list plays on and wraps around.
        {QStringLiteral("LoopStatus"),
         repeatOne_ ? QStringLiteral("Track") : QStringLiteral("Playlist")},
        {QStringLiteral("Rate"), 1.0},
        {QStringLiteral("Metadata"), metadata()},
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
    if (std::exchange(seeked_, false)) {
        QDBusMessage signal =
            QDBusMessage::createSignal(objectPath, playerInterface, QStringLiteral("Seeked"));
        signal << microseconds(position());
        bus_.send(signal);
    }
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

bool MprisNowPlaying::handleMessage(const QDBusMessage& message,
                                    const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage || message.path() != objectPath) {
        return false;
    }
    const QString interface = message.interface();
    const QString member = message.member();
    const QString signature = message.signature();
    const QVariantList args = message.arguments();
    auto reply = [&](const QVariantList& values = {}) {
        connection.send(message.createReply(values));
        return true;
    };
    auto error = [&](QDBusError::ErrorType type, const QString& text) {
        connection.send(message.createErrorReply(type, text));
        return true;
    };

    if (interface == propertiesInterface ||
        (interface.isEmpty() && (member == "Get" || member == "GetAll" || member == "Set"))) {
        auto propertiesOf = [&](const QString& name) -> std::optional<QVariantMap> {
            if (name == rootInterface) {
                return rootProperties();
            }
            if (name == playerInterface) {
                return playerProperties();
            }
            return std::nullopt;
        };
        if (member == "GetAll" && signature == "s") {
            const auto properties = propertiesOf(args.at(0).toString());
            if (!properties) {
                return error(QDBusError::UnknownInterface, QStringLiteral("No such interface"));
            }
            return reply({*properties});
        }
        if (member == "Get" && signature == "ss") {
            const auto properties = propertiesOf(args.at(0).toString());
            if (!properties) {
                return error(QDBusError::UnknownInterface, QStringLiteral("No such interface"));
            }
            const QString name = args.at(1).toString();
            if (!properties->contains(name)) {
                return error(QDBusError::UnknownProperty, QStringLiteral("No such property"));
            }
            return reply({QVariant::fromValue(QDBusVariant(properties->value(name)))});
        }
        if (member == "Set" && signature == "ssv") {
            const auto properties = propertiesOf(args.at(0).toString());
            if (!properties) {
                return error(QDBusError::UnknownInterface, QStringLiteral("No such interface"));
            }
            const QString name = args.at(1).toString();
            if (!properties->contains(name)) {
                return error(QDBusError::UnknownProperty, QStringLiteral("No such property"));
            }
            if (args.at(0).toString() != playerInterface || name != QLatin1String("LoopStatus")) {
                return error(QDBusError::PropertyReadOnly,
                             QStringLiteral("The property is read-only"));
            }
            const QVariant value = qvariant_cast<QDBusVariant>(args.at(2)).variant();
            const QString mode =
                value.metaType() == QMetaType::fromType<QString>() ? value.toString() : QString();
            if (mode != QLatin1String("None") && mode != QLatin1String("Track") &&
                mode != QLatin1String("Playlist")) {
                return error(QDBusError::InvalidArgs,
                             QStringLiteral("LoopStatus is None, Track or Playlist"));
            }
            // An offered command only; otherwise the request has no effect.
            if (repeatEnabled_) {
                deliverRepeat(mode == QLatin1String("Track"));
            }
            return reply();
        }
        return error(QDBusError::UnknownMethod, QStringLiteral("No such method"));
    }

    const bool root = interface == rootInterface;
    const bool player = interface == playerInterface;
    if (!interface.isEmpty() && !root && !player) {
        // Introspection and the peer interface are answered by Qt D-Bus.
        return false;
    }
    // The methods, with the signature each takes.
    struct Method {
        const char* interface;
        const char* name;
        const char* signature;
    };
    static const Method methods[] = {
        {"org.mpris.MediaPlayer2", "Raise", ""},
        {"org.mpris.MediaPlayer2", "Quit", ""},
        {"org.mpris.MediaPlayer2.Player", "Next", ""},
        {"org.mpris.MediaPlayer2.Player", "Previous", ""},
        {"org.mpris.MediaPlayer2.Player", "Pause", ""},
        {"org.mpris.MediaPlayer2.Player", "PlayPause", ""},
        {"org.mpris.MediaPlayer2.Player", "Stop", ""},
        {"org.mpris.MediaPlayer2.Player", "Play", ""},
        {"org.mpris.MediaPlayer2.Player", "Seek", "x"},
        {"org.mpris.MediaPlayer2.Player", "SetPosition", "ox"},
        {"org.mpris.MediaPlayer2.Player", "OpenUri", "s"},
    };
    const auto found = std::find_if(std::begin(methods), std::end(methods), [&](const Method& m) {
        return (interface.isEmpty() || interface == QLatin1String(m.interface)) &&
               member == QLatin1String(m.name);
    });
    if (found == std::end(methods)) {
        if (interface.isEmpty()) {
            return false;
        }
        return error(QDBusError::UnknownMethod, QStringLiteral("No such method"));
    }
    if (signature != QLatin1String(found->signature)) {
        return error(QDBusError::InvalidArgs, QStringLiteral("Wrong arguments"));
    }
    // Answered at once; the model acts in a main-thread task of its own. Raise,
    // Quit, Previous, Stop, the seeks and OpenUri are not offered and do nothing.
    if (member == "Play") {
        deliver(&MprisNowPlaying::playCommand);
    } else if (member == "Pause") {
        deliver(&MprisNowPlaying::pauseCommand);
    } else if (member == "PlayPause") {
        deliver(&MprisNowPlaying::togglePlayPauseCommand);
    } else if (member == "Next" && nextEnabled_) {
        deliver(&MprisNowPlaying::nextTrackCommand);
    }
    return reply();
}

}  // namespace tolvi
