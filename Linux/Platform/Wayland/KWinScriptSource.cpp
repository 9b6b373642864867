#include "Linux/Platform/Wayland/KWinScriptSource.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>

namespace tolvi {

Q_DECLARE_LOGGING_CATEGORY(lcWayland)

const QString KWinScriptSource::kwinService = QStringLiteral("org.kde.KWin");
const QString KWinScriptSource::objectPath = QStringLiteral("/app/tolvi/Tolvi/KWinFrontWindow");

namespace {

const QString kScripting = QStringLiteral("org.kde.kwin.Scripting");
// How long quitting waits for KWin to take the script out.
constexpr int kUnloadTimeoutMs = 2000;
// How often, and how far apart, a load is asked again while KWin still
// holds a script of ours it was told to unload.
constexpr int kLoadAttempts = 20;
constexpr int kLoadRetryMs = 100;

QDBusMessage scripting(const QString& method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        KWinScriptSource::kwinService, QStringLiteral("/Scripting"), kScripting, method);
    message.setArguments(arguments);
    message.setAutoStartService(false);
    return message;
}

// Calls `message` and hands its reply to `done` on the main thread.
void whenAnswered(QDBusConnection& bus, const QDBusMessage& message, QObject* context,
                  std::function<void(const QDBusMessage&)> done) {
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, done = std::move(done)] {
                         watcher->deleteLater();
                         done(watcher->reply());
                     });
}

}  // namespace

// The object the script calls, on a thread of its own and on a connection
// of its own: a call from anyone but KWin costs that thread alone, is not
// answered, and holds up nothing Tolvi's own bus name serves; what KWin
// tells is passed on to the source.
class KWinScriptGate : public QDBusVirtualObject {
    Q_OBJECT
public:
    void setKWinOwner(const QString& owner) {
        QMutexLocker lock(&mutex_);
        kwinOwner_ = owner;
    }
    void setKeptAbove(const QString& title) {
        QMutexLocker lock(&mutex_);
        keptAbove_ = title;
    }

    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"app.tolvi.Tolvi.KWinFrontWindow\">"
            "<method name=\"Activated\"><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"s\" direction=\"in\"/></method>"
            "<method name=\"KeepAbove\"><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"b\" direction=\"out\"/></method></interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage ||
            message.interface() != QLatin1String("app.tolvi.Tolvi.KWinFrontWindow"))
            return false;
        QString keptAbove;
        {
            // Only KWin speaks for its windows; anyone else goes unanswered.
            QMutexLocker lock(&mutex_);
            if (kwinOwner_.isEmpty() || message.service() != kwinOwner_) return true;
            keptAbove = keptAbove_;
        }
        const QList<QVariant> args = message.arguments();
        const auto text = [&args](int i) { return args.value(i).toString(); };
        if (message.member() == QLatin1String("Activated") && args.size() == 6) {
            // Its answer first: KWin waits for it.
            connection.send(message.createReply());
            emit activated(text(0), text(1), text(2), text(3), text(4), text(5));
            return true;
        }
        if (message.member() == QLatin1String("KeepAbove") && args.size() == 1) {
            // For each window of this process the script shows: whether it is
            // to be kept above others.
            connection.send(message.createReply(!keptAbove.isEmpty() && text(0) == keptAbove));
            return true;
        }
        return false;
    }

signals:
    // The active window, or empty texts when none is.
    void activated(const QString& desktopFile, const QString& resourceClass,
                   const QString& resourceName, const QString& caption, const QString& pid,
                   const QString& load);

private:
    QMutex mutex_;
    QString kwinOwner_;
    QString keptAbove_;
};

KWinScriptSource::KWinScriptSource(QDBusConnection session, QString pluginName, QObject* parent)
    : FrontWindowSource(parent), bus_(std::move(session)), pluginName_(std::move(pluginName)) {
    gate_ = new KWinScriptGate;
    gate_->moveToThread(&gateThread_);
    connect(&gateThread_, &QThread::finished, gate_, &QObject::deleteLater);
    connect(gate_, &KWinScriptGate::activated, this, &KWinScriptSource::activated);
    gateThread_.setObjectName(QStringLiteral("KWin script calls"));
    gateThread_.start();
    static int connections = 0;
    callsName_ = QStringLiteral("tolvi-kwin-script-%1").arg(++connections);
    calls_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, callsName_);
    registered_ = calls_.isConnected() &&
                  calls_.registerVirtualObject(objectPath, gate_, QDBusConnection::SingleNode);
    if (!registered_) {
        failed(QStringLiteral("no bus connection for the script's calls"));
        return;
    }
    watcher_ = new QDBusServiceWatcher(kwinService, bus_,
                                       QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                // KWin started again: the script went with the old one.
                loaded_ = false;
                script_.reset();
                setKWinOwner(QString());
                if (front_) {
                    front_.reset();
                    emit frontChanged();
                }
                if (!owner.isEmpty()) load();
            });
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &KWinScriptSource::unload);
    load();
}

KWinScriptSource::~KWinScriptSource() {
    unload();
    if (registered_) calls_.unregisterObject(objectPath);
    QDBusConnection::disconnectFromBus(callsName_);
    gateThread_.quit();
    gateThread_.wait();
}

void KWinScriptSource::keepAbove(const QString& title) {
    gate_->setKeptAbove(title);
}

void KWinScriptSource::setKWinOwner(const QString& owner) {
    kwinOwner_ = owner;
    gate_->setKWinOwner(owner);
}

