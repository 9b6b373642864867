#include "Brand/MarkPictures.h"

#include <QPainter>
#include <QPainterPath>

#include "Brand/MarkShape.h"
#include "Brand/PngFile.h"

namespace tolvi::MarkPictures {

namespace {

// Design units to icon units: the mark lives in the tile's central 824 units.
constexpr double kInset = 100;
constexpr double kTile = 824;
constexpr double kCorner = 185;  // the tile's corner radius, in icon units

QImage blank(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QString svgPath(const QPainterPath& path) {
    QString d;
    const auto number = [](double v) { return QString::number(v, 'g', 10); };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            d += QStringLiteral("M%1 %2").arg(number(e.x), number(e.y));
        } else if (e.isLineTo()) {
            d += QStringLiteral("L%1 %2").arg(number(e.x), number(e.y));
        } else if (e.isCurveTo()) {
            const auto c2 = path.elementAt(i + 1);
            const auto end = path.elementAt(i + 2);
            d += QStringLiteral("C%1 %2 %3 %4 %5 %6")
                     .arg(number(e.x), number(e.y), number(c2.x), number(c2.y), number(end.x),
                          number(end.y));
            i += 2;
        }
    }
    return d;
}

}  // namespace

QImage menuBar(const MarkBeat::Pose& pose, QSize size, int scale) {
    const QSize pixels = size * scale;
    if (pixels.isEmpty()) return {};
    QImage large = blank(pixels * 4);
    if (large.isNull()) return {};
    {
        QPainter painter(&large);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.scale(4.0 * pixels.width() / 388.0, 4.0 * pixels.height() / 444.0);
        painter.translate(-318, -268);
        MarkShape::drawGlyph(painter, pose);
    }
    // An area-averaging reduction: each pixel is the mean of its 4 × 4 block.
    return large.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage restingMark(double scale) {
    QImage full = blank(QSize(qRound(1024 * scale), qRound(1024 * scale)));
    {
        QPainter painter(&full);
        painter.scale(scale, scale);
        MarkShape::drawGlyph(painter, MarkBeat::pose(0));
    }
    QRect ink;
    for (int y = 0; y < full.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(full.constScanLine(y));
        for (int x = 0; x < full.width(); ++x)
            if (qAlpha(line[x]) > 0) ink |= QRect(x, y, 1, 1);
    }
    return full.copy(ink);
}

QImage appIcon(int size) {
    QImage icon = blank(QSize(size, size));
    if (icon.isNull()) return icon;
    const double unit = size / 1024.0;
    QImage mark = blank(icon.size());
    {
        QPainter painter(&mark);
        painter.scale(unit, unit);
        painter.translate(kInset, kInset);
        painter.scale(kTile / 1024, kTile / 1024);
        MarkShape::drawGlyph(painter, MarkBeat::pose(0));
        // The black mask becomes white ink of the same opacity.
        painter.resetTransform();
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(mark.rect(), Qt::white);
    }
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(unit, unit);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgb(kClay));
    painter.drawRoundedRect(QRectF(kInset, kInset, kTile, kTile), kCorner, kCorner);
    painter.resetTransform();
    painter.drawImage(0, 0, mark);
    return icon;
}

QByteArray appIconSvg() {
    const MarkBeat::Pose rest = MarkBeat::pose(0);
    const QColor clay = QColor::fromRgb(kClay);
    QString svg;
    svg += QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1024\" height=\"1024\" "
        "viewBox=\"0 0 1024 1024\">\n");
    svg += QStringLiteral(
               "  <rect x=\"%1\" y=\"%1\" width=\"%2\" height=\"%2\" rx=\"%3\" fill=\"%4\"/>\n")
               .arg(kInset)
               .arg(kTile)
               .arg(kCorner)
               .arg(clay.name());
    svg += QStringLiteral("  <g transform=\"translate(%1 %1) scale(%2)\">\n")
               .arg(kInset)
               .arg(kTile / 1024, 0, 'g', 10);
    svg += QStringLiteral(
        "    <linearGradient id=\"fade\" gradientUnits=\"userSpaceOnUse\" x1=\"330\" y1=\"0\" "
        "x2=\"694\" y2=\"0\">\n"
        "      <stop offset=\"0\" stop-color=\"#fff\" stop-opacity=\"0\"/>\n"
        "      <stop offset=\"0.2\" stop-color=\"#fff\" stop-opacity=\"0.55\"/>\n"
        "      <stop offset=\"0.8\" stop-color=\"#fff\" stop-opacity=\"0.55\"/>\n"
        "      <stop offset=\"1\" stop-color=\"#fff\" stop-opacity=\"0\"/>\n"
        "    </linearGradient>\n");
    svg += QStringLiteral(
               "    <path d=\"%1\" fill=\"none\" stroke=\"url(#fade)\" stroke-width=\"30\" "
               "stroke-linecap=\"round\"/>\n")
               .arg(svgPath(MarkShape::line(rest.waveHeight)));
    svg += QStringLiteral("    <path d=\"%1Z\" fill=\"#fff\" fill-opacity=\"0.85\"/>\n")
               .arg(svgPath(MarkShape::column(rest.waveHeight)));
    svg += QStringLiteral("    <circle cx=\"512\" cy=\"%1\" r=\"%2\" fill=\"#fff\"/>\n")
               .arg(rest.dotY)
               .arg(rest.dotRadius);
    svg += QStringLiteral("  </g>\n</svg>\n");
    return svg.toUtf8();
}

QImage stored(const QString& name, int scale) {
    const QString suffix = scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale);
    QImage image = readPng(QStringLiteral(":/tolvi/brand/") + name + suffix + QStringLiteral(".png"));
    if (image.isNull()) return image;
    // The loader gives an "@2x" file a device pixel ratio of 2, which would
    // make every painter draw it at half its size; callers get plain pixels.
    image.setDevicePixelRatio(1);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace tolvi::MarkPictures
