#include "LoopbackServer.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include <algorithm>

namespace tolvi::test {

LoopbackServer::LoopbackServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QUrl LoopbackServer::url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
}

void LoopbackServer::serve(const QString& path, const QByteArray& body, const QByteArray& type) {
    resources_.insert(path, {body, type, -1});
}

void LoopbackServer::serveBroken(const QString& path, const QByteArray& body, qint64 bytes) {
    resources_.insert(path, {body, "audio/wav", bytes});
}

void LoopbackServer::read(QTcpSocket* socket) {
    QByteArray buffer = socket->property("request").toByteArray() + socket->readAll();
    if (!buffer.contains("\r\n\r\n")) {
        socket->setProperty("request", buffer);
        return;
    }
    socket->setProperty("request", QByteArray());
    respond(socket, buffer.left(buffer.indexOf("\r\n\r\n")));
}

void LoopbackServer::respond(QTcpSocket* socket, const QByteArray& head) {
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
    const QString method = QString::fromLatin1(request.value(0));
    const QString path = QString::fromLatin1(request.value(1));
    requests.append(method + ' ' + path);

    auto finish = [socket](const QByteArray& reply) {
        socket->write(reply);
        socket->disconnectFromHost();
    };
    const auto found = resources_.constFind(path);
    if (found == resources_.constEnd()) {
        finish("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    const Resource& resource = *found;
    const qint64 size = resource.body.size();
    qint64 first = 0;
    qint64 last = size - 1;
    bool partial = false;
    static const QRegularExpression range(QStringLiteral("^range:\\s*bytes=(\\d+)-(\\d*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (const QByteArray& line : lines) {
        const auto match = range.match(QString::fromLatin1(line.trimmed()));
        if (match.hasMatch()) {
            partial = true;
            first = match.captured(1).toLongLong();
            if (!match.captured(2).isEmpty()) {
                last = std::min(last, match.captured(2).toLongLong());
            }
        }
    }
    if (first > last || first >= size) {
        finish(
            "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    QByteArray reply = partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
    reply += "Content-Type: " + resource.type + "\r\n";
    reply += "Accept-Ranges: bytes\r\n";
    reply += "Content-Length: " + QByteArray::number(last - first + 1) + "\r\n";
    if (partial) {
        reply += "Content-Range: bytes " + QByteArray::number(first) + '-' +
                 QByteArray::number(last) + '/' + QByteArray::number(size) + "\r\n";
    }
    reply += "Connection: close\r\n\r\n";
    if (method == QLatin1String("HEAD")) {
        finish(reply);
        return;
    }
    if (resource.breakAt >= 0) {
        const qint64 end = std::min(last + 1, resource.breakAt);
        socket->write(reply + resource.body.mid(first, std::max<qint64>(end - first, 0)));
        socket->flush();
        socket->abort();
        return;
    }
    finish(reply + resource.body.mid(first, last - first + 1));
}

}  // namespace tolvi::test
