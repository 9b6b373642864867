#include "Shared/History/TodayOverview.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Core/AppLanguage.h"
#include "Core/LocaleText.h"
#include "Shared/History/AppChips.h"
#include "Shared/History/FlowSegment.h"
#include "Shared/History/FlowStrip.h"
#include "Shared/History/HistoryView.h"
#include "Shared/Design/Theme.h"
#include "Shared/Design/Typography.h"

namespace tolvi {

using vorodudov::ActivityName;
using vorodudov::appText;
using vorodudov::fill;
using vorodudov::FocusRecord;

namespace {

QFont minutesFont() {
    return uiFont(40, FontWeight::light, true);
}
QFont unitFont() {
    return uiFont(15);
}
QFont countFont() {
    return uiFont(13);
}
constexpr qreal kUnitGap = 4;

class HeadlineAccessible : public QAccessibleWidget {
public:
    explicit HeadlineAccessible(OverviewHeadline* w)
        : QAccessibleWidget(w, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return static_cast<OverviewHeadline*>(widget())->spokenText();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* accessibleFactory(const QString&, QObject* object) {
    if (auto* w = qobject_cast<OverviewHeadline*>(object)) return new HeadlineAccessible(w);
    return nullptr;
}

}  // namespace

// ---- The headline ----

OverviewHeadline::OverviewHeadline(std::int64_t minutes, qsizetype count, QWidget* parent)
    : QWidget(parent),
      minutes_(fill(appText(QStringLiteral("%lld")), {QString::number(minutes)})),
      unit_(appText(QStringLiteral("min"))),
      count_(count > 0 ? fill(appText(QStringLiteral("Focused %lld times today"), count),
                              {QString::number(count)})
                       : appText(QStringLiteral("No focus sessions yet today"))) {
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

QString OverviewHeadline::spokenText() const {
    return minutes_ + QLatin1Char(' ') + unit_ + QLatin1String(", ") + count_;
}

QSize OverviewHeadline::sizeHint() const {
    const QFontMetricsF big(minutesFont()), unit(unitFont()), count(countFont());
    const qreal ascent = std::max({big.ascent(), unit.ascent(), count.ascent()});
    const qreal descent = std::max({big.descent(), unit.descent(), count.descent()});
    const qreal width = big.horizontalAdvance(minutes_) + kUnitGap + unit.horizontalAdvance(unit_) +
                        8 + count.horizontalAdvance(count_);
    return {int(std::ceil(width)), int(std::ceil(ascent + descent))};
}

QSize OverviewHeadline::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void OverviewHeadline::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QFontMetricsF big(minutesFont()), unit(unitFont()), count(countFont());
    const qreal baseline = std::max({big.ascent(), unit.ascent(), count.ascent()});
    const QPalette& colors = palette();

    p.setFont(minutesFont());
    p.setPen(Theme::primary(colors));
    p.drawText(QPointF(0, baseline), minutes_);
    qreal x = big.horizontalAdvance(minutes_) + kUnitGap;
    p.setFont(unitFont());
    p.setPen(Theme::secondary(colors));
    p.drawText(QPointF(x, baseline), unit_);
    x += unit.horizontalAdvance(unit_) + 8;

    // The count stands at the trailing edge; in a narrow column it gives way.
    const QString text = count.elidedText(count_, Qt::ElideRight, std::max(0.0, width() - x));
    p.setFont(countFont());
    p.drawText(QPointF(width() - count.horizontalAdvance(text), baseline), text);
}

// ---- The overview ----

QList<FocusRecord::Entry> TodayOverview::totals(const QList<FocusRecord>& records) {
    QList<FocusRecord::Entry> out;
    QHash<QString, qsizetype> at;
    for (const FocusRecord& record : records) {
        for (auto it = record.apps.cbegin(); it != record.apps.cend(); ++it) {
            const auto found = at.constFind(it.key());
            if (found == at.constEnd()) {
                at.insert(it.key(), out.size());
                out.append({it.key(), it.value()});
            } else {
                out[*found].value += it.value();
            }
        }
    }
    // Sums that are not a number sort as nothing, so the order stays strict.
    const auto key = [](double v) { return std::isnan(v) ? 0.0 : v; };
    std::stable_sort(out.begin(), out.end(),
                     [&](const FocusRecord::Entry& a, const FocusRecord::Entry& b) {
                         if (key(a.value) != key(b.value)) return key(a.value) > key(b.value);
                         return vorodudov::canonicalLess(a.key, b.key);
                     });
    return out;
}

TodayOverview::TodayOverview(QList<FocusRecord> records, AppPalette palette, vorodudov::Instant now,
                             QWidget* parent)
    : QWidget(parent), totals_(totals(records)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, 0, kPadding, 0);
    column->setSpacing(kSpacing);
    headline_ = new OverviewHeadline(HistoryView::minutes(records), records.size(), this);
    column->addWidget(headline_);
    if (!totals_.isEmpty()) {
        strip_ = new FlowStrip(FlowSegment::stacked(totals_, now), palette, kStripHeight, this);
        strip_->setAccessibleName(appText(QStringLiteral("Today's Time by App")));
        column->addWidget(strip_);
        QList<FocusRecord::Entry> observed = totals_;
        observed.removeIf(
            [](const FocusRecord::Entry& e) { return ActivityName::isUnobserved(e.key); });
        if (!observed.isEmpty()) {
            chips_ = new AppChips(observed, palette, this);
            column->addWidget(chips_);
        }
    }
}

void TodayOverview::setAppPalette(const AppPalette& palette) {
    if (!strip_) return;
    if (strip_->appPalette() == palette) return;
    strip_->setSegments(strip_->segments(), palette);
    if (chips_) {
        // A chip's colour is fixed when it is made.
        QList<FocusRecord::Entry> observed = totals_;
        observed.removeIf(
            [](const FocusRecord::Entry& e) { return ActivityName::isUnobserved(e.key); });
        auto* fresh = new AppChips(observed, palette, this);
        delete layout()->replaceWidget(chips_, fresh);
        delete chips_;
        chips_ = fresh;
        chips_->show();
    }
}

}  // namespace tolvi
