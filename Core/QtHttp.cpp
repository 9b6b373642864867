#include "Core/QtHttp.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace vorodudov {

static_assert(HttpReply::noError == int(QNetworkReply::NoError));
static_assert(HttpReply::operationCanceled == int(QNetworkReply::OperationCanceledError));

namespace {

// A QNetworkReply behind the reply interface; it owns the Qt reply.
class QtHttpReply final : public HttpReply {
public:
    QtHttpReply(QNetworkReply* reply, QObject* parent) : HttpReply(parent), reply_(reply) {
        reply_->setParent(this);
        connect(reply_, &QNetworkReply::metaDataChanged, this, &HttpReply::metaDataChanged);
        connect(reply_, &QNetworkReply::readyRead, this, &HttpReply::readyRead);
        connect(reply_, &QNetworkReply::finished, this, &HttpReply::finished);
    }

    ~QtHttpReply() override {
        // The Qt reply may be in the middle of sending a signal (a reply
        // dropped from a slot): it goes later, and says nothing more.
        reply_->disconnect(this);
        reply_->setParent(nullptr);
        if (reply_->isRunning()) reply_->abort();
        reply_->deleteLater();
    }

    QUrl url() const override { return reply_->url(); }
    int status() const override {
        return reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }
    qint64 contentLength() const override {
        bool known = false;
        const qint64 length = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        return known ? length : -1;
    }
    qint64 bytesAvailable() const override { return reply_->bytesAvailable(); }
    QByteArray read(qint64 maxSize) override { return reply_->read(maxSize); }
    QByteArray readAll() override { return reply_->readAll(); }
    void setReadBufferSize(qint64 size) override { reply_->setReadBufferSize(size); }
    int error() const override { return int(reply_->error()); }
    QString errorString() const override { return reply_->errorString(); }
    bool isRunning() const override { return reply_->isRunning(); }
    void abort() override { reply_->abort(); }

private:
    QNetworkReply* reply_;
};

}  // namespace

QtHttp::QtHttp(QNetworkAccessManager* manager) : manager_(manager) {}

QtHttp::~QtHttp() = default;

QNetworkAccessManager* QtHttp::manager() {
    if (!manager_) {
        own_ = std::make_unique<QNetworkAccessManager>();
        manager_ = own_.get();
    }
    return manager_;
}

HttpReply* QtHttp::get(const HttpRequest& request) {
    QNetworkRequest q(request.url);
    q.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    q.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    q.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                   QNetworkRequest::NoLessSafeRedirectPolicy);
    if (request.maxRedirects >= 0) q.setMaximumRedirectsAllowed(request.maxRedirects);
    if (request.transferTimeoutMs > 0) q.setTransferTimeout(request.transferTimeoutMs);
    for (const auto& [name, value] : request.headers) q.setRawHeader(name, value);
    // Only a caller's own authorities need a configuration here: building
    // the default one loads the TLS library even for plain http.
    if (tls_) {
        QSslConfiguration tls = *tls_;
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        q.setSslConfiguration(tls);
    }
    QNetworkAccessManager* network = manager();
    return new QtHttpReply(network->get(q), network);
}

}  // namespace vorodudov
