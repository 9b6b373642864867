#include "Shared/Studio/StartButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "Shared/Design/DezedEdire.h"
#include "Shared/Design/Glass.h"
#include "Shared/Design/Symbols.h"
#include "Shared/Design/Typography.h"

namespace tolvi {

namespace {
QColor blend(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}
}  // namespace

StartButton::StartButton(bool compact, QWidget* parent)
    : QAbstractButton(parent), compact_(compact) {
    setFocusPolicy(Qt::TabFocus);
    setFont(uiFont(kFontSize, FontWeight::medium));
}

void StartButton::setLabel(const QString& title, const QString& symbol) {
    if (title == text() && symbol == symbol_) return;
    symbol_ = symbol;
    setText(title);  // also the accessible name
    updateGeometry();
    update();
}

void StartButton::setAccentMix(double mix) {
    if (mix == mix_) return;
    mix_ = mix;
    update();
}

QColor StartButton::accent() const {
    if (mix_ <= 0) return DezedEdire::clay();
    if (mix_ >= 1) return DezedEdire::forest();
    return blend(DezedEdire::clay(), DezedEdire::forest(), mix_);
}

void StartButton::setCompact(bool compact) {
    if (compact == compact_) return;
    compact_ = compact;
    updateGeometry();
}

int StartButton::contentWidth() const {
    const qreal advance = QFontMetricsF(font()).horizontalAdvance(text());
    return int(std::ceil(kSymbolSize + kSymbolGap + advance));
}

QSize StartButton::sizeHint() const {
    const int minimum = compact_ ? 120 : 144;
    return {std::max(minimum, contentWidth() + 2 * kSidePadding), kHeight};
}

void StartButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void StartButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void StartButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath capsule = Glass::path(QRectF(rect()), Glass::Shape::capsule);
    Glass::paintProminent(painter, capsule, accent());
    if (isDown() || hovered_) {
        // Held: a little darker; under the pointer: a little lighter.
        painter.fillPath(
            capsule, isDown() ? QColor::fromRgbF(0, 0, 0, 0.12) : QColor::fromRgbF(1, 1, 1, 0.08));
    }

    const int content = contentWidth();
    const qreal left = (width() - content) / 2.0;
    const QRectF box(left, (height() - kSymbolSize) / 2.0, kSymbolSize, kSymbolSize);
    Symbols::paint(painter, box, symbol_, Qt::white);
    painter.setPen(Qt::white);
    painter.setFont(font());
    const QRectF textBox(left + kSymbolSize + kSymbolGap, 0, width(), height());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

}  // namespace tolvi
