#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace tolvi {

// SHA-256 fed piece by piece (libcrypto: several times faster than Qt's own).
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(const char* data, qsizetype size);
    void add(const QByteArray& data) { add(data.constData(), data.size()); }
    // The digest as 64 lowercase hex digits; the hash starts again afterwards.
    QString hexDigest();

    // The digest of a whole file, or an empty text when it cannot be read.
    static QString ofFile(const QString& path);

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

}  // namespace tolvi
