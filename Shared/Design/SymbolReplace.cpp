#include "Shared/Design/SymbolReplace.h"

#include <QPainter>
#include <algorithm>

#include "Shared/Design/Spring.h"
#include "Shared/Design/Symbols.h"

namespace tolvi {

namespace {

void paintShown(QPainter& painter, const QRectF& glyph, const QString& name, const QColor& color,
                qreal shown) {
    if (shown <= 0 || name.isEmpty()) return;
    painter.save();
    painter.setOpacity(painter.opacity() * shown);
    const qreal scale = SymbolReplace::kSmallest + (1 - SymbolReplace::kSmallest) * shown;
    painter.translate(glyph.center());
    painter.scale(scale, scale);
    painter.translate(-glyph.center());
    Symbols::paint(painter, glyph, name, color);
    painter.restore();
}

}  // namespace

SymbolReplace::SymbolReplace(QObject* parent)
    : QObject(parent), spring_(new Spring(kResponse, 1.0, this)) {
    spring_->jumpTo(1.0);
    connect(spring_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        amount_ = std::clamp(value.toReal(), 0.0, 1.0);
        if (amount_ >= 1) previous_.clear();
        emit changed();
    });
}

void SymbolReplace::setSymbol(const QString& name, bool animate) {
    if (name == symbol_) return;
    if (symbol_.isEmpty()) {
        symbol_ = name;
        emit changed();
        return;
    }
    previous_ = symbol_;
    symbol_ = name;
    amount_ = 0;
    spring_->jumpTo(0.0);
    spring_->animateTo(1.0);
    if (!animate) spring_->finishNow();
    emit changed();
}

void SymbolReplace::paint(QPainter& painter, const QRectF& glyph, const QColor& color) const {
    if (amount_ >= 1 || previous_.isEmpty()) {
        if (!symbol_.isEmpty()) Symbols::paint(painter, glyph, symbol_, color);
        return;
    }
    // The old symbol is gone before the new one is whole; they overlap in between.
    const qreal span = 1 - kOverlap;
    paintShown(painter, glyph, previous_, color, 1 - std::clamp(amount_ / span, 0.0, 1.0));
    paintShown(painter, glyph, symbol_, color, std::clamp((amount_ - kOverlap) / span, 0.0, 1.0));
}

}  // namespace tolvi