Workspace::Reach KWinScriptSource::reach() const {
    return failed_ ? Workspace::Reach::nothing : Workspace::Reach::titles;
}

void KWinScriptSource::followTitles(bool follow) {
    if (follow == titles_) return;
    titles_ = follow;
    // The script always tells captions: replacing a running script each time
    // a phase starts or ends leaves a moment in which KWin tells nothing.
    // Captions are kept from the store here instead.
    if (!front_) return;
    const QString title = titles_ ? caption_ : QString();
    if (front_->title == title) return;
    front_->title = title;
    emit frontChanged();
}

QString KWinScriptSource::scriptFile() const {
    return script_ ? script_->fileName() : QString();
}

void KWinScriptSource::load() {
    QDBusConnectionInterface* names = bus_.interface();
    setKWinOwner(names ? names->serviceOwner(kwinService).value() : QString());
    if (kwinOwner_.isEmpty()) return failed(QStringLiteral("KWin is not on the bus"));

    QFile source(QStringLiteral(":/tolvi/kwin/frontwindow.js"));
    if (!source.open(QIODevice::ReadOnly)) return failed(QStringLiteral("no script"));
    QByteArray text = source.readAll();
    text.replace("@SERVICE@", calls_.baseService().toUtf8());
    text.replace("@PATH@", objectPath.toUtf8());
    text.replace("@TITLES@", "true");
    text.replace("@PID@", QByteArray::number(QCoreApplication::applicationPid()));
    const quint64 load = ++loads_;
    text.replace("@LOAD@", QByteArray::number(load));
    // KWin reads the file when the script runs; it goes once the script has
    // spoken, or with the source.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    script_ = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/tolvi-kwin-XXXXXX.js"));
    if (!script_->open() || script_->write(text) != text.size() || !script_->flush()) {
        script_.reset();
        return failed(QStringLiteral("the script could not be written"));
    }
    script_->close();

    // A script under our name is ours: one an earlier run left loaded when
    // it ended without unloading it, or the one this replaces. KWin answers
    // calls in order, so it is out before the new one goes in.
    loaded_ = false;
    issued_ = true;
    bus_.asyncCall(scripting(QStringLiteral("unloadScript"), {pluginName_}));
    loadScript(load, kLoadAttempts);
}

void KWinScriptSource::loadScript(quint64 load, int attempts) {
    whenAnswered(
        bus_, scripting(QStringLiteral("loadScript"), {script_->fileName(), pluginName_}), this,
        [this, load, attempts](const QDBusMessage& reply) {
            if (load != loads_) return;
            if (reply.type() != QDBusMessage::ReplyMessage) return failed(reply.errorMessage());
            if (reply.arguments().value(0, -1).toInt() >= 0) return run(load);
            // KWin refuses a name in use, and a script it was told to unload
            // goes only after it has answered: asked again a moment later.
            if (attempts <= 1 || !script_)
                return failed(QStringLiteral("KWin keeps another script named ") + pluginName_);
            QTimer::singleShot(kLoadRetryMs, this, [this, load, attempts] {
                if (load == loads_ && script_) loadScript(load, attempts - 1);
            });
        });
}

void KWinScriptSource::run(quint64 load) {
    // KWin runs every script loaded and not running yet. Its own path for one
    // script ("/<id>") is not to be trusted: ids are list positions, which a
    // script taken out gives to the next one while another still holds it.
    whenAnswered(bus_, scripting(QStringLiteral("start"), {}), this,
                 [this, load](const QDBusMessage& reply) {
                     if (load != loads_) return;
                     if (reply.type() != QDBusMessage::ReplyMessage)
                         return failed(reply.errorMessage());
                     loaded_ = true;
                 });
}

void KWinScriptSource::unload() {
    // Quitting may skip destructors: the file goes here.
    script_.reset();
    ++loads_;
    // Also while a new load is under way: it may have gone in already.
    if (!issued_ || kwinOwner_.isEmpty()) return;
    issued_ = false;
    loaded_ = false;
    bus_.call(scripting(QStringLiteral("unloadScript"), {pluginName_}), QDBus::Block,
              kUnloadTimeoutMs);
}

void KWinScriptSource::failed(const QString& why) {
    qCWarning(lcWayland) << "no KWin script for the window in front:" << why;
    loaded_ = false;
    script_.reset();
    const bool changed = !failed_;
    failed_ = true;
    if (front_) {
        front_.reset();
        emit frontChanged();
    }
    if (changed) emit reachChanged();
}

void KWinScriptSource::activated(const QString& desktopFile, const QString& resourceClass,
                                 const QString& resourceName, const QString& caption,
                                 const QString& pid, const QString& load) {
    // Told by a KWin that has gone since.
    if (kwinOwner_.isEmpty()) return;
    // This load's script runs, so KWin has read its file. (An earlier one
    // may still speak while it is replaced.)
    if (load == QString::number(loads_)) script_.reset();
    std::optional<FrontWindow> front;
    if (!desktopFile.isEmpty() || !resourceClass.isEmpty() || !resourceName.isEmpty()) {
        FrontWindow window;
        window.appId = desktopFile;
        window.wmClass = resourceClass;
        window.wmInstance = resourceName;
        caption_ = caption;
        window.title = titles_ ? caption : QString();
        bool ok = false;
        const uint number = pid.toUInt(&ok);
        window.pid = ok ? number : 0;
        front = window;
    }
    if (failed_) {
        failed_ = false;
        emit reachChanged();
    }
    if (front != front_) {
        front_ = front;
        emit frontChanged();
    }
}

}  // namespace tolvi

#include "KWinScriptSource.moc"
