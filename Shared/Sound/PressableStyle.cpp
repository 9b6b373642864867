#include "Shared/Sound/PressableStyle.h"

#include <QAbstractButton>
#include <QPainter>

#include "Shared/Design/Spring.h"

namespace tolvi {

PressableStyle::PressableStyle(QAbstractButton* button)
    : QObject(button), button_(button), spring_(new Spring(0.15, 0.85, this)) {
    connect(spring_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        amount_ = value.toReal();
        button_->update();
    });
    spring_->jumpTo(0.0);
    connect(button, &QAbstractButton::pressed, this, [this] { spring_->animateTo(1.0); });
    connect(button, &QAbstractButton::released, this, [this] { spring_->animateTo(0.0); });
}

qreal PressableStyle::scale() const {
    return 1 + (kPressedScale - 1) * amount_;
}

qreal PressableStyle::opacity() const {
    return 1 + (kPressedOpacity - 1) * amount_;
}

void PressableStyle::apply(QPainter& painter, const QRectF& rect) const {
    const QPointF centre = rect.center();
    painter.translate(centre);
    painter.scale(scale(), scale());
    painter.translate(-centre);
    painter.setOpacity(painter.opacity() * std::clamp(opacity(), 0.0, 1.0));
}

}  // namespace tolvi
