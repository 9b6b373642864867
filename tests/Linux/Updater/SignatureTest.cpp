// The signed feed: minisign signatures checked with libsodium, the version
// form, and the strict reading of the feed once its signature holds.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "Linux/Updater/Minisign.h"
#include "Linux/Updater/UpdateFeed.h"
#include "Linux/Updater/UpdateVersion.h"
#include "tests/Linux/Updater/TestSigner.h"

namespace tolvi {
namespace {

using Failure = Minisign::Failure;
using test::TestSigner;

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Changes one byte of the base64 payload on `line` (0-based) at `index`.
QByteArray flipDecoded(const QByteArray& signatureFile, int line, int index) {
    QList<QByteArray> lines = signatureFile.split('\n');
    QByteArray decoded = QByteArray::fromBase64(lines[line]);
    decoded[index] = char(decoded[index] ^ 0x01);
    lines[line] = decoded.toBase64();
    return lines.join('\n');
}

QByteArray replaceLine(const QByteArray& signatureFile, int line, const QByteArray& text) {
    QList<QByteArray> lines = signatureFile.split('\n');
    lines[line] = text;
    return lines.join('\n');
}

// A key pair and a signature made by Debian's minisign, with an unencrypted key.
struct MinisignTool {
    QTemporaryDir dir;
    QString publicKey;

