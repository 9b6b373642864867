#include "Shared/Design/Shadow.h"

#include <QCache>
#include <QDataStream>
#include <QIODevice>
#include <QPaintDevice>
#include <QPainter>
#include <cmath>
#include <vector>

namespace tolvi::Shadow {

namespace {

// About 4 MB of shadow pictures; a cost unit is a kilobyte.
QCache<QByteArray, QImage>& cache() {
    static QCache<QByteArray, QImage> pictures(4096);
    return pictures;
}

int margin(qreal radius) {
    const qreal sigma = radius / 2;
    return static_cast<int>(std::ceil(3 * sigma)) + 1;
}

QByteArray cacheKey(const QPainterPath& shape, const QColor& color, qreal radius, qreal dpr) {
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    out << color.rgba() << radius << dpr << shape.fillRule();
    // Only the shape's form matters, not where it stands.
    const QPointF base = shape.boundingRect().topLeft();
    out << shape.elementCount();
    for (int i = 0; i < shape.elementCount(); ++i) {
        const QPainterPath::Element e = shape.elementAt(i);
        out << int(e.type) << e.x - base.x() << e.y - base.y();
    }
    return key;
}

// One pass of a Gaussian blur along rows (or columns) of an alpha plane.
void blurPass(std::vector<float>& plane, int width, int height, bool alongRows,
              const std::vector<float>& kernel) {
    const int half = static_cast<int>(kernel.size() / 2);
    const int lines = alongRows ? height : width;
    const int length = alongRows ? width : height;
    std::vector<float> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> float& {
            return alongRows ? plane[static_cast<size_t>(l) * width + i]
                             : plane[static_cast<size_t>(i) * width + l];
        };
        for (int i = 0; i < length; ++i) line[i] = at(i);
        for (int i = 0; i < length; ++i) {
            float sum = 0;
            for (int k = -half; k <= half; ++k) {
                const int j = i + k;
                if (j >= 0 && j < length) sum += line[j] * kernel[k + half];
            }
            at(i) = sum;
        }
    }
}

QImage render(const QPainterPath& shape, const QColor& color, qreal radius, qreal dpr) {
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

    std::vector<float> plane(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const uchar* row = mask.constScanLine(y);
        for (int x = 0; x < width; ++x) plane[static_cast<size_t>(y) * width + x] = row[x] / 255.f;
    }
    const double sigma = radius / 2 * dpr;
    if (sigma > 0.01) {
        const int half = static_cast<int>(std::ceil(3 * sigma));
        std::vector<float> kernel(static_cast<size_t>(2 * half + 1));
        float total = 0;
        for (int k = -half; k <= half; ++k) {
            kernel[k + half] = static_cast<float>(std::exp(-(k * k) / (2 * sigma * sigma)));
            total += kernel[k + half];
        }
        for (float& w : kernel) w /= total;
        blurPass(plane, width, height, true, kernel);
        blurPass(plane, width, height, false, kernel);
    }

    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    const float r = color.redF(), g = color.greenF(), b = color.blueF(), a = color.alphaF();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float alpha = std::clamp(plane[static_cast<size_t>(y) * width + x], 0.f, 1.f) * a;
            row[x] = qRgba(qRound(r * alpha * 255), qRound(g * alpha * 255),
                           qRound(b * alpha * 255), qRound(alpha * 255));
        }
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
    const QByteArray key = cacheKey(shape, color, radius, dpr);
    if (QImage* hit = cache().object(key)) return *hit;
    QImage picture = render(shape, color, radius, dpr);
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

}  // namespace tolvi::Shadow
