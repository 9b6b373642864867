#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>
#include <optional>

class QTcpSocket;

namespace tolvi::test {

// A small HTTP/1.1 server on 127.0.0.1 for tests of downloads and streams. Each
// path answers with a fixed response; a response can be cut short, can stall
// half way (until the client gives up) or can send more than it announced.
class LoopbackHttpServer : public QObject {
    Q_OBJECT

public:
    struct Response {
        int status = 200;
        QByteArray body;
        // The Content-Length sent; the body's size when not set. Negative: none.
        std::optional<qint64> declaredLength;
        // Send only this many bytes of the body, then stall or close. Negative: all.
        qint64 sendBytes = -1;
        bool stallAfterSending = false;
        QByteArray contentType = "application/octet-stream";

        static Response answer(int status, QByteArray body) {
            Response r;
            r.status = status;
            r.body = std::move(body);
            return r;
        }
    };

    explicit LoopbackHttpServer(QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    // Listens on 127.0.0.1 with a free port.
    bool listen();
    // "http://127.0.0.1:<port>/"
    QUrl baseUrl() const;

    void setResponse(const QString& path, const Response& response);
    // Every request path received, in order.
    QStringList requests() const { return requests_; }
    // Body bytes written to clients for `path`, summed over its requests.
    qint64 bodyBytesSent(const QString& path) const { return sent_.value(path); }
    // Closes every open connection (for stalled responses).
    void closeAll();

signals:
    void requestReceived(const QString& path);
    // A response stopped half way as asked and now waits.
    void stalled(const QString& path);
    // The client closed the connection while the server still had it open.
    void clientLeftEarly(const QString& path);

private:
    struct Connection;
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void sendMore(QTcpSocket* socket);

    QTcpServer server_;
    QHash<QString, Response> responses_;
    QHash<QTcpSocket*, Connection*> connections_;
    QStringList requests_;
    QHash<QString, qint64> sent_;
};

}  // namespace tolvi::test
