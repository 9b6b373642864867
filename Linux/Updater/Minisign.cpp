#include "Linux/Updater/Minisign.h"

#include <sodium.h>

#include <QList>
#include <algorithm>
#include <cstring>

#include "Core/LazyLibrary.h"

namespace tolvi::Minisign {

namespace {

constexpr qsizetype kPublicKeyBytes = 2 + 8 + 32;
constexpr qsizetype kSignatureBytes = 2 + 8 + 64;
constexpr qsizetype kGlobalSignatureBytes = 64;
const QByteArray kUntrustedPrefix = "untrusted comment: ";
const QByteArray kTrustedPrefix = "trusted comment: ";

// Strict base64: any character outside the alphabet, or bad padding, fails.
std::optional<QByteArray> decode(const QByteArray& text) {
    auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!result) return std::nullopt;
    // Qt accepts missing padding; minisign always writes it.
    if (text.size() % 4 != 0) return std::nullopt;
    return *result;
}

// libsodium's functions, from the library opened at the first check: a
// Tolvi that never updates never maps it.
struct Sodium {
    decltype(&::crypto_generichash) generichash = nullptr;
    decltype(&::crypto_sign_verify_detached) verifyDetached = nullptr;
};

const Sodium* loadSodium() {
    static const Sodium* const ready = []() -> const Sodium* {
        static vorodudov::LazyLibrary library(TOLVI_LIBSODIUM);
        static Sodium s;
        decltype(&::sodium_init) init = nullptr;
        library.resolve(init, "sodium_init");
        library.resolve(s.generichash, "crypto_generichash");
        library.resolve(s.verifyDetached, "crypto_sign_verify_detached");
        if (!init || !s.generichash || !s.verifyDetached || init() < 0) return nullptr;
        return &s;
    }();
    return ready;
}

}  // namespace

std::optional<PublicKey> parsePublicKey(const QString& text) {
    // Characters outside Latin-1 become '?', which base64 refuses.
    const auto bytes = decode(text.toLatin1());
    if (!bytes || bytes->size() != kPublicKeyBytes || !bytes->startsWith("Ed")) return std::nullopt;
    PublicKey key;
    std::memcpy(key.keyId.data(), bytes->constData() + 2, 8);
    std::memcpy(key.key.data(), bytes->constData() + 10, 32);
    return key;
}

Failure verify(const PublicKey& key, const QByteArray& data, const QByteArray& signatureFile,
               QByteArray* trustedComment) {
    const Sodium* sodium = loadSodium();
    if (!sodium) return Failure::malformed;
    QList<QByteArray> lines = signatureFile.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r')) line.chop(1);
    }
    // Four lines, then at most an empty one (the file's last newline).
    while (lines.size() > 4 && lines.last().isEmpty()) lines.removeLast();
    if (lines.size() != 4) return Failure::malformed;
    if (!lines[0].startsWith(kUntrustedPrefix) || !lines[2].startsWith(kTrustedPrefix))
        return Failure::malformed;
    const auto signature = decode(lines[1]);
    const auto global = decode(lines[3]);
    if (!signature || signature->size() != kSignatureBytes || !global ||
        global->size() != kGlobalSignatureBytes)
        return Failure::malformed;

    const QByteArray algorithm = signature->left(2);
    if (algorithm == "Ed") return Failure::legacyAlgorithm;
    if (algorithm != "ED") return Failure::unknownAlgorithm;
    if (std::memcmp(signature->constData() + 2, key.keyId.data(), 8) != 0) return Failure::wrongKey;

    const auto* sig = reinterpret_cast<const unsigned char*>(signature->constData() + 10);
    unsigned char digest[crypto_generichash_BYTES_MAX];
    sodium->generichash(digest, sizeof digest,
                       reinterpret_cast<const unsigned char*>(data.constData()),
                       static_cast<unsigned long long>(data.size()), nullptr, 0);
    if (sodium->verifyDetached(sig, digest, sizeof digest, key.key.data()) != 0)
        return Failure::badSignature;

    const QByteArray comment = lines[2].mid(kTrustedPrefix.size());
    QByteArray signedComment = QByteArray(reinterpret_cast<const char*>(sig), 64) + comment;
    if (sodium->verifyDetached(
            reinterpret_cast<const unsigned char*>(global->constData()),
            reinterpret_cast<const unsigned char*>(signedComment.constData()),
            static_cast<unsigned long long>(signedComment.size()), key.key.data()) != 0)
        return Failure::badTrustedComment;
    if (trustedComment) *trustedComment = comment;
    return Failure::none;
}

}  // namespace tolvi::Minisign
