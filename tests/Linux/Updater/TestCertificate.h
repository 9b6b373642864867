#pragma once

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTemporaryDir>

namespace tolvi::test {

// A self-signed certificate for 127.0.0.1 made now with `openssl req -x509`:
// the server presents it, and a client trusts it only when it is handed over
// as that client's one certificate authority.
class TestCertificate {
public:
    TestCertificate() {
        QTemporaryDir dir;
        const QString key = dir.filePath(QStringLiteral("key.pem"));
        const QString cert = dir.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                       "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj",
                       "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        openssl.waitForFinished(30000);
        QFile keyFile(key);
        QFile certFile(cert);
        if (keyFile.open(QIODevice::ReadOnly)) key_ = QSslKey(&keyFile, QSsl::Ec);
        if (certFile.open(QIODevice::ReadOnly)) certificate_ = QSslCertificate(&certFile);
    }

    bool valid() const { return !key_.isNull() && !certificate_.isNull(); }

    QSslConfiguration server() const {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate_);
        configuration.setPrivateKey(key_);
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        return configuration;
    }

    // A client configuration that trusts this certificate and nothing else.
    QSslConfiguration trustedBy() const {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setCaCertificates({certificate_});
        return configuration;
    }

private:
    QSslKey key_;
    QSslCertificate certificate_;
};

}  // namespace tolvi::test
