#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace tolvi {

// What a launch asks of Tolvi: bring the studio window up, open addresses of
// the "tolvi" scheme, or run one of the desktop entry's actions.
struct LaunchRequest {
    enum class Kind { activate, open, action };

    Kind kind = Kind::activate;
    // For `open`: the addresses as given; only the model decides what they do.
    QStringList addresses;
    // For `action`: "start" or "pause".
    QString action;
    // The launcher's startup notification id, already checked; empty for none.
    QByteArray startupId;

    // This process's own arguments (without the program): the addresses that
    // begin with "tolvi:" open, else "--action=start" or "--action=pause"
    // runs that action, else the studio comes up. Anything else is ignored.
    static LaunchRequest fromArguments(const QStringList& arguments,
                                       const QByteArray& startupId = {});

    bool operator==(const LaunchRequest&) const = default;
};

// One Tolvi per desktop session: the first process owns the session-bus name
// "app.tolvi.Tolvi" and serves org.freedesktop.Application at
// "/app/tolvi/Tolvi"; a later one hands its request to it and ends. Callers
// on the bus only ever choose among the requests above: an action other than
// "start" or "pause" does nothing, and addresses reach nothing but the model's
// URL commands.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static const QString serviceName;
    static const QString objectPath;
    static const QString interfaceName;
    // The platform data key of a startup notification id.
    static const QString startupIdKey;

    enum class Claim {
        first,       // this process owns the name and serves requests
        handedOver,  // another process owns it and took the request
        failed,      // another process owns it and did not answer in time
        alone,       // no session bus: this process runs on its own
    };

    explicit SingleInstance(QDBusConnection bus, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the name; when another process holds it, hands `own` to it and
    // waits at most `timeoutMs` for the answer. The name is taken first thing
    // at start, so the holder may still be building its windows on a slow or
    // busy machine: the wait is the bus's own default, not a few seconds.
    Claim claim(const LaunchRequest& own, int timeoutMs = 25000);
    // Gives the name and the object up, so a process started from here (a
    // relaunch) becomes the first one.
    void release();
    bool holdsName() const { return holdsName_; }

    // The call that hands `request` to the process owning the name.
    static QDBusMessage message(const LaunchRequest& request);
    // A startup id taken from outside: a text of 1 to 255 printable ASCII
    // characters without space, quote or backslash (it goes into X messages
    // whose values are space-separated), else empty.
    static QByteArray checkedStartupId(const QVariant& value);

public slots:
    // org.freedesktop.Application, answered at once.
    void Activate(const QVariantMap& platformData);
    void Open(const QStringList& uris, const QVariantMap& platformData);
    void ActivateAction(const QString& actionName, const QVariantList& parameter,
                        const QVariantMap& platformData);

signals:
    void requested(const tolvi::LaunchRequest& request);

private:
    QDBusConnection bus_;
    bool holdsName_ = false;
    bool objectRegistered_ = false;
};

}  // namespace tolvi

Q_DECLARE_METATYPE(tolvi::LaunchRequest)
