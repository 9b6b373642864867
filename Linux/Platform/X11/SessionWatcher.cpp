#include "Linux/Platform/X11/SessionWatcher.h"

#include <unistd.h>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QLoggingCategory>

namespace tolvi {

Q_LOGGING_CATEGORY(lcSession, "workspace.session")

namespace {

const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kGnomeScreenSaver = QStringLiteral("org.gnome.ScreenSaver");

constexpr std::uint32_t bit(SessionWatcher::Source source) {
    return 1u << static_cast<unsigned>(source);
}

Workspace::Event goneEvent(SessionWatcher::Source source) {
    switch (source) {
        case SessionWatcher::Source::sleep:
            return Workspace::Event::willSleep;
        case SessionWatcher::Source::sessionInactive:
            return Workspace::Event::sessionDidResignActive;
        default:
            return Workspace::Event::screensDidSleep;
    }
}

Workspace::Event backEvent(SessionWatcher::Source source) {
    switch (source) {
        case SessionWatcher::Source::sleep:
            return Workspace::Event::didWake;
        case SessionWatcher::Source::sessionInactive:
            return Workspace::Event::sessionDidBecomeActive;
        default:
            return Workspace::Event::screensDidWake;
    }
}

// A call that never starts a service that is not running.
QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    message.setAutoStartService(false);
    return message;
}

}  // namespace

SessionWatcher::SessionWatcher(QDBusConnection system, QDBusConnection session, QObject* parent)
    : QObject(parent), system_(std::move(system)), session_(std::move(session)) {
    if (system_.isConnected()) {
        system_.connect(kLogin, kLoginPath, kManager, QStringLiteral("PrepareForSleep"), this,
                        SLOT(prepareForSleep(bool)));
        readSleep();
        findSession();
    } else {
        QMetaObject::invokeMethod(this, &SessionWatcher::sessionResolved, Qt::QueuedConnection);
    }
    if (session_.isConnected()) {
        // Any path: desktops publish the screensaver under more than one.
        session_.connect(kScreenSaver, QString(), kScreenSaver, QStringLiteral("ActiveChanged"),
                         this, SLOT(screenSaverActiveChanged(bool)));
        session_.connect(kGnomeScreenSaver, QString(), kGnomeScreenSaver,
                         QStringLiteral("ActiveChanged"), this,
                         SLOT(gnomeScreenSaverActiveChanged(bool)));
        // A screensaver that comes later says where it is at once; one that
        // leaves the bus blanks nothing any more.
        screenSavers_ = new QDBusServiceWatcher(
            kScreenSaver, session_,
            QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration,
            this);
        screenSavers_->addWatchedService(kGnomeScreenSaver);
        connect(screenSavers_, &QDBusServiceWatcher::serviceRegistered, this,
                [this](const QString& service) {
                    if (service == kScreenSaver) {
                        readScreenSaver(kScreenSaver,
                                        QStringLiteral("/org/freedesktop/ScreenSaver"),
                                        Source::screenSaver);
                    } else {
                        readScreenSaver(kGnomeScreenSaver, QStringLiteral("/org/gnome/ScreenSaver"),
                                        Source::gnomeScreenSaver);
                    }
                });
        connect(screenSavers_, &QDBusServiceWatcher::serviceUnregistered, this,
                [this](const QString& service) {
                    report(service == kScreenSaver ? Source::screenSaver : Source::gnomeScreenSaver,
                           false);
                });
        readScreenSaver(kScreenSaver, QStringLiteral("/org/freedesktop/ScreenSaver"),
                        Source::screenSaver);
        readScreenSaver(kGnomeScreenSaver, QStringLiteral("/org/gnome/ScreenSaver"),
                        Source::gnomeScreenSaver);
    }
}

SessionWatcher::~SessionWatcher() = default;

