#include "Shared/Settings/FormSwitch.h"

#include <QPainter>
#include <QPainterPath>

#include "Shared/Design/DezedEdire.h"
#include "Shared/Design/Theme.h"

namespace tolvi {

namespace {
constexpr int kWidth = 34;
constexpr int kHeight = 20;
}  // namespace

FormSwitch::FormSwitch(QWidget* parent) : QCheckBox(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize FormSwitch::sizeHint() const {
    return {kWidth + 4, kHeight + 4};
}

bool FormSwitch::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void FormSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.4);
    const QRectF track(2, 2, kWidth, kHeight);
    QColor off = Theme::primary(palette());
    off.setAlphaF(0.14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? DezedEdire::clay() : off);
    painter.drawRoundedRect(track, kHeight / 2.0, kHeight / 2.0);
    if (hasFocus()) {
        QColor ring = DezedEdire::clay();
        ring.setAlphaF(0.5);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), kHeight / 2.0 + 1, kHeight / 2.0 + 1);
        painter.setPen(Qt::NoPen);
    }
    const qreal knob = kHeight - 4;
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

}  // namespace tolvi
