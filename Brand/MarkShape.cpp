#include "Brand/MarkShape.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>

namespace tolvi::MarkShape {

QPainterPath line(double h) {
    QPainterPath path(QPointF(150, 690));
    path.cubicTo(QPointF(350, 690), QPointF(420, 690 - 6 * h), QPointF(452, 690 - 60 * h));
    path.cubicTo(QPointF(478, 690 - 104 * h), QPointF(490, 690 - 210 * h),
                 QPointF(503, 690 - 238 * h));
    path.cubicTo(QPointF(507, 690 - 247 * h), QPointF(517, 690 - 247 * h),
                 QPointF(521, 690 - 238 * h));
    path.cubicTo(QPointF(534, 690 - 210 * h), QPointF(546, 690 - 104 * h),
                 QPointF(572, 690 - 60 * h));
    path.cubicTo(QPointF(604, 690 - 6 * h), QPointF(674, 690), QPointF(874, 690));
    return path;
}

QPainterPath column(double h) {
    QPainterPath path(QPointF(400, 690));
    path.cubicTo(QPointF(430, 690 - 4 * h), QPointF(440, 690 - 30 * h), QPointF(452, 690 - 60 * h));
    path.cubicTo(QPointF(478, 690 - 104 * h), QPointF(490, 690 - 210 * h),
                 QPointF(503, 690 - 238 * h));
    path.cubicTo(QPointF(507, 690 - 247 * h), QPointF(517, 690 - 247 * h),
                 QPointF(521, 690 - 238 * h));
    path.cubicTo(QPointF(534, 690 - 210 * h), QPointF(546, 690 - 104 * h),
                 QPointF(572, 690 - 60 * h));
    path.cubicTo(QPointF(584, 690 - 30 * h), QPointF(594, 690 - 4 * h), QPointF(624, 690));
    path.closeSubpath();
    path.setFillRule(Qt::WindingFill);
    return path;
}

void drawGlyph(QPainter& painter, const MarkBeat::Pose& pose) {
    const double h = pose.waveHeight;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    // The line: a 30-unit round-capped stroke, painted with a gradient that
    // fades in from x 330 and out by x 694. Filling the stroke's outline is
    // the same as clipping to it and painting the gradient, with smooth edges.
    QPainterPathStroker stroker;
    stroker.setWidth(30);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath outline = stroker.createStroke(line(h));
    outline.setFillRule(Qt::WindingFill);
    QLinearGradient fade(QPointF(330, 0), QPointF(694, 0));
    fade.setColorAt(0.0, QColor(0, 0, 0, 0));
    fade.setColorAt(0.2, QColor::fromRgbF(0, 0, 0, 0.55f));
    fade.setColorAt(0.8, QColor::fromRgbF(0, 0, 0, 0.55f));
    fade.setColorAt(1.0, QColor(0, 0, 0, 0));
    painter.fillPath(outline, fade);

    if (h > 0.01) painter.fillPath(column(h), QColor::fromRgbF(0, 0, 0, 0.85f));

    if (pose.dotAlpha > 0) {
        QPainterPath dot;
        dot.addEllipse(QPointF(512, pose.dotY), pose.dotRadius, pose.dotRadius);
        painter.fillPath(dot, QColor::fromRgbF(0, 0, 0, float(std::min(pose.dotAlpha, 1.0))));
    }
    painter.restore();
}

}  // namespace tolvi::MarkShape
