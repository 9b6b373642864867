#include "Shared/Sound/CoverCache.h"

#include <QBuffer>
#include <QCache>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace tolvi::CoverCache {

namespace {

QCache<QString, QImage>& pictures() {
    static QCache<QString, QImage> cache(kCapacity);
    return cache;
}

// The blurred backdrops of the sound pane and the mini player.
QCache<QString, QImage>& blurs() {
    static QCache<QString, QImage> cache(16 * 1024 * 1024);
    return cache;
}

int decodes = 0;

// A JPEG whose data stop inside its last scan decodes without an error, its
// missing rows filled with grey; such a file is refused instead. Inside a
// scan every 0xFF is followed by 0x00 or a restart marker, so the end marker
// after the last start of scan is the end of the picture.
bool jpegIsComplete(const QByteArray& bytes) {
    const qsizetype scan = bytes.lastIndexOf(QByteArrayView("\xFF\xDA", 2));
    return scan >= 0 && bytes.indexOf(QByteArrayView("\xFF\xD9", 2), scan + 2) > scan;
}

// The mean colour of one line of pixels and how far its pixels stray from it.
struct Line {
    double r = 0, g = 0, b = 0;
    double spread = 0;
};

// `row`: a row of the picture, else a column.
Line measure(const QImage& pixels, bool row, int index) {
    const int count = row ? pixels.width() : pixels.height();
    auto at = [&](int i) -> QRgb {
        return row ? reinterpret_cast<const QRgb*>(pixels.constScanLine(index))[i]
                   : reinterpret_cast<const QRgb*>(pixels.constScanLine(i))[index];
    };
    double r = 0, g = 0, b = 0;
    for (int i = 0; i < count; ++i) {
        const QRgb p = at(i);
        r += qRed(p);
        g += qGreen(p);
        b += qBlue(p);
    }
    Line line;
    line.r = r / count;
    line.g = g / count;
    line.b = b / count;
    double spread = 0;
    for (int i = 0; i < count; ++i) {
        const QRgb p = at(i);
        spread +=
            std::abs(qRed(p) - line.r) + std::abs(qGreen(p) - line.g) + std::abs(qBlue(p) - line.b);
    }
    line.spread = spread / (3.0 * count);
    return line;
}

// A line of a plain grey, white or black frame close to the outermost line.
bool isBorder(const Line& line, const Line& reference) {
    const double high = std::max({line.r, line.g, line.b});
    const double low = std::min({line.r, line.g, line.b});
    const double distance = std::abs(line.r - reference.r) + std::abs(line.g - reference.g) +
                            std::abs(line.b - reference.b);
    return line.spread < 10 && high - low < 24 && distance < 45;
}

enum class Side { top, bottom, left, right };

int cut(const QImage& pixels, Side side) {
    const int w = pixels.width();
    const int h = pixels.height();
    const bool rows = side == Side::top || side == Side::bottom;
    const int limit = rows ? h / 20 : w / 20;
    auto lineAt = [&](int i) {
        switch (side) {
            case Side::top:
                return measure(pixels, true, i);
            case Side::bottom:
                return measure(pixels, true, h - 1 - i);
            case Side::left:
                return measure(pixels, false, i);
            case Side::right:
                break;
        }
        return measure(pixels, false, w - 1 - i);
    };
    const Line reference = lineAt(0);
    for (int i = 0; i <= limit; ++i) {
        if (!isBorder(i == 0 ? reference : lineAt(i), reference)) {
            return i == 0 ? 0 : std::min(i + 1, limit);
        }
    }
    // A frame deeper than the limit, or a plain picture, stays.
    return 0;
}

QImage keepable(QImage picture) {
    if (std::max(picture.width(), picture.height()) > kMaxSide) {
        picture = picture.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    const QImage::Format format =
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return picture.convertToFormat(format);
}

// `picture` scaled to cover `size` and cropped to it, centred.
QImage filled(const QImage& picture, const QSize& size) {
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::black);
    const double scale =
        std::max(double(size.width()) / picture.width(), double(size.height()) / picture.height());
    const QSizeF source(size.width() / scale, size.height() / scale);
    const QRectF from((picture.width() - source.width()) / 2,
                      (picture.height() - source.height()) / 2, source.width(), source.height());
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), picture, from);
    return out;
}

