#include "Linux/Platform/Wayland/GnomeShellSource.h"

#include <QDBusArgument>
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
const QString GnomeShellSource::extensionUuid = QStringLiteral("tolvi@tolvi.app");

namespace {

const QString kSignal = QStringLiteral("FrontWindowChanged");
const QString kShellPath = QStringLiteral("/org/gnome/Shell");
const QString kExtensions = QStringLiteral("org.gnome.Shell.Extensions");
const QString kStateChanged = QStringLiteral("ExtensionStateChanged");
// GNOME Shell's state of an extension that its version list leaves out.
constexpr int kOutOfDate = 4;

bool outOfDateIn(const QVariantMap& info) {
    bool ok = false;
    const double state = info.value(QStringLiteral("state")).toDouble(&ok);
    return ok && state == kOutOfDate;
}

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
    bus_.connect(shellService, kShellPath, kExtensions, kStateChanged, this,
                 SLOT(extensionStateChanged(QString, QVariantMap, QDBusMessage)));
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
    bus_.disconnect(shellService, kShellPath, kExtensions, kStateChanged, this,
                    SLOT(extensionStateChanged(QString, QVariantMap, QDBusMessage)));
}

Workspace::Reach GnomeShellSource::reach() const {
    if (trusted()) return Workspace::Reach::titles;
    return outOfDate_ ? Workspace::Reach::shellExtensionOutOfDate
                      : Workspace::Reach::needsShellExtension;
}

bool GnomeShellSource::trusted() const {
    return !extensionOwner_.isEmpty() && extensionOwner_ == shellOwner_;
}

void GnomeShellSource::followTitles(bool follow) {
    if (follow == titles_) return;
    titles_ = follow;
    // Asked again also while a first Follow is still on its way: its answer,
    // made with the old wish, is then set aside.
    if (following_ || (trusted() && tolviOwner_ == bus_.baseService())) this->follow();
}

void GnomeShellSource::ownersChanged() {
    // Read afresh rather than from the watcher's arguments: one change of a
    // name says nothing of the others.
    const bool wasTrusted = trusted();
    const QString extension = extensionOwner_;
    const QString shell = shellOwner_;
    shellOwner_ = ownerOf(bus_, shellService);
    if (shellOwner_ != shell) askState();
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
        if (following_) {
            take(values[0].toString(), values[1].toString());
            askToKeepAbove();
        } else {
            take({}, {});
        }
    });
}

void GnomeShellSource::frontWindowChanged(const QString& appId, const QString& title,
                                          const QDBusMessage& message) {
    if (!trusted() || message.service() != extensionOwner_) return;
    take(appId, title);
}

void GnomeShellSource::keepAbove(const QString& title) {
    keptAbove_ = title;
    if (following_) askToKeepAbove();
}

void GnomeShellSource::askToKeepAbove() {
    if (keptAbove_.isEmpty()) return;
    QDBusMessage ask = QDBusMessage::createMethodCall(extensionOwner_, extensionPath,
                                                      extensionInterface, QStringLiteral("KeepAbove"));
    ask << keptAbove_;
    ask.setAutoStartService(false);
    bus_.asyncCall(ask);
}

void GnomeShellSource::askState() {
    if (shellOwner_.isEmpty()) return setOutOfDate(false);
    QDBusMessage ask = QDBusMessage::createMethodCall(shellOwner_, kShellPath, kExtensions,
                                                      QStringLiteral("GetExtensionInfo"));
    ask << extensionUuid;
    ask.setAutoStartService(false);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, asked = shellOwner_] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (asked != shellOwner_ || reply.type() != QDBusMessage::ReplyMessage) return;
        setOutOfDate(outOfDateIn(qdbus_cast<QVariantMap>(reply.arguments().value(0))));
    });
}

void GnomeShellSource::extensionStateChanged(const QString& uuid, const QVariantMap& info,
                                             const QDBusMessage& message) {
    if (uuid != extensionUuid || message.service() != shellOwner_) return;
    setOutOfDate(outOfDateIn(info));
}

void GnomeShellSource::setOutOfDate(bool value) {
    if (value == outOfDate_) return;
    outOfDate_ = value;
    if (!trusted()) emit reachChanged();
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