void SessionWatcher::report(Source source, bool away) {
    const std::uint32_t before = away_;
    if (away) {
        away_ |= bit(source);
    } else {
        away_ &= ~bit(source);
    }
    if (before == 0 && away_ != 0) emit notified(goneEvent(source));
    if (before != 0 && away_ == 0) emit notified(backEvent(source));
}

void SessionWatcher::findSession() {
    auto byPid = call(kLogin, kLoginPath, kManager, QStringLiteral("GetSessionByPID"),
                      {quint32(::getpid())});
    auto* watcher = new QDBusPendingCallWatcher(system_.asyncCall(byPid), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (!reply.isError()) {
            watchSession(reply.value().path());
            return;
        }
        // A process started outside the session (a user service) names it by id.
        const QString id = qEnvironmentVariable("XDG_SESSION_ID");
        if (id.isEmpty()) {
            qCDebug(lcSession) << "no login session:" << reply.error().message();
            emit sessionResolved();
            return;
        }
        auto byId = call(kLogin, kLoginPath, kManager, QStringLiteral("GetSession"), {id});
        auto* second = new QDBusPendingCallWatcher(system_.asyncCall(byId), this);
        connect(second, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher* w2) {
                    w2->deleteLater();
                    QDBusPendingReply<QDBusObjectPath> r = *w2;
                    if (r.isError()) {
                        qCDebug(lcSession) << "no login session:" << r.error().message();
                        emit sessionResolved();
                    } else {
                        watchSession(r.value().path());
                    }
                });
    });
}

void SessionWatcher::watchSession(const QString& path) {
    sessionPath_ = path;
    system_.connect(kLogin, path, kProperties, QStringLiteral("PropertiesChanged"), this,
                    SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
    readSession();
    emit sessionResolved();
}

void SessionWatcher::prepareForSleep(bool start) {
    report(Source::sleep, start);
}

void SessionWatcher::screenSaverActiveChanged(bool active) {
    report(Source::screenSaver, active);
}

void SessionWatcher::gnomeScreenSaverActiveChanged(bool active) {
    report(Source::gnomeScreenSaver, active);
}

void SessionWatcher::sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                              const QStringList& invalidated) {
    if (interface != kSession) return;
    applySession(changed);
    if (invalidated.contains(QStringLiteral("Active")) ||
        invalidated.contains(QStringLiteral("LockedHint"))) {
        readSession();
    }
}

void SessionWatcher::applySession(const QVariantMap& properties) {
    const auto flag = [&](const QString& name, Source source, bool awayWhen) {
        const auto it = properties.constFind(name);
        if (it == properties.constEnd() || it->metaType() != QMetaType::fromType<bool>()) return;
        report(source, it->toBool() == awayWhen);
    };
    flag(QStringLiteral("Active"), Source::sessionInactive, false);
    flag(QStringLiteral("LockedHint"), Source::sessionLocked, true);
}

void SessionWatcher::readSession() {
    auto getAll = call(kLogin, sessionPath_, kProperties, QStringLiteral("GetAll"), {kSession});
    auto* watcher = new QDBusPendingCallWatcher(system_.asyncCall(getAll), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<QVariantMap> reply = *w;
        if (!reply.isError()) applySession(reply.value());
    });
}

void SessionWatcher::readSleep() {
    auto get = call(kLogin, kLoginPath, kProperties, QStringLiteral("Get"),
                    {kManager, QStringLiteral("PreparingForSleep")});
    auto* watcher = new QDBusPendingCallWatcher(system_.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isError()) return;
        const QVariant value = reply.value().variant();
        if (value.metaType() == QMetaType::fromType<bool>()) report(Source::sleep, value.toBool());
    });
}

void SessionWatcher::readScreenSaver(const QString& service, const QString& path, Source source) {
    auto getActive = call(service, path, service, QStringLiteral("GetActive"));
    auto* watcher = new QDBusPendingCallWatcher(session_.asyncCall(getActive), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, source](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                QDBusPendingReply<bool> reply = *w;
                if (!reply.isError()) report(source, reply.value());
            });
}

}  // namespace tolvi
