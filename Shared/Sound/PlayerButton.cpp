#include "Shared/Sound/PlayerButton.h"

#include <QPainter>

#include "Core/AppLanguage.h"
#include "Shared/Sound/PressableStyle.h"
#include "Shared/Design/DezedEdire.h"
#include "Shared/Design/Symbols.h"

namespace tolvi {

PlayerButton::PlayerButton(const QString& title, const QString& symbol, qreal size, bool active,
                           std::function<void()> action, QWidget* parent)
    : SoundButton(parent), symbol_(symbol), size_(size), active_(active) {
    setTitle(title);
    setFixedSize(kSide, kSide);
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void PlayerButton::setTitle(const QString& title) {
    const QString text = vorodudov::appText(title);
    setAccessibleName(text);
    setToolTip(text);
}

void PlayerButton::setSymbol(const QString& symbol) {
    if (symbol_ == symbol) return;
    symbol_ = symbol;
    update();
}

void PlayerButton::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    update();
}

QColor PlayerButton::ink() const {
    if (active_) return DezedEdire::clayOnArt();
    return QColor::fromRgbF(1, 1, 1, isEnabled() ? 0.90 : 0.35);
}

void PlayerButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    press()->apply(painter, rect());
    const QColor color = ink();
    const QRectF box(width() / 2.0 - size_ / 2, height() / 2.0 - size_ / 2, size_, size_);
    Symbols::paint(painter, box, symbol_, color);
    if (active_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(DezedEdire::clayOnArt());
        painter.drawEllipse(QRectF(width() / 2.0 - 2, height() - 4 - 4, 4, 4));
    }
    if (showsFocus()) {
        // Reached by Tab: a thin ring shows where Space or Enter will act.
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.6f), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(rect()).adjusted(4, 4, -4, -4));
    }
}

}  // namespace tolvi