    bool run(const QStringList& arguments) {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral("minisign"), arguments);
        process.closeWriteChannel();
        return process.waitForFinished(20000) && process.exitCode() == 0;
    }
    bool makeKey() {
        if (!run({"-G", "-W", "-p", "key.pub", "-s", "key.sec"})) return false;
        publicKey = QString::fromLatin1(readAll(dir.filePath("key.pub")).split('\n').value(1));
        return !publicKey.isEmpty();
    }
    // Signs `data`; the signature file's bytes, empty on failure.
    QByteArray sign(const QByteArray& data, const QStringList& extra = {}) {
        QFile file(dir.filePath("feed.json"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) < 0)
            return {};
        file.close();
        QFile::remove(dir.filePath("feed.json.minisig"));
        if (!run(QStringList{"-S", "-s", "key.sec", "-m", "feed.json", "-t", "release 1.2.3"} +
                 extra))
            return {};
        return readAll(dir.filePath("feed.json.minisig"));
    }
};

TEST(SignatureTest, minisignSignatureVerifiesAndEveryChangedPartFails) {
    MinisignTool tool;
    ASSERT_TRUE(tool.makeKey());
    const QByteArray feed = R"({"version": "1.2.3"})";
    const QByteArray signature = tool.sign(feed);
    ASSERT_FALSE(signature.isEmpty());
    const auto key = Minisign::parsePublicKey(tool.publicKey);
    ASSERT_TRUE(key);

    QByteArray comment;
    EXPECT_EQ(Minisign::verify(*key, feed, signature, &comment), Failure::none);
    EXPECT_EQ(comment, "release 1.2.3");

    QByteArray changedFeed = feed;
    changedFeed[5] = 'X';
    const struct {
        const char* what;
        QByteArray data;
        QByteArray signature;
        Failure expected;
    } cases[] = {
        {"one byte of the file", changedFeed, signature, Failure::badSignature},
        {"one byte of the signature", feed, flipDecoded(signature, 1, 20), Failure::badSignature},
        {"the trusted comment", feed, replaceLine(signature, 2, "trusted comment: release 9.9.9"),
         Failure::badTrustedComment},
        {"one byte of the global signature", feed, flipDecoded(signature, 3, 7),
         Failure::badTrustedComment},
        {"one byte of the key id", feed, flipDecoded(signature, 1, 3), Failure::wrongKey},
        {"the algorithm", feed, flipDecoded(signature, 1, 0), Failure::unknownAlgorithm},
        {"bad base64", feed, replaceLine(signature, 1, "RUQ*notbase64*"), Failure::malformed},
        {"missing lines", feed, signature.left(signature.indexOf("trusted comment")),
         Failure::malformed},
        {"nothing", feed, QByteArray(), Failure::malformed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Minisign::verify(*key, c.data, c.signature), c.expected) << c.what;
    }

    // minisign's legacy form signs the whole file ("Ed"): refused.
    const QByteArray legacy = tool.sign(feed, {"-l"});
    ASSERT_FALSE(legacy.isEmpty());
    EXPECT_TRUE(QByteArray::fromBase64(legacy.split('\n')[1]).startsWith("Ed"));
    EXPECT_EQ(Minisign::verify(*key, feed, legacy), Failure::legacyAlgorithm);
}

TEST(SignatureTest, keysMadeWithLibsodiumSignAndOnlyTheirOwnKeyVerifies) {
    const TestSigner signer;
    const TestSigner other;
    const auto key = Minisign::parsePublicKey(signer.publicKeyText());
    const auto otherKey = Minisign::parsePublicKey(other.publicKeyText());
    ASSERT_TRUE(key && otherKey);
    const QByteArray data(100000, 'x');

    EXPECT_EQ(Minisign::verify(*key, data, signer.sign(data)), Failure::none);
    EXPECT_EQ(Minisign::verify(*otherKey, data, signer.sign(data)), Failure::wrongKey);
    EXPECT_EQ(Minisign::verify(*key, data, signer.sign(data, "t", "Ed")), Failure::legacyAlgorithm);
    // Windows line ends and a missing last newline read the same.
    QByteArray crlf = signer.sign(data);
    crlf.replace("\n", "\r\n");
    EXPECT_EQ(Minisign::verify(*key, data, crlf), Failure::none);
    EXPECT_EQ(Minisign::verify(*key, data, signer.sign(data).chopped(1)), Failure::none);
    // Anything after the four lines is not ours to guess about.
    EXPECT_EQ(Minisign::verify(*key, data, signer.sign(data) + "extra\n"), Failure::malformed);
    // Both signatures are written with their base64 padding; without it the
    // file is not minisign's.
    for (const int line : {1, 3}) {
        QList<QByteArray> lines = signer.sign(data).split('\n');
        ASSERT_TRUE(lines[line].endsWith('=')) << line;
        while (lines[line].endsWith('=')) lines[line].chop(1);
        EXPECT_EQ(Minisign::verify(*key, data, lines.join('\n')), Failure::malformed) << line;
    }
}

TEST(SignatureTest, publicKeysDecodeOnlyInTheirOneForm) {
    const TestSigner signer;
    const QByteArray raw = QByteArray::fromBase64(signer.publicKeyText().toLatin1());
    const struct {
        QString text;
        bool valid;
    } cases[] = {
        {signer.publicKeyText(), true},
        {QString(), false},
        {QStringLiteral("not a key at all"), false},
        {QString::fromLatin1(("ED" + raw.mid(2)).toBase64()), false},  // another algorithm
        {QString::fromLatin1(raw.left(41).toBase64()), false},         // a byte short
        {QString::fromLatin1((raw + 'x').toBase64()), false},          // a byte long
        {signer.publicKeyText().chopped(1), false},                    // a character short
        {QStringLiteral("untrusted comment: minisign public key\n") + signer.publicKeyText(),
         false},
        {signer.publicKeyText() + QStringLiteral("\n"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Minisign::parsePublicKey(c.text).has_value(), c.valid) << c.text.toStdString();
    }
}

TEST(SignatureTest, versionsHaveThreePlainDecimalParts) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {{"1.2.3", true},           {"0.0.0", true},     {"999999999.0.1", true},
                 {"1234567890.0.0", false}, {"01.2.3", false},   {"1.2", false},
                 {"1.2.3.4", false},        {"1.2.3\n", false},  {"+1.2.3", false},
                 {"1.2.3-beta", false},     {"../1.2.3", false}, {"", false},
                 {"１.2.3", false},         {"1..3", false},     {"1.2.", false},
                 {".1.2.3", false},         {"1.2.03", false},   {"1.2.3 ", false},
                 {"1.0.10", true},          {"1.2.3a", false},   {"1.2.9999999999", false}};
    for (const auto& c : cases) {
        const auto version = UpdateVersion::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(version.has_value(), c.valid) << c.text;
        if (version) {
            EXPECT_EQ(version->text(), QString::fromUtf8(c.text));
        }
    }
    const auto v = [](const char* t) { return *UpdateVersion::parse(QString::fromLatin1(t)); };
    EXPECT_GT(v("1.10.0"), v("1.9.9"));
    EXPECT_GT(v("2.0.0"), v("1.999999999.999999999"));
    EXPECT_EQ(v("1.2.3"), v("1.2.3"));
}

TEST(SignatureTest, feedsAreReadStrictly) {
    const QString sha(64, QLatin1Char('a'));
    const auto feed = [&](const char* version, const char* size, const char* url,
                          const QString& digest, const char* arch = "\"x86_64\"") {
        return QStringLiteral(
                   R"({"version": %1, "arch": %5, "url": %3, "size": %2, "sha256": "%4"})")
            .arg(QString::fromLatin1(version), QString::fromLatin1(size), QString::fromLatin1(url),
                 digest, QString::fromLatin1(arch))
            .toUtf8();
    };
    const char* https = "\"https://example.org/tolvi-1.2.3.tar\"";
    const struct {
        const char* what;
        QByteArray json;
        bool valid;
    } cases[] = {
        {"good", feed("\"1.2.3\"", "100", https, sha), true},
        {"the largest size", feed("\"1.2.3\"", "268435456", https, sha), true},
        {"a size above the cap", feed("\"1.2.3\"", "268435457", https, sha), false},
        {"size zero", feed("\"1.2.3\"", "0", https, sha), false},
        {"a negative size", feed("\"1.2.3\"", "-5", https, sha), false},
        {"a size written as a float", feed("\"1.2.3\"", "100.0", https, sha), false},
        {"a size written as text", feed("\"1.2.3\"", "\"100\"", https, sha), false},
        {"a huge size", feed("\"1.2.3\"", "1e300", https, sha), false},
        {"uppercase digest", feed("\"1.2.3\"", "100", https, sha.toUpper()), false},
        {"short digest", feed("\"1.2.3\"", "100", https, sha.left(63)), false},
        {"an http item", feed("\"1.2.3\"", "100", "\"http://example.org/x.tar\"", sha), false},
        {"an HTTPS item", feed("\"1.2.3\"", "100", "\"HTTPS://example.org/x.tar\"", sha), false},
        {"an item without host", feed("\"1.2.3\"", "100", "\"https:///x.tar\"", sha), false},
        {"a version that names a path", feed("\"../../x\"", "100", https, sha), false},
        {"a version as a number", feed("1.2", "100", https, sha), false},
        {"no arch",
         QByteArray(R"({"version": "1.2.3", "url": "https://e.org/x", "size": 1, "sha256": ")") +
             sha.toLatin1() + "\"}",
         false},
        {"arch as a number", feed("\"1.2.3\"", "100", https, sha, "64"), false},
        {"not an object", QByteArray("[1, 2, 3]"), false},
        {"not JSON", QByteArray("version=1.2.3"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UpdateFeed::parse(c.json).has_value(), c.valid) << c.what;
    }
    const auto good = UpdateFeed::parse(feed("\"1.2.3\"", "100", https, sha));
    ASSERT_TRUE(good);
    EXPECT_EQ(good->version.text(), "1.2.3");
    EXPECT_EQ(good->arch, "x86_64");
    EXPECT_EQ(good->size, 100);
    EXPECT_EQ(good->sha256, sha);
}

}  // namespace
}  // namespace tolvi
