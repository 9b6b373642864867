#include "tests/support/LoopbackHttpServer.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QSslServer>
#include <QTcpSocket>
#include <algorithm>

namespace tolvi::test {

struct LoopbackHttpServer::Connection {
    QByteArray request;
    bool answered = false;
    QString path;
    Response response;
    qint64 first = 0;       // the first body byte sent (a range's start)
    qint64 toSend = 0;      // body bytes this response sends
    qint64 offset = 0;      // body bytes handed to the socket
    bool finished = false;  // closed by the server, or stalled as asked
    bool closing = false;
};

namespace {

constexpr qint64 kChunk = 64 * 1024;

QByteArray reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 206:
            return "Partial Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 416:
            return "Range Not Satisfiable";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(QObject* parent)
    : QObject(parent), server_(std::make_unique<QTcpServer>()) {
    connect(server_.get(), &QTcpServer::newConnection, this, &LoopbackHttpServer::onNewConnection);
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // The sockets die with the server, after this object's members: they must
    // not call back into it.
    for (QTcpSocket* socket : server_->findChildren<QTcpSocket*>()) {
        socket->disconnect(this);
        socket->abort();
    }
    qDeleteAll(connections_);
}

void LoopbackHttpServer::useTls(const QSslConfiguration& configuration) {
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(configuration);
    // A TLS connection is handed over once its handshake is done.
    connect(server.get(), &QTcpServer::pendingConnectionAvailable, this,
            &LoopbackHttpServer::onNewConnection);
    server_ = std::move(server);
    tls_ = true;
}

bool LoopbackHttpServer::listen() {
    return server_->listen(QHostAddress::LocalHost, 0);
}

QString LoopbackHttpServer::scheme() const {
    return tls_ ? QStringLiteral("https") : QStringLiteral("http");
}

QUrl LoopbackHttpServer::baseUrl() const {
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/").arg(scheme()).arg(server_->serverPort()));
}

QUrl LoopbackHttpServer::url(const QString& path) const {
    return QUrl(
        QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme()).arg(server_->serverPort()).arg(path));
}

void LoopbackHttpServer::setResponse(const QString& path, const Response& response) {
    responses_.insert(path, response);
}

void LoopbackHttpServer::serve(const QString& path, const QByteArray& body,
                               const QByteArray& type) {
    Response r = Response::answer(200, body);
    r.contentType = type;
    setResponse(path, r);
}

void LoopbackHttpServer::serveBroken(const QString& path, const QByteArray& body, qint64 bytes) {
    Response r = Response::answer(200, body);
    r.contentType = "audio/wav";
    r.sendBytes = bytes;
    r.abortAfterSending = true;
    setResponse(path, r);
}

void LoopbackHttpServer::closeAll() {
    const auto sockets = connections_.keys();
    for (QTcpSocket* socket : sockets) {
        if (Connection* c = connections_.value(socket)) c->closing = true;
        socket->abort();
    }
}

void LoopbackHttpServer::onNewConnection() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        connections_.insert(socket, new Connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { sendMore(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            Connection* c = connections_.take(socket);
            if (c && c->answered && !c->closing) emit clientLeftEarly(c->path);
            delete c;
            socket->deleteLater();
        });
    }
}

void LoopbackHttpServer::onReadyRead(QTcpSocket* socket) {
    Connection* c = connections_.value(socket);
    if (!c || c->answered) {
        socket->readAll();
        return;
    }
    c->request += socket->readAll();
    if (!c->request.contains("\r\n\r\n")) return;
    c->answered = true;
    const QList<QByteArray> line = c->request.left(c->request.indexOf("\r\n")).split(' ');
    c->path = line.size() >= 2 ? QUrl(QString::fromLatin1(line[1])).path() : QString();
    requests_.append(c->path);
    emit requestReceived(c->path);

    Response r;
    if (responses_.contains(c->path)) {
        r = responses_.value(c->path);
    } else {
        r.status = 404;
        r.body = "not found";
    }
    const qint64 size = r.body.size();
    qint64 first = 0;
    qint64 last = size - 1;
    bool partial = false;
    if (r.status == 200) {
        static const QRegularExpression range(QStringLiteral("\\r\\nrange:\\s*bytes=(\\d+)-(\\d*)"),
                                              QRegularExpression::CaseInsensitiveOption);
        const auto match = range.match(QString::fromLatin1(c->request));
        if (match.hasMatch()) {
            partial = true;
            first = match.captured(1).toLongLong();
            if (!match.captured(2).isEmpty()) last = std::min(last, match.captured(2).toLongLong());
            if (first > last || first >= size) {
                r = Response::answer(416, {});
                first = 0;
                last = -1;
                partial = false;
            } else {
                r.status = 206;
            }
        }
    }
    if (c->request.startsWith("HEAD ")) r.sendBytes = 0;
    c->response = r;
    c->first = first;
    // A response cut short stops at the same byte of the body whatever range was asked.
    const qint64 end = r.sendBytes < 0 ? last + 1 : std::min(last + 1, r.sendBytes);
    c->toSend = std::max<qint64>(end - first, 0);
    const qint64 declared = partial ? last - first + 1 : r.declaredLength.value_or(r.body.size());
    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reason(r.status) + "\r\n";
    head += "Content-Type: " + r.contentType + "\r\n";
    if (r.status == 200 || r.status == 206) head += "Accept-Ranges: bytes\r\n";
    if (declared >= 0) head += "Content-Length: " + QByteArray::number(declared) + "\r\n";
    if (partial) {
        head += "Content-Range: bytes " + QByteArray::number(first) + '-' +
                QByteArray::number(last) + '/' + QByteArray::number(size) + "\r\n";
    }
    for (const auto& [name, value] : r.headers) head += name + ": " + value + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    sendMore(socket);
}

void LoopbackHttpServer::sendMore(QTcpSocket* socket) {
    Connection* c = connections_.value(socket);
    if (!c || !c->answered || c->finished) return;
    // A little at a time, so a client that stops reading is seen at once.
    if (socket->bytesToWrite() > kChunk) return;
    if (c->offset < c->toSend) {
        const qint64 n = std::min(kChunk, c->toSend - c->offset);
        socket->write(c->response.body.constData() + c->first + c->offset, n);
        c->offset += n;
        sent_[c->path] += n;
        return;
    }
    if (socket->bytesToWrite() > 0) return;
    c->finished = true;
    if (c->response.stallAfterSending && c->first + c->toSend < c->response.body.size()) {
        emit stalled(c->path);
        return;
    }
    c->closing = true;
    if (c->response.abortAfterSending) {
        // A TLS socket must not be reset from inside its own signal: its
        // backend is freed while the caller still uses it.
        if (tls_) {
            QMetaObject::invokeMethod(socket, &QTcpSocket::abort, Qt::QueuedConnection);
        } else {
            socket->abort();
        }
    } else {
        socket->disconnectFromHost();
    }
}

}  // namespace tolvi::test
