#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <cstdint>

#include "Shared/Engine/Workspace.h"

class QDBusServiceWatcher;

namespace tolvi {

// Whether the user can see the screen, from every source that knows: the
// machine going to sleep (logind's PrepareForSleep), the user session
// switched away (its Active property) or locked (its LockedHint, which the
// GNOME and KDE lock screens set), the desktop's screensavers (ActiveChanged
// of org.freedesktop.ScreenSaver and org.gnome.ScreenSaver), and what the X
// connection reports (the X screen saver, the display's power). Each source's
// state is read at start and followed after; each signal is taken only from
// the bus name's owner. The user is away while any source says so: the first
// source to go away and the last to come back make the workspace's events.
class SessionWatcher : public QObject {
    Q_OBJECT
public:
    enum class Source : std::uint8_t {
        sleep,
        sessionInactive,
        sessionLocked,
        screenSaver,
        gnomeScreenSaver,
        xScreenSaver,
        displayOff,
    };

    // `system` carries logind, `session` the screensavers.
    SessionWatcher(QDBusConnection system, QDBusConnection session, QObject* parent = nullptr);
    ~SessionWatcher() override;

    // The logind session object watched; empty until logind has answered.
    QString sessionPath() const { return sessionPath_; }

    // A source says the user can (false) or cannot (true) see the screen.
    void report(Source source, bool away);
    bool away() const { return away_ != 0; }

signals:
    void notified(tolvi::Workspace::Event event);
    // logind has told which session this process belongs to (or that it has none).
    void sessionResolved();

private slots:
    void prepareForSleep(bool start);
    void screenSaverActiveChanged(bool active);
    void gnomeScreenSaverActiveChanged(bool active);
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                  const QStringList& invalidated);

private:
    void findSession();
    void watchSession(const QString& path);
    void readSession();
    void readSleep();
    void readScreenSaver(const QString& service, const QString& path, Source source);
    void applySession(const QVariantMap& properties);

    QDBusConnection system_;
    QDBusConnection session_;
    QString sessionPath_;
    QDBusServiceWatcher* screenSavers_ = nullptr;
    std::uint32_t away_ = 0;
};

}  // namespace tolvi
