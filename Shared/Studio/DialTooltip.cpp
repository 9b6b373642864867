#include "Shared/Studio/DialTooltip.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "Core/FocusRecord.h"
#include "Shared/History/AppIconView.h"
#include "Shared/History/AppIcons.h"
#include "Shared/History/SpokenDuration.h"
#include "Shared/Design/Glass.h"
#include "Shared/Design/Theme.h"
#include "Shared/Design/Typography.h"

namespace tolvi {

namespace {

// Not read: the dial's own value says what it shows.
class SilentAccessible : public QAccessibleWidget {
public:
    explicit SilentAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

QAccessibleInterface* accessibleFactory(const QString&, QObject* object) {
    if (auto* tooltip = qobject_cast<DialTooltip*>(object)) return new SilentAccessible(tooltip);
    return nullptr;
}

constexpr int kFadeMilliseconds = 200;

}  // namespace

DialTooltip::DialTooltip(QWidget* host, AppIcons* icons)
    : QWidget(host), icons_(icons ? icons : &AppIcons::shared()), fade_(this) {
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    fade_.setDuration(kFadeMilliseconds);
    fade_.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        opacity_ = value.toReal();
        update();
    });
    connect(&fade_, &QVariantAnimation::finished, this, [this] {
        if (!presented_) hide();
    });
}

QFont DialTooltip::nameFont() const {
    return uiFont(kCalloutSize, FontWeight::semibold);
}

QFont DialTooltip::durationFont() const {
    return uiFont(kCalloutSize, FontWeight::regular, true);
}

QSize DialTooltip::sizeHint() const {
    const QFontMetricsF name(nameFont()), duration(durationFont());
    const qreal width = kIconSize + kSpacing + name.horizontalAdvance(name_) + kSpacing +
                        duration.horizontalAdvance(duration_);
    const qreal height = std::max<qreal>({qreal(kIconSize), name.height(), duration.height()});
    return {int(std::ceil(width)) + 2 * kPaddingX, int(std::ceil(height)) + 2 * kPaddingY};
}

void DialTooltip::present(const QString& app, const QColor& color, double seconds, QPoint pointer) {
    if (app != app_ || color != color_ || seconds != seconds_ || name_.isEmpty()) {
        app_ = app;
        color_ = color;
        seconds_ = seconds;
        name_ = vorodudov::ActivityName::display(app);
        duration_ = spokenDuration(seconds, false);
        update();
    }
    const QSize size = sizeHint();
    setGeometry(pointer.x() - size.width() / 2, pointer.y() - kAbovePointer - size.height(),
                size.width(), size.height());
    raise();
    if (!presented_) {
        presented_ = true;
        show();
        fadeTo(1);
    }
}

void DialTooltip::dismiss() {
    if (!presented_) return;
    presented_ = false;
    fadeTo(0);
}

void DialTooltip::fadeTo(qreal target) {
    fade_.stop();
    if (!isVisible() && target == 0) return;
    fade_.setStartValue(opacity_);
    fade_.setEndValue(target);
    fade_.start();
}

void DialTooltip::relabel() {
    if (app_.isEmpty()) return;
    name_ = vorodudov::ActivityName::display(app_);
    duration_ = spokenDuration(seconds_, false);
    if (presented_) {
        const QPoint bottomCentre(geometry().center().x(), geometry().bottom() + 1);
        const QSize size = sizeHint();
        setGeometry(bottomCentre.x() - size.width() / 2, bottomCentre.y() - size.height(),
                    size.width(), size.height());
    }
    update();
}

void DialTooltip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(opacity_);
    const QPalette& colors = palette();
    Glass::paintRegular(painter, Glass::path(QRectF(rect()), Glass::Shape::capsule),
                        Theme::isDark(colors));

    const qreal middle = height() / 2.0;
    qreal x = kPaddingX;
    AppIconView::paint(painter, QRectF(x, middle - kIconSize / 2.0, kIconSize, kIconSize), app_,
                       color_, colors, *icons_);
    x += kIconSize + kSpacing;
    // Application names are outside text: drawn as they are, never as markup.
    painter.setFont(nameFont());
    painter.setPen(Theme::primary(colors));
    const qreal nameWidth = QFontMetricsF(nameFont()).horizontalAdvance(name_);
    painter.drawText(QRectF(x, 0, nameWidth + 1, height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name_);
    x += nameWidth + kSpacing;
    painter.setFont(durationFont());
    painter.setPen(Theme::secondary(colors));
    painter.drawText(QRectF(x, 0, width() - x, height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, duration_);
}

}  // namespace tolvi
