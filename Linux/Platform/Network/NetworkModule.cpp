#include "Linux/Platform/Network/NetworkModule.h"

#include <dlfcn.h>

#include <QFile>
#include <QLoggingCategory>

namespace tolvi {

namespace {

Q_LOGGING_CATEGORY(lcNetworkModule, "network.module")

// QNetworkReply::UnknownNetworkError: what a request says without a network.
constexpr int kUnknownNetworkError = 99;

// The answer to every request when the module cannot be loaded: it fails
// once the asker has had the chance to connect, as a transfer would.
class UnreachableReply final : public vorodudov::HttpReply {
public:
    UnreachableReply(const QUrl& url, QObject* parent) : HttpReply(parent), url_(url) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                running_ = false;
                emit finished();
            },
            Qt::QueuedConnection);
    }

    QUrl url() const override { return url_; }
    int status() const override { return 0; }
    qint64 contentLength() const override { return -1; }
    qint64 bytesAvailable() const override { return 0; }
    QByteArray read(qint64) override { return {}; }
    QByteArray readAll() override { return {}; }
    void setReadBufferSize(qint64) override {}
    int error() const override { return running_ ? noError : kUnknownNetworkError; }
    QString errorString() const override {
        return QStringLiteral("Tolvi's network module could not be loaded");
    }
    bool isRunning() const override { return running_; }
    void abort() override {}

private:
    QUrl url_;
    bool running_ = true;
};

}  // namespace

NetworkModule::NetworkModule(QStringList folders) : folders_(std::move(folders)) {}

QString NetworkModule::modulePath() const {
    return findModule(QStringLiteral(TOLVI_NETWORK_MODULE), folders_);
}

vorodudov::Http* NetworkModule::http() {
    if (http_ != nullptr || tried_) return http_;
    tried_ = true;
    const QString path = modulePath();
    if (path.isEmpty()) {
        qCWarning(lcNetworkModule) << "no network module: nothing can be fetched";
        return nullptr;
    }
    // Never closed: Qt Network keeps threads and plugins of its own.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        qCWarning(lcNetworkModule) << "the network module could not be loaded:" << dlerror();
        return nullptr;
    }
    const auto entry = reinterpret_cast<HttpEntry>(dlsym(handle, kHttpEntry));
    http_ = entry != nullptr ? entry() : nullptr;
    if (http_ == nullptr) qCWarning(lcNetworkModule) << "the network module gives no network";
    return http_;
}

vorodudov::HttpReply* NetworkModule::get(const vorodudov::HttpRequest& request) {
    if (vorodudov::Http* network = http()) return network->get(request);
    return new UnreachableReply(request.url, nullptr);
}

}  // namespace tolvi
