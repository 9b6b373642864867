#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>
#include <memory>
#include <optional>
#include <utility>

class QTcpSocket;

namespace tolvi::test {

// A small HTTP/1.1 server on 127.0.0.1 for tests of downloads and streams. Each
// path answers with a fixed response; a response can be cut short, can stall
// half way (until the client gives up) or can send more than it announced.
// A 200 response also answers byte ranges (players seek with them) and HEAD.
// Given a TLS configuration before it listens, it speaks https instead.
class LoopbackHttpServer : public QObject {
    Q_OBJECT

public:
    struct Response {
        int status = 200;
        QByteArray body;
        // The Content-Length sent; the body's size when not set. Negative: none.
        std::optional<qint64> declaredLength;
        // Send the body only up to this byte, then stall or close. Negative: all.
        qint64 sendBytes = -1;
        bool stallAfterSending = false;
        // Resets the connection after the bytes sent instead of closing it.
        bool abortAfterSending = false;
        QByteArray contentType = "application/octet-stream";
        // More header lines, such as a redirect's "Location".
        QList<std::pair<QByteArray, QByteArray>> headers;

        static Response answer(int status, QByteArray body) {
            Response r;
            r.status = status;
            r.body = std::move(body);
            return r;
        }
        // A redirect to `location`.
        static Response redirect(int status, const QUrl& location) {
            Response r = answer(status, {});
            r.headers.append({"Location", location.toEncoded()});
            return r;
        }
    };

    explicit LoopbackHttpServer(QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    // Serves https with this certificate and key from the next listen() on.
    void useTls(const QSslConfiguration& configuration);
    // Listens on 127.0.0.1 with a free port.
    bool listen();
    // "http://127.0.0.1:<port>/" ("https" with TLS)
    QUrl baseUrl() const;

    // "http://127.0.0.1:<port><path>" ("https" with TLS)
    QUrl url(const QString& path) const;

    void setResponse(const QString& path, const Response& response);
    // A whole file of `type`.
    void serve(const QString& path, const QByteArray& body, const QByteArray& type = "audio/wav");
    // Announces the whole body but closes the connection after `bytes` of it,
    // every time it is asked for.
    void serveBroken(const QString& path, const QByteArray& body, qint64 bytes);
    // Every request path received, in order. A client that refuses the
    // server's certificate never gets as far as a request.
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

    QString scheme() const;

    std::unique_ptr<QTcpServer> server_;
    bool tls_ = false;
    QHash<QString, Response> responses_;
    QHash<QTcpSocket*, Connection*> connections_;
    QStringList requests_;
    QHash<QString, qint64> sent_;
};

}  // namespace tolvi::test
