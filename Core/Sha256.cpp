#include "Core/Sha256.h"

#include <openssl/evp.h>

#include <QByteArray>
#include <QFile>

#include "Core/LazyLibrary.h"

namespace vorodudov {

namespace {

// libcrypto's digest functions, from the library opened at the first hash.
struct Crypto {
    decltype(&::EVP_MD_CTX_new) newContext = nullptr;
    decltype(&::EVP_MD_CTX_free) freeContext = nullptr;
    decltype(&::EVP_sha256) sha256 = nullptr;
    decltype(&::EVP_DigestInit_ex) init = nullptr;
    decltype(&::EVP_DigestUpdate) update = nullptr;
    decltype(&::EVP_DigestFinal_ex) final = nullptr;

    bool ok() const { return newContext && freeContext && sha256 && init && update && final; }
};

const Crypto& crypto() {
    static const Crypto functions = [] {
        static LazyLibrary library(TOLVI_LIBCRYPTO);
        Crypto c;
        library.resolve(c.newContext, "EVP_MD_CTX_new");
        library.resolve(c.freeContext, "EVP_MD_CTX_free");
        library.resolve(c.sha256, "EVP_sha256");
        library.resolve(c.init, "EVP_DigestInit_ex");
        library.resolve(c.update, "EVP_DigestUpdate");
        library.resolve(c.final, "EVP_DigestFinal_ex");
        return c;
    }();
    return functions;
}

bool begin(evp_md_ctx_st* context) {
    const Crypto& c = crypto();
    return context != nullptr && c.init(context, c.sha256(), nullptr) == 1;
}

}  // namespace

Sha256::Sha256() : context_(crypto().ok() ? crypto().newContext() : nullptr) {
    ok_ = begin(context_);
}

Sha256::~Sha256() {
    if (context_ != nullptr) crypto().freeContext(context_);
}

void Sha256::add(QByteArrayView data) {
    if (ok_ && !data.isEmpty()) {
        ok_ = crypto().update(context_, data.data(), size_t(data.size())) == 1;
    }
}

QString Sha256::hexDigest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const bool done = ok_ && crypto().final(context_, digest, &length) == 1 && length == 32;
    ok_ = begin(context_);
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
