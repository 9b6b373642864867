#include "Linux/Platform/X11/SessionWatcher.h"

#include <unistd.h>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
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

}  // namespace

SessionWatcher::SessionWatcher(QDBusConnection system, QDBusConnection session, QObject* parent)
    : QObject(parent), system_(std::move(system)), session_(std::move(session)) {
    if (system_.isConnected()) {
        system_.connect(kLogin, kLoginPath, kManager, QStringLiteral("PrepareForSleep"), this,
                        SLOT(prepareForSleep(bool)));
        findSession();
    } else {
        QMetaObject::invokeMethod(this, &SessionWatcher::sessionResolved, Qt::QueuedConnection);
    }
    if (session_.isConnected()) {
        // Any path: desktops publish the screensaver under more than one.
        for (const QString& service : {QStringLiteral("org.freedesktop.ScreenSaver"),
                                       QStringLiteral("org.gnome.ScreenSaver")}) {
            session_.connect(service, QString(), service, QStringLiteral("ActiveChanged"), this,
                             SLOT(screenSaverActiveChanged(bool)));
        }
    }
}

SessionWatcher::~SessionWatcher() = default;

void SessionWatcher::findSession() {
    auto call = QDBusMessage::createMethodCall(kLogin, kLoginPath, kManager,
                                               QStringLiteral("GetSessionByPID"));
    call << quint32(::getpid());
    auto* watcher = new QDBusPendingCallWatcher(system_.asyncCall(call), this);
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
        auto byId = QDBusMessage::createMethodCall(kLogin, kLoginPath, kManager,
                                                   QStringLiteral("GetSession"));
        byId << id;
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
    emit sessionResolved();
}

void SessionWatcher::prepareForSleep(bool start) {
    emit notified(start ? Workspace::Event::willSleep : Workspace::Event::didWake);
}

void SessionWatcher::screenSaverActiveChanged(bool active) {
    emit notified(active ? Workspace::Event::screensDidSleep : Workspace::Event::screensDidWake);
}

void SessionWatcher::sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                              const QStringList& invalidated) {
    if (interface != kSession) return;
    const auto it = changed.constFind(QStringLiteral("Active"));
    if (it != changed.constEnd()) {
        if (it->metaType() == QMetaType::fromType<bool>()) {
            emit notified(it->toBool() ? Workspace::Event::sessionDidBecomeActive
                                       : Workspace::Event::sessionDidResignActive);
        }
    } else if (invalidated.contains(QStringLiteral("Active"))) {
        readActive();
    }
}

void SessionWatcher::readActive() {
    auto call =
        QDBusMessage::createMethodCall(kLogin, sessionPath_, kProperties, QStringLiteral("Get"));
    call << kSession << QStringLiteral("Active");
    auto* watcher = new QDBusPendingCallWatcher(system_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isError()) return;
        const QVariant value = reply.value().variant();
        if (value.metaType() != QMetaType::fromType<bool>()) return;
        emit notified(value.toBool() ? Workspace::Event::sessionDidBecomeActive
                                     : Workspace::Event::sessionDidResignActive);
    });
}

}  // namespace tolvi
