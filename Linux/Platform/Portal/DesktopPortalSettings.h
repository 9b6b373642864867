#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QHash>
#include <QPair>
#include <QSet>

#include "Shared/Design/PortalSettings.h"

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

namespace tolvi {

// The desktop's settings from the XDG settings portal
// (org.freedesktop.portal.Settings on the session bus). A value asked for the
// first time is read while the caller waits at most 250 ms: ReadOne, or Read
// on a portal too old to have it (its answer is wrapped in one more variant).
// Once the portal has kept a caller waiting that long, it is never waited for
// again: reads go out asynchronously and their answers arrive as
// `settingChanged`. Known values follow the portal's SettingChanged, and are
// read again, asynchronously, when the portal starts anew.
//
// SettingChanged is heard from any sender and kept only when it comes from the
// portal's current owner: a subscription to the portal's well-known name
// drops what arrives before the bus has told who owns it.
class DesktopPortalSettings : public PortalSettings, protected QDBusContext {
    Q_OBJECT
public:
    static const QString kService;
    static constexpr int kTimeoutMs = 250;

    explicit DesktopPortalSettings(QDBusConnection bus = QDBusConnection::sessionBus(),
                                   const QString& service = kService, QObject* parent = nullptr);
    ~DesktopPortalSettings() override;

    std::optional<QVariant> read(const QString& group, const QString& key) override;

    // Whether reads still wait for the portal.
    bool waits() const { return waits_; }
    // Never waits from now on: a value not known yet is asked for in the
    // background and arrives as `settingChanged`. The application starts so,
    // painting its first window without waiting for a portal that may have
    // to be started first.
    void readInBackground() { waits_ = false; }
    void takeArrivedAnswers() override;

private slots:
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    using Key = QPair<QString, QString>;
    enum class Outcome { value, none, noPortal, timedOut, unknownMethod };

    QDBusMessage request(const Key& key, bool useRead) const;
    Outcome take(const Key& key, const QDBusMessage& reply);
    void readLater(const Key& key);
    void answered(const Key& key, QDBusPendingCallWatcher* call, bool useRead);
    void store(const Key& key, const std::optional<QVariant>& value);

    QDBusConnection bus_;
    QString service_;
    QDBusServiceWatcher* watcher_;
    // The portal's unique name on the bus, once known.
    QString owner_;
    // What the portal said, per key: a value, or that it has none.
    QHash<Key, std::optional<QVariant>> known_;
    // Keys asked for, so a portal that starts anew can be asked again.
    QSet<Key> asked_;
    // Background reads under way, and whether each went out as Read.
    struct Pending {
        QDBusPendingCallWatcher* call;
        bool useRead;
    };
    QHash<Key, Pending> pending_;
    // Keys whose blocking read is under way.
    QSet<Key> reading_;
    bool waits_ = true;
    bool onlyRead_ = false;
};

}  // namespace tolvi
