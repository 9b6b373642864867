#include "Linux/Platform/SingleInstance/SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QLoggingCategory>

#include "Shared/Engine/TolviModel.h"
#include "applicationadaptor.h"

Q_LOGGING_CATEGORY(lcSingleInstance, "tolvi.single-instance")

namespace tolvi {

const QString SingleInstance::serviceName = QStringLiteral("app.tolvi.Tolvi");
const QString SingleInstance::objectPath = QStringLiteral("/app/tolvi/Tolvi");
const QString SingleInstance::interfaceName = QStringLiteral("org.freedesktop.Application");
const QString SingleInstance::startupIdKey = QStringLiteral("desktop-startup-id");

LaunchRequest LaunchRequest::fromArguments(const QStringList& arguments,
                                           const QByteArray& startupId) {
    LaunchRequest request;
    request.startupId = SingleInstance::checkedStartupId(QString::fromLatin1(startupId));
    for (const QString& argument : arguments) {
        // Any spelling of the scheme is handed on; the model compares exactly.
        // An address too long to be a command goes no further.
        if (argument.startsWith(QLatin1String("tolvi:"), Qt::CaseInsensitive)) {
            if (argument.size() <= TolviModel::longestAddress) request.addresses.append(argument);
        } else if (request.action.isEmpty() && (argument == QLatin1String("--action=start") ||
                                                argument == QLatin1String("--action=pause"))) {
            request.action = argument.mid(int(qstrlen("--action=")));
        }
    }
    if (!request.addresses.isEmpty()) {
        request.kind = LaunchRequest::Kind::open;
        request.action.clear();
    } else if (!request.action.isEmpty()) {
        request.kind = LaunchRequest::Kind::action;
    }
    return request;
}

SingleInstance::SingleInstance(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    new ApplicationAdaptor(this);
}

SingleInstance::~SingleInstance() {
    release();
}

SingleInstance::Claim SingleInstance::claim(const LaunchRequest& own, int timeoutMs) {
    if (!bus_.isConnected() || !bus_.interface()) return Claim::alone;
    // The object answers before the name appears, so a process that sees the
    // name can hand over at once.
    objectRegistered_ = bus_.registerObject(objectPath, this, QDBusConnection::ExportAdaptors);
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus_.interface()->registerService(serviceName, QDBusConnectionInterface::DontQueueService,
                                          QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        qCWarning(lcSingleInstance)
            << "Could not ask for" << serviceName << reply.error().message();
        if (objectRegistered_) bus_.unregisterObject(objectPath);
        objectRegistered_ = false;
        return Claim::alone;
    }
    if (reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        holdsName_ = true;
        return Claim::first;
    }
    if (objectRegistered_) bus_.unregisterObject(objectPath);
    objectRegistered_ = false;
    const QDBusMessage answer = bus_.call(message(own), QDBus::Block, timeoutMs);
    if (answer.type() == QDBusMessage::ErrorMessage) {
        qCWarning(lcSingleInstance) << "The running Tolvi did not answer:" << answer.errorMessage();
        return Claim::failed;
    }
    return Claim::handedOver;
}

void SingleInstance::release() {
    if (!bus_.isConnected()) return;
    if (holdsName_) bus_.unregisterService(serviceName);
    if (objectRegistered_) bus_.unregisterObject(objectPath);
    holdsName_ = false;
    objectRegistered_ = false;
}

QDBusMessage SingleInstance::message(const LaunchRequest& request) {
    QVariantMap platformData;
    if (!request.startupId.isEmpty())
        platformData.insert(startupIdKey, QString::fromLatin1(request.startupId));
    QDBusMessage call;
    switch (request.kind) {
        case LaunchRequest::Kind::open:
            call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName,
                                                  QStringLiteral("Open"));
            call << request.addresses << platformData;
            break;
        case LaunchRequest::Kind::action:
            call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName,
                                                  QStringLiteral("ActivateAction"));
            call << request.action << QVariant::fromValue(QVariantList()) << platformData;
            break;
        case LaunchRequest::Kind::activate:
            call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName,
                                                  QStringLiteral("Activate"));
            call << platformData;
            break;
    }
    return call;
}

QByteArray SingleInstance::checkedStartupId(const QVariant& value) {
    if (value.typeId() != QMetaType::QString) return {};
    const QString text = value.toString();
    if (text.isEmpty() || text.size() > 255) return {};
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u <= 0x20 || u >= 0x7F || u == u'"' || u == u'\\') return {};
    }
    return text.toLatin1();
}

void SingleInstance::Activate(const QVariantMap& platformData) {
    LaunchRequest request;
    request.startupId = checkedStartupId(platformData.value(startupIdKey));
    emit requested(request);
}

void SingleInstance::Open(const QStringList& uris, const QVariantMap& platformData) {
    LaunchRequest request;
    request.kind = LaunchRequest::Kind::open;
    // A caller's address too long to be a command goes no further, and is
    // never copied or queued for the model.
    for (const QString& uri : uris) {
        if (uri.size() <= TolviModel::longestAddress) request.addresses.append(uri);
    }
    request.startupId = checkedStartupId(platformData.value(startupIdKey));
    emit requested(request);
}

void SingleInstance::ActivateAction(const QString& actionName, const QVariantList&,
                                    const QVariantMap& platformData) {
    if (actionName != QLatin1String("start") && actionName != QLatin1String("pause")) return;
    LaunchRequest request;
    request.kind = LaunchRequest::Kind::action;
    request.action = actionName;
    request.startupId = checkedStartupId(platformData.value(startupIdKey));
    emit requested(request);
}

}  // namespace tolvi
