#include "Shared/Design/Glass.h"

#include <QLinearGradient>
#include <QPainter>

namespace tolvi::Glass {

QPainterPath path(const QRectF& rect, Shape shape, qreal radius) {
    QPainterPath p;
    switch (shape) {
        case Shape::capsule: {
            const qreal r = std::min(rect.width(), rect.height()) / 2;
            p.addRoundedRect(rect, r, r);
            break;
        }
        case Shape::circle: {
            const qreal d = std::min(rect.width(), rect.height());
            p.addEllipse(QRectF(rect.center().x() - d / 2, rect.center().y() - d / 2, d, d));
            break;
        }
        case Shape::roundedRectangle:
            p.addRoundedRect(rect, radius, radius);
            break;
    }
    return p;
}

qreal fillOpacity(bool dark, Interaction interaction) {
    const qreal base = dark ? 0.10 : 0.60;
    switch (interaction) {
        case Interaction::none:
            return base;
        case Interaction::hovered:
            return base + 0.08;
        case Interaction::pressed:
            return base + 0.14;
    }
    return base;
}

QColor borderColor(bool dark) {
    return dark ? QColor::fromRgbF(1, 1, 1, 0.16) : QColor::fromRgbF(0, 0, 0, 0.06);
}

namespace {
// The hairline lies inside the shape, so the fill and the border never spill
// past the outline callers measure.
void strokeInside(QPainter& painter, const QPainterPath& path, const QColor& color) {
    painter.save();
    painter.setClipPath(path, Qt::IntersectClip);
    painter.setPen(QPen(color, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}
}  // namespace

void paintRegular(QPainter& painter, const QPainterPath& path, bool dark, Interaction interaction) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, fillOpacity(dark, interaction)));
    painter.drawPath(path);
    painter.restore();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    strokeInside(painter, path, borderColor(dark));
    painter.restore();
}

void paintTinted(QPainter& painter, const QPainterPath& path, bool dark, const QColor& tint,
                 Interaction interaction) {
    paintRegular(painter, path, dark, interaction);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawPath(path);
    painter.restore();
}

void paintProminent(QPainter& painter, const QPainterPath& path, const QColor& accent) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    painter.drawPath(path);
    const QRectF box = path.boundingRect();
    QLinearGradient highlight(box.topLeft(), QPointF(box.left(), box.center().y()));
    highlight.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.15));
    highlight.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
    painter.setBrush(highlight);
    painter.drawPath(path);
    painter.restore();
}

}  // namespace tolvi::Glass
