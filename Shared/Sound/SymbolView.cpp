#include "Shared/Sound/SymbolView.h"

#include <QPainter>
#include <cmath>

#include "Shared/Sound/SoundAccessibility.h"
#include "Shared/Design/Symbols.h"

namespace tolvi {

SymbolView::SymbolView(const QString& symbol, qreal size, const QColor& color, QWidget* parent)
    : QWidget(parent), symbol_(symbol), size_(size), color_(color) {
    SoundAccessibility::hide(this);
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Symbols::paint(painter, QRectF(0, 0, size_, size_), symbol_, color_);
}

}  // namespace tolvi
