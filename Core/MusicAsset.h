#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <cstdint>
#include <optional>

#include "Core/Json.h"

namespace vorodudov {

// One entry of the music manifest: the size and SHA-256 digest of a file.
struct MusicAsset {
    std::int64_t bytes = 0;
    // 64 lowercase hexadecimal digits in a valid entry.
    QString sha256;

    MusicAsset() = default;
    MusicAsset(std::int64_t bytes, QString sha256) : bytes(bytes), sha256(std::move(sha256)) {}

    bool operator==(const MusicAsset&) const = default;

    // The name under which the file of `path` is stored and offered:
    // the digest, ".", and the extension of the path's last component.
    QString objectName(const QString& path) const;

    // True when the entry may be used: a positive size, a digest of exactly
    // 64 lowercase hex digits, and a path ending in "m4a" or "jpg".
    bool isValid(const QString& path) const;

    json::Json toJson() const;
    // Both keys required; "bytes" an integer. Throws json::DecodeError.
    static MusicAsset fromJson(const json::Json& value);

    // The manifest file: one object of path to entry. Nothing when it cannot be decoded.
    static std::optional<QMap<QString, MusicAsset>> decodeManifest(const QByteArray& data);
    static QByteArray encodeManifest(const QMap<QString, MusicAsset>& manifest);

    // The extension of a path's last component (text after its last "."), empty when none.
    static QString extension(const QString& path);
    // SHA-256 of `data` as 64 lowercase hex digits.
    static QString digest(QByteArrayView data);

    // Size and SHA-256 of a file, read whole (memory-mapped where possible).
    struct FileDigest {
        std::int64_t bytes = 0;
        QString sha256;
    };
    // Nothing when the file cannot be read; `error` then holds the reason.
    static std::optional<FileDigest> digestOfFile(const QString& path, QString* error = nullptr);
};

}  // namespace vorodudov
