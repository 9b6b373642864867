#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace tolvi {

// minisign's Ed25519 signatures, checked with libsodium.
//
// A public key is the base64 of "Ed", an 8-byte key id and the 32-byte key. A
// signature file holds four lines: an untrusted comment, the base64 of "ED",
// the key id and the 64-byte signature of the file's BLAKE2b-512 digest, the
// trusted comment, and the base64 of the signature of the first signature
// followed by the trusted comment's text. Only this prehashed form is taken:
// the legacy "Ed" signature over the whole file is refused.
namespace Minisign {

struct PublicKey {
    std::array<std::uint8_t, 8> keyId{};
    std::array<std::uint8_t, 32> key{};
};

// The key of a public key line, or nothing when it does not decode as one.
std::optional<PublicKey> parsePublicKey(const QString& text);

enum class Failure {
    none,
    malformed,         // missing lines, bad base64, wrong sizes
    legacyAlgorithm,   // "Ed": the whole file signed, not its digest
    unknownAlgorithm,  // anything but "ED"
    wrongKey,          // signed by another key id
    badSignature,      // the file's signature does not verify
    badTrustedComment  // the global signature does not verify
};

// Checks `signatureFile` for `data` against `key`. The trusted comment is
// returned through `trustedComment` when the whole signature verifies.
Failure verify(const PublicKey& key, const QByteArray& data, const QByteArray& signatureFile,
               QByteArray* trustedComment = nullptr);

}  // namespace Minisign

}  // namespace tolvi
