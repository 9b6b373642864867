#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "Shared/Engine/Workspace.h"

namespace tolvi {

// Sleep and wake of the machine (logind's PrepareForSleep), screens off and on
// (the screensaver's ActiveChanged) and the user session leaving and coming
// back (the Active property of logind's session). Each signal is taken only
// from the bus name's owner.
class SessionWatcher : public QObject {
    Q_OBJECT
public:
    // `system` carries logind, `session` the screensaver.
    SessionWatcher(QDBusConnection system, QDBusConnection session, QObject* parent = nullptr);
    ~SessionWatcher() override;

    // The logind session object watched; empty until logind has answered.
    QString sessionPath() const { return sessionPath_; }

signals:
    void notified(tolvi::Workspace::Event event);
    // logind has told which session this process belongs to (or that it has none).
    void sessionResolved();

private slots:
    void prepareForSleep(bool start);
    void screenSaverActiveChanged(bool active);
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                  const QStringList& invalidated);

private:
    void findSession();
    void watchSession(const QString& path);
    void readActive();

    QDBusConnection system_;
    QDBusConnection session_;
    QString sessionPath_;
};

}  // namespace tolvi
