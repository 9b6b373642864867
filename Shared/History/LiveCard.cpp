#include "Shared/History/LiveCard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>
#include <numbers>

#include "Core/AppLanguage.h"
#include "Shared/History/AppChips.h"
#include "Shared/History/FlowSegment.h"
#include "Shared/History/FlowStrip.h"
#include "Shared/History/SpokenDuration.h"
#include "Shared/Design/DezedEdire.h"
#include "Shared/Design/ReduceMotion.h"
#include "Shared/Design/Symbols.h"
#include "Shared/Design/Theme.h"
#include "Shared/Design/Typography.h"

namespace tolvi {

using vorodudov::appText;
using vorodudov::FocusRecord;

// ---- The dot ----

PulseDot::PulseDot(QWidget* parent) : QWidget(parent), pulse_(new QVariantAnimation(this)) {
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    pulse_->setStartValue(0.0);
    pulse_->setEndValue(1.0);
    pulse_->setDuration(2 * kHalfPeriodMs);
    pulse_->setLoopCount(-1);
    connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // Out and back, eased at both ends: 1 → 0.35 → 1 every two seconds.
        const double t = value.toDouble();
        const double way = t < 0.5 ? 2 * t : 2 * (1 - t);
        const double eased = (1 - std::cos(std::numbers::pi * way)) / 2;
        const qreal next = 1 - 0.65 * eased;
        if (std::abs(next - opacity_) < 0.004) return;
        opacity_ = next;
        update();
    });
    connect(&ReduceMotion::instance(), &ReduceMotion::changed, this, &PulseDot::follow);
}

bool PulseDot::pulsing() const {
    return pulse_->state() == QAbstractAnimation::Running;
}

void PulseDot::follow() {
    QWidget* w = window();
    const bool minimised = w && (w->windowState() & Qt::WindowMinimized);
    const bool run = isVisible() && !minimised && !ReduceMotion::enabled();
    if (run && !pulsing()) {
        pulse_->start();
    } else if (!run && pulsing()) {
        pulse_->stop();
        opacity_ = 1;
        update();
    }
}

void PulseDot::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (window() != watchedWindow_) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = window();
        if (watchedWindow_ && watchedWindow_ != this) watchedWindow_->installEventFilter(this);
    }
    follow();
}

void PulseDot::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    follow();
}

bool PulseDot::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ && event->type() == QEvent::WindowStateChange) follow();
    return QWidget::eventFilter(watched, event);
}

void PulseDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setOpacity(opacity_);
    Symbols::paint(p, QRectF(rect()), QStringLiteral("circle.fill"), DezedEdire::sand());
}

// ---- The card ----

LiveCard::LiveCard(FocusRecord record, AppPalette palette, QWidget* parent)
    : QWidget(parent), record_(std::move(record)), palette_(std::move(palette)) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column_->setSpacing(kSpacing);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    dot_ = new PulseDot(this);
    header->addWidget(dot_, 0, Qt::AlignVCenter);
    title_ = new QLabel(appText(QStringLiteral("Recording Now")), this);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(uiFont(13, FontWeight::semibold));
    header->addWidget(title_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    duration_ = new QLabel(spokenDuration(record_.total(), false), this);
    duration_->setTextFormat(Qt::PlainText);
    duration_->setFont(uiFont(13, FontWeight::medium, true));
    header->addWidget(duration_, 0, Qt::AlignVCenter);
    column_->addLayout(header);
    fillBody();
}

void LiveCard::fillBody() {
    const QList<FlowSegment> segments = tolvi::segments(record_);
    if (segments.isEmpty()) {
        placeholder_ =
            new QLabel(appText(QStringLiteral("Your path between apps will appear here.")), this);
        placeholder_->setTextFormat(Qt::PlainText);
        placeholder_->setWordWrap(true);
        placeholder_->setFont(uiFont(12));
        applyColors();
        column_->addWidget(placeholder_);
        placeholder_->show();
        return;
    }
    strip_ = new FlowStrip(segments, palette_, kStripHeight, this);
    column_->addWidget(strip_);
    strip_->show();
    chipApps_ = observedApps(record_);
    if (!chipApps_.isEmpty()) {
        chips_ = new AppChips(chipApps_, palette_, this);
        column_->addWidget(chips_);
        chips_->show();
    }
}

void LiveCard::setRecord(const FocusRecord& record, const AppPalette& palette) {
    const bool recolour = !(palette == palette_);
    record_ = record;
    palette_ = palette;
    const QString duration = spokenDuration(record_.total(), false);
    if (duration_->text() != duration) duration_->setText(duration);

    const QList<FlowSegment> segments = tolvi::segments(record_);
    const bool hadBody = strip_ != nullptr;
    if (segments.isEmpty() != !hadBody) {
        // From the placeholder to the strip (or back): the body anew.
        delete placeholder_;
        delete strip_;
        delete chips_;
        placeholder_ = nullptr;
        strip_ = nullptr;
        chips_ = nullptr;
        chipApps_.clear();
        fillBody();
        emit heightMayHaveChanged();
        return;
    }
    if (!strip_) return;
    if (recolour || strip_->segments() != segments) strip_->setSegments(segments, palette_);
    const QList<FocusRecord::Entry> apps = observedApps(record_);
    if (recolour || apps != chipApps_) {
        const bool hadChips = chips_ != nullptr;
        chipApps_ = apps;
        AppChips* fresh = apps.isEmpty() ? nullptr : new AppChips(apps, palette_, this);
        if (chips_ && fresh) {
            // The item that held the old chips is ours to delete.
            delete column_->replaceWidget(chips_, fresh);
        } else if (fresh) {
            column_->addWidget(fresh);
        }
        delete chips_;
        chips_ = fresh;
        if (chips_) chips_->show();
        if (hadChips != (chips_ != nullptr)) emit heightMayHaveChanged();
    }
}

void LiveCard::applyColors() {
    if (!placeholder_) return;
    QPalette colors = placeholder_->palette();
    // On the page's base a label writes in the Text role.
    for (const auto role : {QPalette::WindowText, QPalette::Text})
        colors.setColor(role, Theme::secondary(palette()));
    placeholder_->setPalette(colors);
}

void LiveCard::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) applyColors();
    QWidget::changeEvent(event);
}

void LiveCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    QColor fill = DezedEdire::sand();
    fill.setAlphaF(0.10f);
    QColor border = DezedEdire::sand();
    border.setAlphaF(0.35f);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    p.fillPath(shape, fill);
    // A 1-pixel line inside the edge.
    QPainterPath inner;
    inner.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5,
                         kRadius - 0.5);
    p.setPen(QPen(border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(inner);
}

}  // namespace tolvi
