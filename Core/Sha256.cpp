#include "Core/Sha256.h"

#include <openssl/evp.h>

#include <QByteArray>
#include <QFile>

namespace vorodudov {

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
    ok_ = context_ != nullptr && EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) == 1;
}

Sha256::~Sha256() {
    EVP_MD_CTX_free(context_);
}

void Sha256::add(QByteArrayView data) {
    if (ok_ && !data.isEmpty()) {
        ok_ = EVP_DigestUpdate(context_, data.data(), size_t(data.size())) == 1;
    }
}

QString Sha256::hexDigest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const bool done = ok_ && EVP_DigestFinal_ex(context_, digest, &length) == 1 && length == 32;
    ok_ = context_ != nullptr && EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) == 1;
    if (!done) return {};
    return QString::fromLatin1(
        QByteArray::fromRawData(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

QString Sha256::hex(QByteArrayView data) {
    Sha256 hash;
    hash.add(data);
    return hash.hexDigest();
}

QString Sha256::ofFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return ofRest(file);
}

QString Sha256::ofRest(QIODevice& device) {
    Sha256 hash;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = device.read(buffer.data(), buffer.size());
        if (n < 0) return {};
        if (n == 0) break;
        hash.add(QByteArrayView(buffer.constData(), n));
    }
    return hash.hexDigest();
}

}  // namespace vorodudov
