#include "Linux/Tray/PaintedButton.h"

#include <QPainter>

namespace tolvi {

PaintedButton::PaintedButton(const QString& name, Paint paint, QWidget* parent)
    : QAbstractButton(parent), paint_(std::move(paint)) {
    setAccessibleName(name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void PaintedButton::setPaint(Paint paint) {
    paint_ = std::move(paint);
    update();
}

void PaintedButton::setOpacity(qreal opacity) {
    if (qFuzzyCompare(opacity, opacity_)) return;
    opacity_ = opacity;
    update();
}

void PaintedButton::setScale(qreal scale) {
    if (qFuzzyCompare(scale, scale_)) return;
    scale_ = scale;
    update();
}

QSize PaintedButton::sizeHint() const {
    return preferred_;
}

void PaintedButton::setPreferredSize(QSize size) {
    preferred_ = size;
    updateGeometry();
}

void PaintedButton::paintEvent(QPaintEvent*) {
    if (!paint_ || opacity_ <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    const QRectF box = rect();
    if (!qFuzzyCompare(scale_, 1.0)) {
        painter.translate(box.center());
        painter.scale(scale_, scale_);
        painter.translate(-box.center());
    }
    paint_(painter, box, *this);
}

}  // namespace tolvi
