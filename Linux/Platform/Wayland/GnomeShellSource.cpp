#include "Linux/Platform/Wayland/GnomeShellSource.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>

namespace tolvi {

const QString GnomeShellSource::shellService = QStringLiteral("org.gnome.Shell");
const QString GnomeShellSource::extensionService =
    QStringLiteral("app.tolvi.Tolvi.ShellExtension");
const QString GnomeShellSource::extensionPath = QStringLiteral("/app/tolvi/Tolvi/ShellExtension");
const QString GnomeShellSource::extensionInterface =
    QStringLiteral("app.tolvi.Tolvi.ShellExtension");
const QString GnomeShellSource::tolviService = QStringLiteral("app.tolvi.Tolvi");

namespace {

const QString kSignal = QStringLiteral("FrontWindowChanged");

QString ownerOf(const QDBusConnection& bus, const QString& name) {
    const QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    return names ? names->serviceOwner(name).value() : QString();
}

}  // namespace

GnomeShellSource::GnomeShellSource(QDBusConnection session, QObject* parent)
    : FrontWindowSource(parent), bus_(std::move(session)) {
    // The signal is sent to this connection alone; whoever else sends one
    // is dropped by its sender.
    bus_.connect(QString(), extensionPath, extensionInterface, kSignal, this,
                 SLOT(frontWindowChanged(QString, QString, QDBusMessage)));
    for (const QString& name : {shellService, extensionService, tolviService}) {
        auto* watcher = new QDBusServiceWatcher(name, bus_,
                                                QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                &GnomeShellSource::ownersChanged);
        watchers_ << watcher;
    }
    ownersChanged();
}

GnomeShellSource::~GnomeShellSource() {
    bus_.disconnect(QString(), extensionPath, extensionInterface, kSignal, this,
                    SLOT(frontWindowChanged(QString, QString, QDBusMessage)));
}

Workspace::Reach GnomeShellSource::reach() const {
    return trusted() ? Workspace::Reach::titles : Workspace::Reach::needsShellExtension;
}

bool GnomeShellSource::trusted() const {
    return !extensionOwner_.isEmpty() && extensionOwner_ == shellOwner_;
}

void GnomeShellSource::followTitles(bool follow) {
    if (follow == titles_) return;
    titles_ = follow;
    if (following_) this->follow();
}

void GnomeShellSource::ownersChanged() {
    // Read afresh rather than from the watcher's arguments: one change of a
    // name says nothing of the others.
    const bool wasTrusted = trusted();
    const QString extension = extensionOwner_;
    shellOwner_ = ownerOf(bus_, shellService);
    extensionOwner_ = ownerOf(bus_, extensionService);
    tolviOwner_ = ownerOf(bus_, tolviService);
    const bool mayFollow = trusted() && tolviOwner_ == bus_.baseService();
    if (!mayFollow) {
        following_ = false;
        ++asked_;
        take({}, {});
    } else if (!following_ || extension != extensionOwner_) {
        follow();
    }
    if (wasTrusted != trusted()) emit reachChanged();
}

void GnomeShellSource::follow() {
    QDBusMessage ask = QDBusMessage::createMethodCall(extensionOwner_, extensionPath,
                                                      extensionInterface, QStringLiteral("Follow"));
    ask << titles_;
    ask.setAutoStartService(false);
    const quint64 asked = ++asked_;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, asked] {
        watcher->deleteLater();
        if (asked != asked_) return;
        const QDBusMessage reply = watcher->reply();
        const QVariantList values = reply.arguments();
        following_ = reply.type() == QDBusMessage::ReplyMessage && values.size() == 2;
        if (following_)
            take(values[0].toString(), values[1].toString());
        else
            take({}, {});
    });
}

void GnomeShellSource::frontWindowChanged(const QString& appId, const QString& title,
                                          const QDBusMessage& message) {
    if (!trusted() || message.service() != extensionOwner_) return;
    take(appId, title);
}

void GnomeShellSource::take(const QString& appId, const QString& title) {
    std::optional<FrontWindow> front;
    if (!appId.isEmpty()) {
        FrontWindow window;
        window.appId = appId;
        window.title = titles_ ? title : QString();
        front = window;
    }
    if (front != front_) {
        front_ = front;
        emit frontChanged();
    }
}

}  // namespace tolvi
