#pragma once

#include <QByteArrayView>
#include <QString>

class QIODevice;
struct evp_md_ctx_st;

namespace vorodudov {

// SHA-256 fed piece by piece, through libcrypto, which uses the processor's
// own SHA instructions where it has them: several times faster than
// QCryptographicHash here, and at least as fast as the system's sha256sum.
// Music downloads and updates are both checked with it. libcrypto is opened
// at the first hash, so a Tolvi that never downloads never maps it.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(QByteArrayView data);
    // The digest of everything added, as 64 lowercase hexadecimal digits; the
    // hash starts again afterwards. Empty in the unlikely case that libcrypto
    // failed, so a failed hash matches no digest.
    QString hexDigest();

    // The digest of `data` in one call.
    static QString hex(QByteArrayView data);
    // The digest of a whole file, or an empty text when it cannot be read.
    static QString ofFile(const QString& path);
    // The digest of what is left to read of `device`, or an empty text when
    // reading fails.
    static QString ofRest(QIODevice& device);

private:
    evp_md_ctx_st* context_;
    bool ok_;
};

}  // namespace vorodudov
