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

GnomeShellSource::GnomeShellSource(QDBusConnection session, QObject* parent)
    : FrontWindowSource(parent), bus_(std::move(session)) {
    // Taken only from whoever owns the extension's name at the time.
    bus_.connect(extensionService, extensionPath, extensionInterface,
                 QStringLiteral("FrontWindowChanged"), this,
                 SLOT(frontWindowChanged(QString, QString)));
    watcher_ = new QDBusServiceWatcher(extensionService, bus_,
                                       QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) { follow(owner); });
    const QDBusConnectionInterface* names = bus_.isConnected() ? bus_.interface() : nullptr;
    follow(names ? names->serviceOwner(extensionService).value() : QString());
}

GnomeShellSource::~GnomeShellSource() {
    bus_.disconnect(extensionService, extensionPath, extensionInterface,
                    QStringLiteral("FrontWindowChanged"), this,
                    SLOT(frontWindowChanged(QString, QString)));
}

Workspace::Reach GnomeShellSource::reach() const {
    return owner_.isEmpty() ? Workspace::Reach::needsShellExtension : Workspace::Reach::titles;
}

void GnomeShellSource::follow(const QString& owner) {
    const bool reachChanges = owner.isEmpty() != owner_.isEmpty();
    owner_ = owner;
    take({}, {});
    if (reachChanges) emit reachChanged();
    if (owner_.isEmpty()) return;
    // The window in front when the extension came: asked once, then followed.
    QDBusMessage ask = QDBusMessage::createMethodCall(owner_, extensionPath, extensionInterface,
                                                      QStringLiteral("FrontWindow"));
    ask.setAutoStartService(false);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, asked = owner_] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        const QVariantList values = reply.arguments();
        if (asked != owner_ || reply.type() != QDBusMessage::ReplyMessage || values.size() != 2)
            return;
        take(values[0].toString(), values[1].toString());
    });
}

void GnomeShellSource::frontWindowChanged(const QString& appId, const QString& title) {
    if (owner_.isEmpty()) return;
    take(appId, title);
}

void GnomeShellSource::take(const QString& appId, const QString& title) {
    std::optional<FrontWindow> front;
    if (!appId.isEmpty()) {
        FrontWindow window;
        window.appId = appId;
        window.title = title;
        front = window;
    }
    if (front != front_) {
        front_ = front;
        emit frontChanged();
    }
}

}  // namespace tolvi
