#include "Shared/Design/Shadow.h"

#include <QCache>
#include <QDataStream>
#include <QIODevice>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace tolvi::Shadow {

namespace {

// About 4 MB of shadow pictures; a cost unit is a kilobyte.
QCache<QByteArray, QImage>& cache() {
    static QCache<QByteArray, QImage> pictures(4096);
    return pictures;
}

// The blurred masks the pictures are tinted from, about 2 MB: one shape is
// often shadowed in several colours (the dial's two phase colours), and the
// blur is by far the dearest step.
QCache<QByteArray, QImage>& masks() {
    static QCache<QByteArray, QImage> blurred(2048);
    return blurred;
}

int margin(qreal radius) {
    const qreal sigma = radius / 2;
    return static_cast<int>(std::ceil(3 * sigma)) + 1;
}

QByteArray maskKey(const QPainterPath& shape, qreal radius, qreal dpr) {
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    out << radius << dpr << shape.fillRule();
    // Only the shape's form matters, not where it stands.
    const QPointF base = shape.boundingRect().topLeft();
    out << shape.elementCount();
    for (int i = 0; i < shape.elementCount(); ++i) {
        const QPainterPath::Element e = shape.elementAt(i);
        out << int(e.type) << e.x - base.x() << e.y - base.y();
    }
    return key;
}

// Convolves the rows of `in` (width x height) with `kernel` into `out`; the
// loops run along contiguous memory so that they vectorise.
void blurRows(const std::vector<float>& in, std::vector<float>& out, int width, int height,
              const std::vector<float>& kernel) {
    const int half = static_cast<int>(kernel.size() / 2);
    std::vector<float> padded(static_cast<size_t>(width + 2 * half), 0.f);
    for (int y = 0; y < height; ++y) {
        const float* src = in.data() + static_cast<size_t>(y) * width;
        float* dst = out.data() + static_cast<size_t>(y) * width;
        std::copy(src, src + width, padded.begin() + half);
        std::fill(dst, dst + width, 0.f);
        for (size_t k = 0; k < kernel.size(); ++k) {
            const float w = kernel[k];
            const float* from = padded.data() + k;
            for (int x = 0; x < width; ++x) dst[x] += w * from[x];
        }
    }
}

// The same down the columns, a whole row at a time.
void blurColumns(const std::vector<float>& in, std::vector<float>& out, int width, int height,
                 const std::vector<float>& kernel) {
    const int half = static_cast<int>(kernel.size() / 2);
    for (int y = 0; y < height; ++y) {
        float* dst = out.data() + static_cast<size_t>(y) * width;
        std::fill(dst, dst + width, 0.f);
        for (int k = -half; k <= half; ++k) {
            const int from = y + k;
            if (from < 0 || from >= height) continue;
            const float w = kernel[static_cast<size_t>(k + half)];
            const float* src = in.data() + static_cast<size_t>(from) * width;
            for (int x = 0; x < width; ++x) dst[x] += w * src[x];
        }
    }
}

// The shape's coverage blurred with a Gaussian of sigma radius / 2.
QImage blurredMask(const QPainterPath& shape, qreal radius, qreal dpr) {
    const int m = margin(radius);
    const QRectF box = shape.boundingRect();
    const int width = static_cast<int>(std::ceil((box.width() + 2 * m) * dpr));
    const int height = static_cast<int>(std::ceil((box.height() + 2 * m) * dpr));
    if (width <= 0 || height <= 0) return {};

    QImage mask(width, height, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.translate(m - box.left(), m - box.top());
        p.fillPath(shape, Qt::black);
    }
    const double sigma = radius / 2 * dpr;
    if (!(sigma > 0.01)) return mask;

    // A wide blur is worked out on a plane shrunk by `f` (averaging f x f
    // pixels) and stretched back bilinearly: the result is smooth at any
    // size, and the plane is f * f times smaller. The averaging and the
    // stretch widen the blur a little; the kernel is narrowed to match.
    const int f = std::max(1, static_cast<int>(sigma / 4));
    const int w = (width + f - 1) / f;
    const int h = (height + f - 1) / f;
    std::vector<float> plane(static_cast<size_t>(w) * h, 0.f);
    std::vector<float> sums(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        const uchar* row = mask.constScanLine(y);
        for (int x = 0; x < width; ++x) sums[x] = row[x];
        float* into = plane.data() + static_cast<size_t>(y / f) * w;
        for (int x = 0, cell = 0; x < width; x += f, ++cell) {
            float sum = 0;
            for (int i = x; i < std::min(x + f, width); ++i) sum += sums[i];
            into[cell] += sum;
        }
    }
    const float toUnit = 1.f / (255.f * f * f);
    for (float& v : plane) v *= toUnit;
    const double added = f > 1 ? (f * f - 1) / 12.0 + f * f / 6.0 : 0.0;
    const double small = std::sqrt(std::max(sigma * sigma - added, 0.25)) / f;
    const int half = static_cast<int>(std::ceil(3 * small));
    std::vector<float> kernel(static_cast<size_t>(2 * half + 1));
    float total = 0;
    for (int k = -half; k <= half; ++k) {
        kernel[k + half] = static_cast<float>(std::exp(-(k * k) / (2 * small * small)));
        total += kernel[k + half];
    }
    for (float& weight : kernel) weight /= total;
    std::vector<float> across(plane.size());
    blurRows(plane, across, w, h, kernel);
    blurColumns(across, plane, w, h, kernel);

    // Stretched back: along the rows into `wide` (one row per plane row),
    // then down the columns between two of those rows.
    std::vector<int> x0(static_cast<size_t>(width));
    std::vector<float> fx(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        const float sx = (x + 0.5f) / f - 0.5f;
        const int left = static_cast<int>(std::floor(sx));
        fx[x] = f == 1 ? 0.f : sx - left;
        x0[x] = std::clamp(left, 0, w - 1);
    }
    std::vector<float> wide(static_cast<size_t>(width) * h);
    for (int y = 0; y < h; ++y) {
        const float* from = plane.data() + static_cast<size_t>(y) * w;
        float* into = wide.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const float a = from[x0[x]];
            const float b = from[std::min(x0[x] + 1, w - 1)];
            into[x] = a + (b - a) * fx[x];
        }
    }
    for (int y = 0; y < height; ++y) {
        const float sy = (y + 0.5f) / f - 0.5f;
        const int top = static_cast<int>(std::floor(sy));
        const float fy = f == 1 ? 0.f : sy - top;
        const float* a = wide.data() + static_cast<size_t>(std::clamp(top, 0, h - 1)) * width;
        const float* b = wide.data() + static_cast<size_t>(std::clamp(top + 1, 0, h - 1)) * width;
        uchar* row = mask.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const float value = std::clamp(a[x] + (b[x] - a[x]) * fy, 0.f, 1.f);
            row[x] = static_cast<uchar>(value * 255.f + 0.5f);
        }
    }
    return mask;
}

