#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "Core/Sha256.h"

using namespace vorodudov;

namespace {

// The standard's own examples, and one longer than a block.
struct Known {
    QByteArray data;
    QString digest;
};
const Known kKnown[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
};

}  // namespace

// In one call, piece by piece, and again after a digest: the same result.
TEST(Sha256, GivesTheStandardDigestsHoweverTheDataIsFed) {
    Sha256 reused;
    for (const Known& k : kKnown) {
        SCOPED_TRACE(k.data.toStdString());
        EXPECT_EQ(Sha256::hex(k.data), k.digest);
        // Pieces of one byte and of uneven sizes, on a hash used before: it
        // starts again after each digest.
        for (qsizetype at = 0; at < k.data.size(); at += 1 + at % 7) {
            reused.add(k.data.mid(at, 1 + at % 7));
        }
        EXPECT_EQ(reused.hexDigest(), k.digest);
    }
}

TEST(Sha256, HashesAFileOrSaysItCannot) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/sample";
    QByteArray data(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i) data[i] = char(i * 31 + i / 4096);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    EXPECT_EQ(Sha256::ofFile(path), Sha256::hex(data));
    EXPECT_EQ(Sha256::ofFile(dir.path() + "/missing"), QString());
}
