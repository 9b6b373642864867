#include "Shared/Design/CapsuleSegments.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "Shared/Design/Glass.h"
#include "Shared/Design/Shadow.h"
#include "Shared/Design/Spring.h"
#include "Shared/Design/Theme.h"
#include "Shared/Design/Typography.h"

namespace tolvi {

// A segment is an invisible radio button over its part of the capsule: the
// capsule paints everything, the button takes clicks, focus and the
// accessibility of a radio button. Its checked state is the capsule's
// selection, never toggled by a click.
class CapsuleSegments::Segment : public QRadioButton {
public:
    Segment(const QString& label, QWidget* parent) : QRadioButton(label, parent) {
        // Exclusive, so assistive technology sees radio buttons.
        setAutoExclusive(true);
        setCheckable(true);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {}
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void nextCheckState() override {}
};

namespace {
QAccessibleInterface* capsuleAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("tolvi::CapsuleSegments") && object && object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Grouping);
    }
    return nullptr;
}
}  // namespace

CapsuleSegments::CapsuleSegments(const QStringList& labels, const QList<QColor>& accents,
                                 const QString& accessibleName, QWidget* parent)
    : QWidget(parent), accents_(accents), slide_(new Spring(0.2, 0.85, this)) {
    static const bool installed = [] {
        QAccessible::installFactory(capsuleAccessible);
        return true;
    }();
    (void)installed;
    setAccessibleName(accessibleName);
    for (int i = 0; i < labels.size(); ++i) {
        auto* segment = new Segment(labels[i], this);
        segment->setChecked(i == 0);
        connect(segment, &QAbstractButton::clicked, this, [this, i] { emit segmentPressed(i); });
        segments_.append(segment);
    }
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        position_ = value.toReal();
        update();
    });
    slide_->jumpTo(0.0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layoutSegments();
}

CapsuleSegments::~CapsuleSegments() = default;

QAbstractButton* CapsuleSegments::segment(int index) const {
    return index >= 0 && index < segments_.size() ? segments_[index] : nullptr;
}

void CapsuleSegments::setSelected(int index, bool animated) {
    if (index < 0 || index >= segments_.size()) return;
    const bool moved = index != selected_;
    selected_ = index;
    // Exclusive buttons: checking one unchecks the others.
    segments_[index]->setChecked(true);
    if (moved) {
        layoutSegments();
        if (animated) {
            slide_->animateTo(qreal(index));
        } else {
            slide_->jumpTo(qreal(index));
            position_ = index;
        }
        if (QAccessible::isActive()) {
            QAccessible::State state;
            state.checked = true;
            QAccessibleStateChangeEvent event(segments_[index], state);
            QAccessible::updateAccessibility(&event);
        }
    }
    update();
}

void CapsuleSegments::setLabels(const QStringList& labels) {
    for (int i = 0; i < segments_.size() && i < labels.size(); ++i)
        segments_[i]->setText(labels[i]);
    layoutSegments();
    update();
}

int CapsuleSegments::segmentWidth(int index) const {
    const QFont font =
        uiFont(kCalloutSize, index == selected_ ? FontWeight::semibold : FontWeight::regular);
    return QFontMetrics(font).horizontalAdvance(segments_[index]->text()) + 2 * kSidePadding;
}

QSize CapsuleSegments::sizeHint() const {
    int width = 2 * kMargin + kSpacing * std::max<int>(0, int(segments_.size()) - 1);
    for (int i = 0; i < segments_.size(); ++i) width += segmentWidth(i);
    return {width, kSegmentHeight + 2 * kMargin};
}

QRect CapsuleSegments::segmentRect(int index) const {
    if (index < 0 || index >= segments_.size()) return {};
    // Laid out from the left; the capsule is as wide as its segments need.
    int x = kMargin;
    for (int i = 0; i < index; ++i) x += segmentWidth(i) + kSpacing;
    const int top = (height() - kSegmentHeight) / 2;
    return {x, top, segmentWidth(index), kSegmentHeight};
}