QImage tinted(const QImage& mask, const QColor& color, qreal dpr) {
    // One premultiplied pixel for each of the mask's 256 levels.
    QRgb levels[256];
    const float r = color.redF(), g = color.greenF(), b = color.blueF(), a = color.alphaF();
    for (int level = 0; level < 256; ++level) {
        const float alpha = level / 255.f * a;
        levels[level] = qRgba(qRound(r * alpha * 255), qRound(g * alpha * 255),
                              qRound(b * alpha * 255), qRound(alpha * 255));
    }
    QImage out(mask.size(), QImage::Format_ARGB32_Premultiplied);
    const int width = mask.width();
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* from = mask.constScanLine(y);
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) row[x] = levels[from[x]];
    }
    out.setDevicePixelRatio(dpr);
    return out;
}

}  // namespace

QPointF origin(const QPainterPath& shape, qreal radius) {
    const int m = margin(radius);
    return shape.boundingRect().topLeft() - QPointF(m, m);
}

QImage image(const QPainterPath& shape, const QColor& color, qreal radius, qreal dpr) {
    if (!(dpr > 0)) dpr = 1;
    const QByteArray shapeKey = maskKey(shape, radius, dpr);
    const QRgb rgba = color.rgba();
    const QByteArray key = shapeKey + QByteArray(reinterpret_cast<const char*>(&rgba), sizeof rgba);
    if (QImage* hit = cache().object(key)) return *hit;
    QImage mask;
    if (QImage* known = masks().object(shapeKey)) {
        mask = *known;
    } else {
        mask = blurredMask(shape, radius, dpr);
        if (mask.isNull()) return {};
        masks().insert(shapeKey, new QImage(mask), std::max<qsizetype>(1, mask.sizeInBytes() / 1024));
    }
    QImage picture = tinted(mask, color, dpr);
    cache().insert(key, new QImage(picture), std::max<qsizetype>(1, picture.sizeInBytes() / 1024));
    return picture;
}

void paint(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal radius,
           QPointF offset) {
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage picture = image(shape, color, radius, dpr);
    if (picture.isNull()) return;
    painter.drawImage(origin(shape, radius) + offset, picture);
}

int cachedCount() {
    return static_cast<int>(cache().count());
}

void clearCache() {
    cache().clear();
    masks().clear();
}

}  // namespace tolvi::Shadow
