#include "Shared/Sound/ScrubBar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>
#include <cmath>

#include "Core/AppLanguage.h"
#include "Shared/Design/Glass.h"
#include "Shared/Design/Shadow.h"
#include "Shared/Design/Spring.h"

namespace tolvi {

namespace {

double clamp01(double x) {
    return std::isfinite(x) ? std::clamp(x, 0.0, 1.0) : 0.0;
}

// The bar as one slider element: its label, its value text, and the
// adjustable actions.
class ScrubBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ScrubBarAccessible(ScrubBar* bar) : QAccessibleWidget(bar, QAccessible::Slider) {}

    ScrubBar* bar() const { return static_cast<ScrubBar*>(widget()); }

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return bar()->label();
        if (t == QAccessible::Value) return bar()->valueText();
        return QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return bar()->shown(); }
    void setCurrentValue(const QVariant& value) override { bar()->choose(value.toDouble()); }
    QVariant maximumValue() const override { return 1.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 0.05; }

    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    void doAction(const QString& name) override {
        if (name == increaseAction()) bar()->increment();
        if (name == decreaseAction()) bar()->decrement();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* scrubBarAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("tolvi::ScrubBar") && object && object->isWidgetType()) {
        return new ScrubBarAccessible(static_cast<ScrubBar*>(object));
    }
    return nullptr;
}

}  // namespace

ScrubBar::ScrubBar(double value, const QString& label, std::function<void(double)> onChange,
                   QWidget* parent)
    : QWidget(parent),
      value_(value),
      label_(vorodudov::appText(label)),
      onChange_(std::move(onChange)),
      spring_(new Spring(0.15, 0.85, this)) {
    static const bool installed = [] {
        QAccessible::installFactory(scrubBarAccessible);
        return true;
    }();
    (void)installed;
    setAccessibleName(label_);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    spring_->jumpTo(0.0);
    connect(spring_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        activeAmount_ = v.toReal();
        update();
    });
}

void ScrubBar::setLabel(const QString& label) {
    label_ = vorodudov::appText(label);
    setAccessibleName(label_);
}

void ScrubBar::setValue(double value) {
    if (value_ == value || (std::isnan(value_) && std::isnan(value))) return;
    const double before = shown();
    value_ = value;
    if (shown() != before) {
        update();
        if (QAccessible::isActive()) {
            QAccessibleValueChangeEvent event(this, shown());
            QAccessible::updateAccessibility(&event);
        }
    }
}

double ScrubBar::shown() const {
    return clamp01(dragging_ ? *dragging_ : value_);
}

QString ScrubBar::valueText() const {
    const long long percent = std::llround(shown() * 100);
    QString text = vorodudov::appText(QStringLiteral("%lld%"));
    return text.replace(QLatin1String("%lld"), QString::number(percent));
}

void ScrubBar::choose(double fraction) {
    if (!std::isfinite(fraction)) return;
    if (onChange_) onChange_(std::clamp(fraction, 0.0, 1.0));
}

void ScrubBar::increment() {
    choose(std::min(clamp01(value_) + 0.05, 1.0));
}

void ScrubBar::decrement() {
    choose(std::max(clamp01(value_) - 0.05, 0.0));
}

QRectF ScrubBar::trackRect() const {
    const qreal thickness = 4 + activeAmount_;
    return {qreal(kOverhang), (height() - thickness) / 2,
            std::max<qreal>(0, width() - 2 * kOverhang), thickness};
}

double ScrubBar::fractionAt(qreal x) const {
    const qreal trackWidth = std::max<qreal>(width() - 2 * kOverhang, 1);
    return std::clamp((x - kOverhang) / trackWidth, 0.0, 1.0);
}

void ScrubBar::activeChanged() {
    spring_->animateTo(active() ? 1.0 : 0.0);
    update();
}

void ScrubBar::setHovering(bool hovering) {
    if (hovering_ == hovering) return;
    const bool was = active();
    hovering_ = hovering;
    if (active() != was) activeChanged();
}

void ScrubBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const bool was = active();
    dragging_ = fractionAt(event->position().x());
    if (active() != was) activeChanged();
    update();
}

void ScrubBar::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return QWidget::mouseMoveEvent(event);
    dragging_ = fractionAt(event->position().x());
    update();
}

void ScrubBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragging_) return QWidget::mouseReleaseEvent(event);
    const double chosen = *dragging_;
    dragging_.reset();
    hovering_ = rect().contains(event->position().toPoint());
    activeChanged();
    if (onChange_) onChange_(chosen);
}

void ScrubBar::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QWidget::enterEvent(event);
}

void ScrubBar::leaveEvent(QEvent* event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

void ScrubBar::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Right:
        case Qt::Key_Up:
            increment();
            return;
        case Qt::Key_Left:
        case Qt::Key_Down:
            decrement();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void ScrubBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = trackRect();
    const double fraction = shown();
    painter.fillPath(Glass::path(track, Glass::Shape::capsule), QColor::fromRgbF(1, 1, 1, 0.22));
    const QRectF fill(track.left(), track.top(), std::max(track.width() * fraction, 0.0),
                      track.height());
    if (fill.width() > 0) {
        painter.fillPath(Glass::path(fill, Glass::Shape::capsule), Qt::white);
    }
    if (activeAmount_ > 0.001) {
        const QPointF centre(track.left() + track.width() * fraction, height() / 2.0);
        QPainterPath knob;
        knob.addEllipse(centre, 6, 6);
        painter.setOpacity(std::clamp(activeAmount_, 0.0, 1.0));
        Shadow::paint(painter, knob, QColor::fromRgbF(0, 0, 0, 0.30), 3);
        painter.fillPath(knob, Qt::white);
    }
}

}  // namespace tolvi
