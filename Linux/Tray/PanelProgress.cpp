#include "Linux/Tray/PanelProgress.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "Core/AppLanguage.h"
#include "Shared/Design/Theme.h"

namespace tolvi {

namespace {

class ProgressAccessible : public QAccessibleWidget {
public:
    explicit ProgressAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::ProgressBar) {}
    QString text(QAccessible::Text t) const override {
        auto* bar = static_cast<PanelProgress*>(widget());
        if (t == QAccessible::Name) return vorodudov::appText(QStringLiteral("Progress"));
        if (t == QAccessible::Value) return bar->valueText();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 0; }
};

QAccessibleInterface* progressFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("tolvi::PanelProgress") && object && object->isWidgetType()) {
        return new ProgressAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

}  // namespace

PanelProgress::PanelProgress(QWidget* parent) : QWidget(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(progressFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PanelProgress::setProgress(double progress) {
    if (progress == progress_) return;
    const QString before = valueText();
    progress_ = progress;
    update();
    if (valueText() != before && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, valueText());
        QAccessible::updateAccessibility(&event);
    }
}

void PanelProgress::setFill(const QColor& fill) {
    if (fill == fill_) return;
    fill_ = fill;
    update();
}

qreal PanelProgress::fillWidth() const {
    const double share = std::isfinite(progress_) ? std::min(std::max(progress_, 0.0), 1.0) : 0.0;
    return share * width();
}

QString PanelProgress::valueText(double progress) {
    // Finite and clamped like the fill before it is rounded; a stray value reads as 0.
    const double share = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    const auto whole = static_cast<long long>(std::round(share * 100));
    return vorodudov::appText(QStringLiteral("%lld%"))
        .replace(QStringLiteral("%lld"), QString::number(whole));
}

QString PanelProgress::valueText() const {
    return valueText(progress_);
}

void PanelProgress::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal r = height() / 2.0;
    QColor track = Theme::primary(palette());
    track.setAlphaF(0.08);
    painter.setBrush(track);
    painter.drawRoundedRect(QRectF(rect()), r, r);
    const qreal w = fillWidth();
    if (w <= 0) return;
    painter.setBrush(fill_);
    painter.drawRoundedRect(QRectF(0, 0, w, height()), std::min(r, w / 2), r);
}

}  // namespace tolvi