// One box pass of `radius` along the rows (or columns), edges held.
void boxPass(QImage& image, int radius, bool alongRows) {
    const int w = image.width();
    const int h = image.height();
    const int lines = alongRows ? h : w;
    const int length = alongRows ? w : h;
    const int window = 2 * radius + 1;
    std::vector<QRgb> line(static_cast<size_t>(length));
    const qsizetype stride = image.bytesPerLine() / 4;
    QRgb* bits = reinterpret_cast<QRgb*>(image.bits());
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> QRgb& {
            return alongRows ? bits[l * stride + i] : bits[i * stride + l];
        };
        for (int i = 0; i < length; ++i) line[static_cast<size_t>(i)] = at(i);
        auto pixel = [&](int i) { return line[static_cast<size_t>(std::clamp(i, 0, length - 1))]; };
        int r = 0, g = 0, b = 0;
        for (int k = -radius; k <= radius; ++k) {
            const QRgb p = pixel(k);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
        for (int i = 0; i < length; ++i) {
            at(i) = qRgb(r / window, g / window, b / window);
            const QRgb leaving = pixel(i - radius);
            const QRgb entering = pixel(i + radius + 1);
            r += qRed(entering) - qRed(leaving);
            g += qGreen(entering) - qGreen(leaving);
            b += qBlue(entering) - qBlue(leaving);
        }
    }
}

}  // namespace

QImage decode(const QByteArray& bytes) {
    ++decodes;
    if (bytes.isEmpty()) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // The size from the header, before anything is allocated; never Qt's
    // process-wide allocation limit, which other pictures share.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return {};
    if (qint64(size.width()) * qint64(size.height()) > kMaxPixels) return {};
    const QByteArray format = reader.format();
    if ((format == "jpeg" || format == "jpg") && !jpegIsComplete(bytes)) return {};
    QImage picture = reader.read();
    if (picture.isNull()) return {};
    return picture;
}

QImage trimmed(const QImage& picture) {
    if (picture.isNull()) return picture;
    const int w = picture.width();
    const int h = picture.height();
    if (w < 21 || h < 21) return picture;
    // Colours as drawn over black, as an opaque bitmap holds them; row 0 is the top.
    const QImage pixels = picture.convertToFormat(
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (pixels.isNull()) return picture;
    const int top = cut(pixels, Side::top);
    const int bottom = cut(pixels, Side::bottom);
    const int left = cut(pixels, Side::left);
    const int right = cut(pixels, Side::right);
    if (top + bottom + left + right == 0) return picture;
    const QRect keep(left, top, w - left - right, h - top - bottom);
    if (keep.width() <= 0 || keep.height() <= 0) return picture;
    QImage cropped = picture.copy(keep);
    return cropped.isNull() ? picture : cropped;
}

QImage image(const QString& path) {
    if (path.isEmpty()) return {};
    if (const QImage* hit = pictures().object(path)) return *hit;
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxFileBytes) {
        bytes = file.read(kMaxFileBytes + 1);
    }
    if (bytes.size() > kMaxFileBytes) bytes.clear();
    const QImage decoded = decode(bytes);
    if (decoded.isNull()) return {};
    QImage kept = keepable(trimmed(decoded));
    pictures().insert(path, new QImage(kept), std::max<qsizetype>(1, kept.sizeInBytes()));
    return kept;
}

bool contains(const QString& path) {
    return pictures().contains(path);
}

QImage blur(const QImage& picture, qreal radius, const QSize& size) {
    if (picture.isNull() || size.isEmpty()) return {};
    const double sigma = std::max<qreal>(radius, 0) / 2;
    // Blurred at a quarter or less of the size, where a box of a few pixels does.
    const double scale = sigma > 6 ? 6 / sigma : 1.0;
    const QSize small(std::max(1, int(std::ceil(size.width() * scale))),
                      std::max(1, int(std::ceil(size.height() * scale))));
    QImage out = filled(picture, small);
    const double smallSigma = sigma * scale;
    if (smallSigma > 0.5) {
        // Three box passes come close to a Gaussian.
        const double width = std::sqrt(12 * smallSigma * smallSigma / 3 + 1);
        const int boxRadius = std::max(1, int(std::lround((width - 1) / 2)));
        for (int pass = 0; pass < 3; ++pass) {
            boxPass(out, boxRadius, true);
            boxPass(out, boxRadius, false);
        }
    }
    if (out.size() != size) {
        out = out.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_RGB32);
    }
    return out;
}

QImage blurred(const QImage& picture, const QString& path, qreal radius, const QSize& size) {
    if (picture.isNull() || size.isEmpty()) return {};
    // A picture that is no file's (a downloaded thumbnail) is not kept.
    if (path.isEmpty()) return blur(picture, radius, size);
    const QString key =
        QStringLiteral("%1\n%2\n%3x%4").arg(path).arg(radius).arg(size.width()).arg(size.height());
    if (const QImage* hit = blurs().object(key)) return *hit;
    QImage result = blur(picture, radius, size);
    blurs().insert(key, new QImage(result), std::max<qsizetype>(1, result.sizeInBytes()));
    return result;
}

int decodeCount() {
    return decodes;
}

qint64 cost() {
    return pictures().totalCost();
}

void clear() {
    pictures().clear();
    blurs().clear();
}

}  // namespace tolvi::CoverCache
