#include "Core/MusicAsset.h"

#include <QFile>

#include "Core/Sha256.h"

namespace vorodudov {

QString MusicAsset::extension(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0 || dot < slash) return {};
    return path.mid(dot + 1);
}

QString MusicAsset::objectName(const QString& path) const {
    return sha256 + QLatin1Char('.') + extension(path);
}

bool MusicAsset::isValid(const QString& path) const {
    if (bytes <= 0 || sha256.size() != 64) return false;
    for (const QChar c : sha256) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
    }
    const QString ext = extension(path);
    return ext == QLatin1String("m4a") || ext == QLatin1String("jpg");
}

json::Json MusicAsset::toJson() const {
    json::Json object = json::Json::object();
    object["bytes"] = bytes;
    object["sha256"] = json::fromText(sha256);
    return object;
}

MusicAsset MusicAsset::fromJson(const json::Json& value) {
    return MusicAsset(json::toInt64(json::require(value, "bytes")),
                      json::toText(json::require(value, "sha256")));
}

std::optional<QMap<QString, MusicAsset>> MusicAsset::decodeManifest(const QByteArray& data) {
    try {
        const json::Json object = json::parse(data);
        json::requireObject(object);
        QMap<QString, MusicAsset> manifest;
        for (auto it = object.begin(); it != object.end(); ++it) {
            manifest.insert(QString::fromStdString(it.key()), fromJson(it.value()));
        }
        return manifest;
    } catch (const json::DecodeError&) {
        return std::nullopt;
    }
}

QByteArray MusicAsset::encodeManifest(const QMap<QString, MusicAsset>& manifest) {
    json::Json object = json::Json::object();
    for (auto it = manifest.cbegin(); it != manifest.cend(); ++it) {
        object[it.key().toStdString()] = it.value().toJson();
    }
    return json::dump(object);
}

QString MusicAsset::digest(QByteArrayView data) {
    return Sha256::hex(data);
}

std::optional<MusicAsset::FileDigest> MusicAsset::digestOfFile(const QString& path,
                                                               QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = file.errorString();
        return std::nullopt;
    }
    const qint64 size = file.size();
    Sha256 hash;
    // Mapped, a large file is hashed without being copied into memory.
    if (uchar* mapped = size > 0 ? file.map(0, size) : nullptr) {
        hash.add(QByteArrayView(reinterpret_cast<const char*>(mapped), size));
        file.unmap(mapped);
        return FileDigest{size, hash.hexDigest()};
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    std::int64_t total = 0;
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0) {
            if (error) *error = file.errorString();
            return std::nullopt;
        }
        if (n == 0) break;
        hash.add(QByteArrayView(buffer.constData(), n));
        total += n;
    }
    return FileDigest{total, hash.hexDigest()};
}

}  // namespace vorodudov
