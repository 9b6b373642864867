#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

namespace vorodudov {

// One GET request as Tolvi makes them: always from the network, never kept
// in a cache, redirects followed only to an address at least as safe, and
// https checked against the trusted certificates.
struct HttpRequest {
    QUrl url;
    // Milliseconds without a byte arriving before the transfer fails; 0: never.
    int transferTimeoutMs = 0;
    // The most redirects followed; -1: the toolkit's own limit.
    int maxRedirects = -1;
    // Extra request headers, in order (User-Agent, Accept-Encoding, ...).
    QList<QPair<QByteArray, QByteArray>> headers;
};

// A request under way, in the manner of QNetworkReply: its signals come on
// the thread that asked, `finished` once, also after an error or abort().
// The asker deletes it (deleteLater() from its own slots), which also stops
// a transfer still under way.
class HttpReply : public QObject {
    Q_OBJECT
public:
    // The transport's error codes that callers tell apart: the values of
    // QNetworkReply::NetworkError, which error() returns.
    static constexpr int noError = 0;
    static constexpr int operationCanceled = 5;

    using QObject::QObject;
    ~HttpReply() override = default;

    virtual QUrl url() const = 0;
    // The HTTP status of the latest answer (a redirect's too); 0 before one.
    virtual int status() const = 0;
    // The length the answer announces, or -1.
    virtual qint64 contentLength() const = 0;
    virtual qint64 bytesAvailable() const = 0;
    virtual QByteArray read(qint64 maxSize) = 0;
    virtual QByteArray readAll() = 0;
    // Caps what is held in memory unread (0: no cap): the transfer waits for
    // the reader.
    virtual void setReadBufferSize(qint64 size) = 0;
    // After `finished`: noError, or why the transfer failed, and its text.
    virtual int error() const = 0;
    virtual QString errorString() const = 0;
    virtual bool isRunning() const = 0;
    // Stops the transfer; `finished` follows with operationCanceled.
    virtual void abort() = 0;

signals:
    void metaDataChanged();
    void readyRead();
    void finished();
};

// The network, for the few things that use it: music downloads, cover
// thumbnails and updates. Main thread only.
class Http {
public:
    virtual ~Http() = default;
    // Starts the request; never null.
    virtual HttpReply* get(const HttpRequest& request) = 0;
};

}  // namespace vorodudov
