#include "Linux/Tray/CountdownLabel.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>

#include "Shared/Design/ReduceMotion.h"
#include "Shared/Design/Typography.h"

namespace tolvi {

CountdownLabel::CountdownLabel(QWidget* parent) : QWidget(parent) {
    font_ = uiFont(56, FontWeight::light, true);
    font_.setLetterSpacing(QFont::AbsoluteSpacing, -1);
    slide_.setStartValue(0.0);
    slide_.setEndValue(1.0);
    slide_.setDuration(280);
    slide_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&slide_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CountdownLabel::setText(const QString& text) {
    if (text == text_) return;
    previous_ = text_;
    text_ = text;
    setAccessibleName(text);
    slide_.stop();
    if (!previous_.isEmpty() && previous_.size() == text_.size() && !ReduceMotion::enabled()) {
        slide_.start();
    }
    updateGeometry();
    update();
}

void CountdownLabel::setTextNow(const QString& text) {
    slide_.stop();
    previous_.clear();
    if (text == text_) {
        update();
        return;
    }
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void CountdownLabel::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

QSize CountdownLabel::sizeHint() const {
    const QFontMetricsF metrics(font_);
    return QSize(int(std::ceil(metrics.horizontalAdvance(text_))),
                 int(std::ceil(metrics.height())));
}

void CountdownLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font_);
    painter.setClipRect(rect());
    const QFontMetricsF metrics(font_);
    const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    const QColor ink = color_.isValid() ? color_ : palette().color(QPalette::WindowText);
    const bool moving = sliding();
    const qreal t = moving ? slide_.currentValue().toReal() : 1.0;
    const qreal drop = metrics.height() * 0.6;
    qreal x = 0;
    for (int i = 0; i < text_.size(); ++i) {
        const QString glyph = text_.mid(i, 1);
        const qreal advance = metrics.horizontalAdvance(glyph);
        const bool changed = moving && i < previous_.size() && previous_.at(i) != text_.at(i);
        if (changed) {
            QColor old = ink;
            old.setAlphaF(ink.alphaF() * (1 - t));
            painter.setPen(old);
            painter.drawText(QPointF(x, baseline + drop * t), previous_.mid(i, 1));
            QColor fresh = ink;
            fresh.setAlphaF(ink.alphaF() * t);
            painter.setPen(fresh);
            painter.drawText(QPointF(x, baseline - drop * (1 - t)), glyph);
        } else {
            painter.setPen(ink);
            painter.drawText(QPointF(x, baseline), glyph);
        }
        x += advance;
    }
}

}  // namespace tolvi
