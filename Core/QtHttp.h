#pragma once

#include <QSslConfiguration>
#include <memory>
#include <optional>

#include "Core/Http.h"

class QNetworkAccessManager;

namespace vorodudov {

// Http over Qt Network. The application reaches it only through its network
// module (libtolvi_network.so), loaded at the first request, so that Qt
// Network with Kerberos and libproxy is not in memory before something uses
// the network; tests and benchmarks link it directly. Main thread only.
class QtHttp final : public Http {
public:
    // Over `manager`, which the caller keeps; without one, over a manager of
    // its own made at the first request.
    explicit QtHttp(QNetworkAccessManager* manager = nullptr);
    ~QtHttp() override;
    QtHttp(const QtHttp&) = delete;
    QtHttp& operator=(const QtHttp&) = delete;

    // The certificate authorities https is checked against; by default the system's.
    void setTls(const QSslConfiguration& configuration) { tls_ = configuration; }

    HttpReply* get(const HttpRequest& request) override;

private:
    QNetworkAccessManager* manager();

    QNetworkAccessManager* manager_;
    std::unique_ptr<QNetworkAccessManager> own_;
    std::optional<QSslConfiguration> tls_;
};

}  // namespace vorodudov
