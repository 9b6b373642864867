#include "Linux/Platform/Wayland/KWinScriptSource.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace tolvi {

Q_DECLARE_LOGGING_CATEGORY(lcWayland)

const QString KWinScriptSource::kwinService = QStringLiteral("org.kde.KWin");
const QString KWinScriptSource::objectPath = QStringLiteral("/app/tolvi/Tolvi/KWinFrontWindow");

namespace {

const QString kScripting = QStringLiteral("org.kde.kwin.Scripting");
// How long quitting waits for KWin to take the script out.
constexpr int kUnloadTimeoutMs = 2000;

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

KWinScriptSource::KWinScriptSource(QDBusConnection session, QString pluginName, QObject* parent)
    : FrontWindowSource(parent), bus_(std::move(session)), pluginName_(std::move(pluginName)) {
    registered_ = bus_.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots);
    if (!registered_) {
        failed(QStringLiteral("the path is taken"));
        return;
    }
    watcher_ = new QDBusServiceWatcher(kwinService, bus_,
                                       QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                // KWin started again: the script went with the old one.
                loaded_ = false;
                script_.reset();
                kwinOwner_.clear();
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
    if (registered_) bus_.unregisterObject(objectPath);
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
    kwinOwner_ = names ? names->serviceOwner(kwinService).value() : QString();
    if (kwinOwner_.isEmpty()) return failed(QStringLiteral("KWin is not on the bus"));

    QFile source(QStringLiteral(":/tolvi/kwin/frontwindow.js"));
    if (!source.open(QIODevice::ReadOnly)) return failed(QStringLiteral("no script"));
    QByteArray text = source.readAll();
    text.replace("@SERVICE@", bus_.baseService().toUtf8());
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
    whenAnswered(bus_, scripting(QStringLiteral("loadScript"), {script_->fileName(), pluginName_}),
                 this, [this, load](const QDBusMessage& reply) {
                     if (load != loads_) return;
                     const int id = reply.arguments().value(0, -1).toInt();
                     if (reply.type() != QDBusMessage::ReplyMessage || id < 0)
                         return failed(reply.errorMessage());
                     run(load);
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

void KWinScriptSource::Activated(const QString& desktopFile, const QString& resourceClass,
                                 const QString& resourceName, const QString& caption,
                                 const QString& pid, const QString& load) {
    // Only KWin speaks for its windows.
    if (!calledFromDBus() || kwinOwner_.isEmpty() || message().service() != kwinOwner_) return;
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

bool KWinScriptSource::KeepAbove(const QString& caption) {
    if (!calledFromDBus() || kwinOwner_.isEmpty() || message().service() != kwinOwner_)
        return false;
    return !keptAbove_.isEmpty() && caption == keptAbove_;
}

}  // namespace tolvi
