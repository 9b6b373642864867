#pragma once

#include <sodium.h>

#include <QByteArray>
#include <QString>
#include <array>

namespace tolvi::test {

// An Ed25519 key made with libsodium that writes signature files the way
// minisign does, so tests can sign feeds and also break them on purpose.
class TestSigner {
public:
    TestSigner() {
        if (sodium_init() < 0) std::abort();
        crypto_sign_keypair(publicKey_.data(), secretKey_.data());
        randombytes_buf(keyId_.data(), keyId_.size());
    }

    // The public key line: base64 of "Ed", the key id and the key.
    QString publicKeyText() const {
        return QString::fromLatin1(
            (QByteArray("Ed") + bytes(keyId_) + bytes(publicKey_)).toBase64());
    }

    // A whole signature file in the prehashed form ("ED"), or with another
    // algorithm name ("Ed": the whole data signed, as minisign's legacy form).
    QByteArray sign(const QByteArray& data, const QByteArray& trustedComment = "timestamp:1",
                    const QByteArray& algorithm = "ED") const {
        QByteArray message = data;
        if (algorithm == "ED") {
            unsigned char digest[crypto_generichash_BYTES_MAX];
            crypto_generichash(digest, sizeof digest,
                               reinterpret_cast<const unsigned char*>(data.constData()),
                               size_t(data.size()), nullptr, 0);
            message = QByteArray(reinterpret_cast<const char*>(digest), sizeof digest);
        }
        const QByteArray signature = detached(message);
        const QByteArray global = detached(signature + trustedComment);
        return "untrusted comment: signature from a test key\n" +
               (algorithm + bytes(keyId_) + signature).toBase64() +
               "\ntrusted comment: " + trustedComment + "\n" + global.toBase64() + "\n";
    }

private:
    template <size_t N>
    static QByteArray bytes(const std::array<unsigned char, N>& a) {
        return QByteArray(reinterpret_cast<const char*>(a.data()), int(N));
    }
    QByteArray detached(const QByteArray& message) const {
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr,
                             reinterpret_cast<const unsigned char*>(message.constData()),
                             size_t(message.size()), secretKey_.data());
        return QByteArray(reinterpret_cast<const char*>(signature), crypto_sign_BYTES);
    }

    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey_{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey_{};
    std::array<unsigned char, 8> keyId_{};
};

}  // namespace tolvi::test
