#include "LoopbackHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <algorithm>

namespace tolvi::test {

struct LoopbackHttpServer::Connection {
    QByteArray request;
    bool answered = false;
    QString path;
    Response response;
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
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(QObject* parent) : QObject(parent) {
    connect(&server_, &QTcpServer::newConnection, this, &LoopbackHttpServer::onNewConnection);
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // The sockets die with the server, after this object's members: they must
    // not call back into it.
    for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>()) {
        socket->disconnect(this);
        socket->abort();
    }
    qDeleteAll(connections_);
}

bool LoopbackHttpServer::listen() {
    return server_.listen(QHostAddress::LocalHost, 0);
}

QUrl LoopbackHttpServer::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort()));
}

void LoopbackHttpServer::setResponse(const QString& path, const Response& response) {
    responses_.insert(path, response);
}

void LoopbackHttpServer::closeAll() {
    const auto sockets = connections_.keys();
    for (QTcpSocket* socket : sockets) {
        if (Connection* c = connections_.value(socket)) c->closing = true;
        socket->abort();
    }
}

void LoopbackHttpServer::onNewConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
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
    c->response = r;
    c->toSend = r.sendBytes < 0 ? r.body.size() : std::min<qint64>(r.sendBytes, r.body.size());
    const qint64 declared = r.declaredLength.value_or(r.body.size());
    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reason(r.status) + "\r\n";
    head += "Content-Type: " + r.contentType + "\r\n";
    if (declared >= 0) head += "Content-Length: " + QByteArray::number(declared) + "\r\n";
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
        socket->write(c->response.body.constData() + c->offset, n);
        c->offset += n;
        sent_[c->path] += n;
        return;
    }
    if (socket->bytesToWrite() > 0) return;
    c->finished = true;
    if (c->response.stallAfterSending && c->toSend < c->response.body.size()) {
        emit stalled(c->path);
        return;
    }
    c->closing = true;
    socket->disconnectFromHost();
}

}  // namespace tolvi::test