QRectF CapsuleSegments::selectionRect() const {
    if (segments_.isEmpty()) return {};
    const qreal p = std::clamp(position_, 0.0, qreal(segments_.size() - 1));
    const int lower = static_cast<int>(std::floor(p));
    const int upper = std::min<int>(lower + 1, int(segments_.size()) - 1);
    const qreal f = p - lower;
    const QRectF from = segmentRect(lower), to = segmentRect(upper);
    // The spring overshoots a little past either end: let the capsule follow.
    const qreal over = position_ - p;
    QRectF r(from.left() + (to.left() - from.left()) * f, from.top(),
             from.width() + (to.width() - from.width()) * f, from.height());
    if (over != 0 && segments_.size() > 1) {
        const qreal step = segmentRect(1).left() - segmentRect(0).left();
        r.translate(over * step, 0);
    }
    return r;
}

void CapsuleSegments::layoutSegments() {
    for (int i = 0; i < segments_.size(); ++i) segments_[i]->setGeometry(segmentRect(i));
    updateGeometry();
}

void CapsuleSegments::resizeEvent(QResizeEvent*) {
    layoutSegments();
}

void CapsuleSegments::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange) update();
    QWidget::changeEvent(event);
}

int CapsuleSegments::nearestSegment(const QPoint& point) const {
    int best = -1;
    int bestDistance = 0;
    for (int i = 0; i < segments_.size(); ++i) {
        const QRect r = segmentRect(i);
        const int distance = point.x() < r.left()    ? r.left() - point.x()
                             : point.x() > r.right() ? point.x() - r.right()
                                                     : 0;
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// The margins and the gaps between segments belong to the nearest segment, so
// the whole capsule takes clicks.
void CapsuleSegments::mousePressEvent(QMouseEvent* event) {
    pressedIn_ =
        event->button() == Qt::LeftButton ? nearestSegment(event->position().toPoint()) : -1;
}

void CapsuleSegments::mouseReleaseEvent(QMouseEvent* event) {
    const int pressed = pressedIn_;
    pressedIn_ = -1;
    if (pressed < 0 || event->button() != Qt::LeftButton ||
        !rect().contains(event->position().toPoint()))
        return;
    if (nearestSegment(event->position().toPoint()) == pressed && isEnabled()) {
        segments_[pressed]->click();
    }
}

void CapsuleSegments::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const bool dark = Theme::isDark(pal);

    const QRectF capsule = QRectF(rect()).adjusted(0, 0, 0, 0);
    QColor back = Theme::primary(pal);
    back.setAlphaF(back.alphaF() * 0.06);
    painter.fillPath(Glass::path(capsule, Glass::Shape::capsule), back);

    if (!segments_.isEmpty()) {
        const QRectF selection = selectionRect();
        const QPainterPath shape = Glass::path(selection, Glass::Shape::capsule);
        Shadow::paint(painter, shape, QColor::fromRgbF(0, 0, 0, 0.10), 2, QPointF(0, 1));
        const QColor accent = accents_.value(selected_, pal.color(QPalette::Highlight));
        painter.fillPath(shape, dark ? accent : QColor(Qt::white));
    }

    for (int i = 0; i < segments_.size(); ++i) {
        const bool isSelected = i == selected_;
        const QColor accent = accents_.value(i, pal.color(QPalette::Highlight));
        const QColor color =
            isSelected ? (dark ? QColor(Qt::white) : accent) : Theme::secondary(pal);
        painter.setFont(
            uiFont(kCalloutSize, isSelected ? FontWeight::semibold : FontWeight::regular));
        painter.setPen(color);
        painter.drawText(segmentRect(i), Qt::AlignCenter | Qt::TextSingleLine,
                         segments_[i]->text());
    }
}

}  // namespace tolvi
