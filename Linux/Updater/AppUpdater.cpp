#include "Linux/Updater/AppUpdater.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace tolvi {

AppUpdater::AppUpdater(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    const auto settings = configuration();
    if (!settings || !services_.makeController) return;
    controller_ = services_.makeController(*settings, *this);
    if (!controller_) return;
    controller_->start();
    // The flag is copied on the main thread, once now and at every change,
    // and only while this updater exists.
    auto mirror = [this] {
        const bool value = controller_->canCheckForUpdates();
        QMetaObject::invokeMethod(
            this, [this, value] { setCanCheck(value); }, Qt::QueuedConnection);
    };
    connect(controller_.get(), &UpdateController::canCheckForUpdatesChanged, this, mirror);
    mirror();
}

AppUpdater::~AppUpdater() {
    if (controller_) controller_->disconnect(this);
    controller_.reset();
}

std::optional<AppUpdater::Configuration> AppUpdater::configuration() const {
    const auto info = [this](const char* key) {
        return services_.info ? services_.info(QString::fromLatin1(key)) : std::nullopt;
    };
    Configuration settings;

    // The scheme is compared on the text as given: QUrl lowercases it.
    const auto feed = info("UpdateFeedURL");
    if (!feed) return std::nullopt;
    const QUrl url(*feed, QUrl::StrictMode);
    if (feed->section(QLatin1Char(':'), 0, 0) != QLatin1String("https") || !url.isValid() ||
        url.host().isEmpty())
        return std::nullopt;
    settings.feedUrl = *feed;

    const auto keyText = info("UpdatePublicKey");
    const auto key = keyText ? Minisign::parsePublicKey(*keyText) : std::nullopt;
    if (!key) return std::nullopt;
    settings.publicKey = *key;

    const auto versionText = info("Version");
    const auto version = versionText ? UpdateVersion::parse(*versionText) : std::nullopt;
    if (!version) return std::nullopt;
    settings.version = *version;

    if (!services_.isRoot || services_.isRoot()) return std::nullopt;

    // Only the installed layout, <prefix>/bin/tolvi with <prefix>/share/tolvi
    // beside it, and only when the user may replace it: a build tree or a
    // system-wide installation updates some other way.
    const QFileInfo executable(services_.executable);
    const QString bin = executable.absolutePath();
    const QString prefix = QFileInfo(bin).absolutePath();
    const QString data = prefix + QStringLiteral("/share/tolvi");
    if (executable.fileName() != QLatin1String("tolvi") ||
        QFileInfo(bin).fileName() != QLatin1String("bin") || !executable.isFile() ||
        !QFileInfo(data).isDir())
        return std::nullopt;
    if (!services_.writable) return std::nullopt;
    for (const QString& path : {prefix, bin, executable.absoluteFilePath(), data}) {
        if (!services_.writable(path)) return std::nullopt;
    }
    settings.prefix = prefix;
    return settings;
}

void AppUpdater::setState(State value) {
    if (state_ == value) return;
    state_ = value;
    emit stateChanged();
}

void AppUpdater::setCanCheck(bool value) {
    if (canCheck_ == value) return;
    canCheck_ = value;
    emit canCheckChanged();
}

void AppUpdater::setDismissed(bool value) {
    if (dismissed_ == value) return;
    dismissed_ = value;
    emit dismissedChanged();
}

void AppUpdater::checkForUpdates() {
    if (controller_) controller_->checkForUpdates();
}

void AppUpdater::willDownloadUpdate() {
    setState(State::downloading);
}

void AppUpdater::returnToIdle() {
    // A ready update, and its install action, outlive a later failure.
    if (state_ == State::downloading) setState(State::idle);
}

void AppUpdater::failedToDownloadUpdate() {
    returnToIdle();
}

void AppUpdater::userDidCancelDownload() {
    returnToIdle();
}

void AppUpdater::didAbortWithError() {
    returnToIdle();
}

bool AppUpdater::willInstallUpdateOnQuit(std::function<void()> installNow) {
    installNow_ = std::move(installNow);
    setDismissed(false);
    setState(State::ready);
    return true;
}

}  // namespace tolvi
