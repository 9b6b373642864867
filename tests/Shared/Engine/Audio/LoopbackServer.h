#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

namespace tolvi::test {

// A small HTTP/1.1 server on 127.0.0.1 for streams: whole files, byte ranges
// (players seek with them), 404 for anything unknown, and files whose
// connection breaks part of the way through.
class LoopbackServer : public QObject {
    Q_OBJECT
public:
    LoopbackServer();

    QUrl url(const QString& path) const;
    void serve(const QString& path, const QByteArray& body, const QByteArray& type = "audio/wav");
    // Announces the whole body but breaks the connection after `bytes` of it,
    // every time it is asked for.
    void serveBroken(const QString& path, const QByteArray& body, qint64 bytes);

    // The request lines received, e.g. "GET /a.wav".
    QStringList requests;

private:
    struct Resource {
        QByteArray body;
        QByteArray type;
        qint64 breakAt = -1;
    };
    void read(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const QByteArray& head);

    QTcpServer server_;
    QHash<QString, Resource> resources_;
};

}  // namespace tolvi::test
