#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <ctime>

#include "Shared/Sound/CoverCache.h"
#include "tests/Shared/Sound/HostileCovers.h"

namespace tolvi {
namespace {

QByteArray encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

// Rows of distinct colours, none of them grey: no row or column is a border.
QImage striped(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            image.setPixel(x, y, qRgb(200, (y * 7) % 120, 30 + (x * 3) % 90));
        }
    }
    return image;
}

void paintRows(QImage& image, int from, int count, QRgb colour) {
    for (int y = from; y < from + count; ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, colour);
}

void paintColumns(QImage& image, int from, int count, QRgb colour) {
    for (int x = from; x < from + count; ++x)
        for (int y = 0; y < image.height(); ++y) image.setPixel(x, y, colour);
}

TEST(CoverTrimming, CutsOnlyAUniformGreyBorderWithinItsLimit) {
    const QRgb white = qRgb(255, 255, 255);
    struct Case {
        const char* name;
        QImage picture;
        QRect kept;  // the part of the picture that remains
    };
    std::vector<Case> cases;
    {
        QImage p = striped(20, 200);
        paintRows(p, 0, 1, white);
        cases.push_back({"20 px wide: as it is", p, QRect(0, 0, 20, 200)});
    }
    {
        QImage p = striped(200, 200);
        paintRows(p, 0, 1, white);
        // One border line cuts one line more.
        cases.push_back({"one white top row of 200", p, QRect(0, 2, 200, 198)});
    }
    {
        QImage p = striped(200, 200);
        paintRows(p, 0, 15, white);
        cases.push_back({"frame of 15 rows, limit 10", p, QRect(0, 0, 200, 200)});
    }
    {
        QImage p(120, 90, QImage::Format_RGB32);
        p.fill(QColor(128, 128, 128));
        cases.push_back({"plain colour", p, QRect(0, 0, 120, 90)});
    }
    {
        QImage p = striped(200, 200);
        paintRows(p, 0, 3, qRgb(230, 30, 30));
        paintRows(p, 197, 3, qRgb(230, 30, 30));
        paintColumns(p, 0, 3, qRgb(230, 30, 30));
        paintColumns(p, 197, 3, qRgb(230, 30, 30));
        cases.push_back({"coloured border", p, QRect(0, 0, 200, 200)});
    }
    {
        QImage p = striped(200, 100);
        paintColumns(p, 0, 4, qRgb(0, 0, 0));
        paintColumns(p, 196, 4, qRgb(0, 0, 0));
        cases.push_back({"black border left and right", p, QRect(5, 0, 190, 100)});
    }
    {
        QImage p = striped(200, 200);
        QRandomGenerator random(7);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 200; ++x) {
                const int v = int(random.bounded(256));
                p.setPixel(x, y, qRgb(v, v, v));
            }
        cases.push_back({"noisy grey border", p, QRect(0, 0, 200, 200)});
    }
    {
        // A picture with alpha is judged as drawn over black.
        QImage p = striped(200, 200).convertToFormat(QImage::Format_ARGB32);
        paintRows(p, 0, 2, qRgba(0, 0, 0, 0));
        cases.push_back({"transparent top rows", p, QRect(0, 3, 200, 197)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage result = CoverCache::trimmed(c.picture);
        ASSERT_EQ(result.size(), c.kept.size());
        // Row 0 is the top: the rows kept are the ones below the cut, in order.
        for (QPoint at : {QPoint(0, 0), QPoint(result.width() - 1, result.height() - 1),
                          QPoint(result.width() / 2, result.height() / 3)}) {
            EXPECT_EQ(result.pixel(at), c.picture.pixel(at + c.kept.topLeft()));
        }
    }
}

// A picture's bytes with the IHDR of a PNG saying `w` × `h`, its checksum mended.
QByteArray pngClaiming(quint32 w, quint32 h) {
    QImage tiny(1, 1, QImage::Format_RGB32);
    tiny.fill(Qt::red);
    QByteArray bytes = encode(tiny, "PNG");
    const qsizetype ihdr = bytes.indexOf("IHDR");
    qToBigEndian(w, bytes.data() + ihdr + 4);
    qToBigEndian(h, bytes.data() + ihdr + 8);
    qToBigEndian(test::hostile::crc32(QByteArrayView(bytes).sliced(ihdr, 17)),
                 bytes.data() + ihdr + 17);
    return bytes;
}

// A JPEG's bytes with its frame header saying `w` × `h`.
QByteArray jpegClaiming(quint16 w, quint16 h) {
    QByteArray bytes = encode(striped(32, 32), "JPG");
    const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    qToBigEndian(h, bytes.data() + frame + 5);
    qToBigEndian(w, bytes.data() + frame + 7);
    return bytes;
}

// The processor time the calling thread has used, in milliseconds.
double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

class CoverFiles : public ::testing::Test {
protected:
    void SetUp() override { CoverCache::clear(); }
    void TearDown() override { CoverCache::clear(); }

    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.path() + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(CoverFiles, DamagedFilesAreRefusedAndReadAgainAtTheNextRequest) {
    QImage noisy(200, 200, QImage::Format_RGB32);
    QRandomGenerator random(3);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) noisy.setPixel(x, y, random.generate() | 0xFF000000);
    const QByteArray whole = encode(noisy, "JPG");
    QByteArray garbage(4096, '\0');
    for (char& c : garbage) c = char(random.bounded(256));
    garbage[0] = 'Z';

    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"truncated.jpg", whole.left(whole.size() * 6 / 10)},
        {"random.jpg", garbage},
        {"empty.jpg", QByteArray()},
        {"huge.png", pngClaiming(30000, 30000)},
        {"huge.jpg", jpegClaiming(5000, 5000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(c.name, c.bytes);
        for (int attempt = 0; attempt < 2; ++attempt) {
            const int before = CoverCache::decodeCount();
            EXPECT_TRUE(CoverCache::image(path).isNull());
            EXPECT_FALSE(CoverCache::contains(path));
            // One decode per request: nothing kept, so the next one reads again.
            EXPECT_EQ(CoverCache::decodeCount(), before + 1);
        }
    }

    // A sound file is decoded once and then served from the cache.
    const QString good = write("good.jpg", whole);
    const int before = CoverCache::decodeCount();
    EXPECT_EQ(CoverCache::image(good).size(), QSize(200, 200));
    EXPECT_EQ(CoverCache::image(good).size(), QSize(200, 200));
    EXPECT_TRUE(CoverCache::contains(good));
    EXPECT_EQ(CoverCache::decodeCount(), before + 1);
}

// The name says nothing: only a JPEG or a PNG by its first bytes reaches a
// decoder, so a compressed SVG that any reader would take is never read.
TEST_F(CoverFiles, OnlyJpegAndPngAreDecodedWhateverTheFileIsCalled) {
    const QByteArray svgz = test::hostile::gzip(test::hostile::svg(64));
    {
        // The fixture is a picture Qt would read, had it been asked.
        QBuffer buffer;
        buffer.setData(svgz);
        buffer.open(QIODevice::ReadOnly);
        if (QImageReader::supportedImageFormats().contains("svgz")) {
            EXPECT_EQ(QImageReader(&buffer).read().size(), QSize(64, 64));
        }
    }
    const QImage red = [] {
        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(Qt::red);
        return image;
    }();
    const struct {
        const char* name;
        QByteArray bytes;
        bool decodes;
    } cases[] = {
        {"svgz.jpg", svgz, false},
        {"svg.jpg", test::hostile::svg(64), false},
        {"bmp.jpg", encode(red, "BMP"), false},
        {"ppm.jpg", encode(red, "PPM"), false},
        {"png.jpg", encode(red, "PNG"), true},
        {"jpeg.png", encode(red, "JPG"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        EXPECT_EQ(CoverCache::formatOf(c.bytes) != CoverCache::Format::unknown, c.decodes);
        const QImage picture = CoverCache::image(write(c.name, c.bytes));
        EXPECT_EQ(picture.isNull(), !c.decodes);
        if (c.decodes) EXPECT_GT(picture.pixelColor(20, 20).red(), 245);
    }
}

// Every scan of a progressive JPEG walks the whole picture again: a file of
// endless empty scans is refused unread, a few hundred are borne, and a
// decode out of time is given up.
TEST_F(CoverFiles, AJpegOfEndlessScansIsRefusedAndAnOrdinaryProgressiveOneDecodes) {
    const QByteArray ordinary = test::hostile::progressiveJpeg(300);
    const CoverCache::JpegLayout layout = CoverCache::jpegLayout(ordinary);
    EXPECT_TRUE(layout.complete);
    EXPECT_GT(layout.scans, 1) << "Qt wrote it progressive";
    EXPECT_LT(layout.scans, 20);
    EXPECT_EQ(CoverCache::decode(ordinary).size(), QSize(300, 300));

    const QByteArray borne = test::hostile::progressiveJpeg(300, 250);
    EXPECT_EQ(CoverCache::jpegLayout(borne).scans, layout.scans + 250);
    EXPECT_EQ(CoverCache::decode(borne).size(), QSize(300, 300));

    // Endless scans of a picture small enough to decode in time all the same:
    // the walk stops at the first scan past the limit, and nothing is decoded.
    const QByteArray endless = test::hostile::progressiveJpeg(16, 30'000);
    EXPECT_EQ(CoverCache::jpegLayout(endless).scans, CoverCache::kMaxJpegScans + 1);
    EXPECT_TRUE(CoverCache::decode(endless).isNull());
    EXPECT_TRUE(CoverCache::image(write("endless.jpg", endless)).isNull());

    // No time left: given up, however ordinary the picture.
    EXPECT_TRUE(CoverCache::decode(ordinary, 0).isNull());
    // A large picture of 299 scans, which takes far longer than its limit:
    // stopped where the limit falls, not after the decoder's output pass.
    const QByteArray large = test::hostile::progressiveJpeg(2000);
    const QByteArray slow =
        test::hostile::progressiveJpeg(2000, 299 - CoverCache::jpegLayout(large).scans);
    ASSERT_EQ(CoverCache::jpegLayout(slow).scans, 299);
    const double before = threadMilliseconds();
    EXPECT_TRUE(CoverCache::decode(slow, 50).isNull());
    // Finished, it takes over a second. Under the address sanitizer, setting
    // the decoder up and its large buffers cost tens of milliseconds of their
    // own, so there the bound is looser.
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_LE(threadMilliseconds() - before, 50 * 3);
#else
    EXPECT_LE(threadMilliseconds() - before, 50 * 1.2);
#endif
    // A picture larger than it is kept is decoded smaller by the decoder.
    EXPECT_EQ(CoverCache::decode(encode(striped(3000, 1500), "JPG")).size(),
              QSize(CoverCache::kMaxDecodedSide, CoverCache::kMaxDecodedSide / 2));
}

// A picture's bytes are counted from its header before it is decoded: a PNG
// of 16 bits a channel takes twice the bytes of one of 8 at the same size.
TEST_F(CoverFiles, PngsAreDecodedWithinTheByteBudgetWhateverTheirDepth) {
    const struct {
        const char* name;
        int side;
        QImage::Format format;
        bool decodes;
    } real[] = {
        {"grey, 16 bits, at the pixel limit", 4000, QImage::Format_Grayscale16, true},
        {"RGBA, 16 bits, at half the byte budget", 2000, QImage::Format_RGBA64, true},
        {"RGBA, 8 bits, at the pixel limit", 4000, QImage::Format_ARGB32, true},
    };
    for (const auto& c : real) {
        SCOPED_TRACE(c.name);
        QImage image(c.side, c.side, c.format);
        image.fill(QColor(30, 140, 90));
        const QByteArray bytes = encode(image, "PNG");
        image = QImage();
        EXPECT_EQ(CoverCache::decode(bytes).isNull(), !c.decodes);
    }
    // Over the budget, refused from the header before anything is decoded:
    // within the pixel limit, but not within the bytes.
    const struct {
        const char* name;
        quint32 side;
        quint8 colour;
    } over[] = {
        {"RGBA, 16 bits, at the pixel limit", 4000, 6},
        {"RGB, 16 bits, just over the byte budget", 2829, 2},
    };
    for (const auto& c : over) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = test::hostile::flatPng16(c.side, c.colour);
        EXPECT_LT(bytes.size(), 2 * 1024 * 1024);
        EXPECT_LE(qint64(c.side) * c.side, CoverCache::kMaxPixels);
        QElapsedTimer took;
        took.start();
        EXPECT_TRUE(CoverCache::decode(bytes).isNull());
        EXPECT_LT(took.elapsed(), 50);
    }
    // One a little smaller decodes.
    EXPECT_EQ(CoverCache::decode(test::hostile::flatPng16(2828, 2)).size(), QSize(2828, 2828));
}

TEST_F(CoverFiles, LargePicturesAreKeptSmallAndTheCacheStaysUnderItsCapacity) {
    QImage wide(2000, 1000, QImage::Format_RGB32);
    wide.fill(QColor(10, 120, 200));
    EXPECT_EQ(CoverCache::image(write("wide.png", encode(wide, "PNG"))).size(), QSize(1024, 512));

    // Each square takes 4 MB: the cache keeps no more than 32 MB of them.
    QImage square(1024, 1024, QImage::Format_RGB32);
    for (int i = 0; i < 12; ++i) {
        square.fill(QColor(i * 20, 90, 60));
        const QString path = write(QString("square%1.png").arg(i), encode(square, "PNG"));
        EXPECT_FALSE(CoverCache::image(path).isNull());
        EXPECT_LE(CoverCache::cost(), CoverCache::kCapacity);
    }
    EXPECT_GT(CoverCache::cost(), CoverCache::kCapacity / 2);
}

TEST(CoverBlur, IsOpaqueMixesColoursAndIsKeptPerPathRadiusAndSize) {
    QImage halves(300, 300, QImage::Format_RGB32);
    halves.fill(QColor(255, 0, 0));
    for (int y = 0; y < 300; ++y)
        for (int x = 150; x < 300; ++x) halves.setPixel(x, y, qRgb(0, 0, 255));

    const QSize size(380, 620);
    const QImage blurred = CoverCache::blurred(halves, "/covers/halves.jpg", 48, size);
    ASSERT_EQ(blurred.size(), size);
    EXPECT_FALSE(blurred.hasAlphaChannel());
    // Filled and cropped: the seam is in the middle, softened over the radius.
    const QColor middle = blurred.pixelColor(190, 310);
    EXPECT_GT(middle.red(), 60);
    EXPECT_GT(middle.blue(), 60);
    // Edges held: far from the seam the colour stays, and the corners do not darken.
    const QColor corner = blurred.pixelColor(0, 0);
    EXPECT_GT(corner.red(), 235);
    EXPECT_LT(corner.blue(), 20);
    const QColor otherCorner = blurred.pixelColor(379, 619);
    EXPECT_GT(otherCorner.blue(), 235);

    // Kept per path, radius and size.
    EXPECT_EQ(CoverCache::blurred(halves, "/covers/halves.jpg", 48, size).cacheKey(),
              blurred.cacheKey());
    EXPECT_NE(CoverCache::blurred(halves, "/covers/halves.jpg", 24, size).cacheKey(),
              blurred.cacheKey());
    EXPECT_NE(CoverCache::blurred(halves, "/covers/halves.jpg", 48, QSize(200, 200)).cacheKey(),
              blurred.cacheKey());
    CoverCache::clear();
}

}  // namespace
}  // namespace tolvi
