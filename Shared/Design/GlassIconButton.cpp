#include "Shared/Design/GlassIconButton.h"

#include <QPainter>

#include "Core/AppLanguage.h"
#include "Shared/Design/Symbols.h"
#include "Shared/Design/Theme.h"

namespace tolvi {

GlassCircleButton::GlassCircleButton(const QString& title, const QString& symbol, Look look,
                                     std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), look_(look) {
    setTitle(title);
    setFixedSize(look_.side, look_.side);
    setFocusPolicy(Qt::TabFocus);
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void GlassCircleButton::setTitle(const QString& title) {
    const QString text = vorodudov::appText(title);
    setAccessibleName(text);
    setToolTip(text);
}

void GlassCircleButton::setSymbol(const QString& symbol) {
    if (symbol_ == symbol) return;
    symbol_ = symbol;
    update();
}

Glass::Interaction GlassCircleButton::interaction() const {
    if (!look_.interactive || !isEnabled()) return Glass::Interaction::none;
    if (isDown()) return Glass::Interaction::pressed;
    return hovered_ ? Glass::Interaction::hovered : Glass::Interaction::none;
}

void GlassCircleButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    if (look_.interactive) update();
    QAbstractButton::enterEvent(event);
}

void GlassCircleButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    if (look_.interactive) update();
    QAbstractButton::leaveEvent(event);
}

void GlassCircleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    Glass::paintRegular(painter, Glass::path(rect(), Glass::Shape::circle), Theme::isDark(pal),
                        interaction());
    QColor ink = isEnabled() ? Theme::primary(pal) : Theme::tertiary(pal);
    // A plain button dims its label while it is held down.
    if (isDown() && !look_.interactive) ink.setAlphaF(ink.alphaF() * 0.6);
    const qreal s = look_.symbolSize;
    const QRectF box(width() / 2.0 - s / 2, height() / 2.0 - s / 2, s, s);
    Symbols::paint(painter, box, symbol_, ink);
}

GlassIconButton::GlassIconButton(const QString& title, const QString& symbol,
                                 std::function<void()> action, QWidget* parent)
    : GlassCircleButton(title, symbol, Look{}, std::move(action), parent) {}

}  // namespace tolvi
