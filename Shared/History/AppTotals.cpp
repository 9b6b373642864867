#include "Shared/History/AppTotals.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "Shared/History/AppIconView.h"
#include "Shared/History/AppIcons.h"
#include "Shared/History/SpokenDuration.h"
#include "Shared/Design/Theme.h"
#include "Shared/Design/Typography.h"

namespace tolvi {

using vorodudov::ActivityName;
using vorodudov::FocusRecord;

class AppTotalsRowAccessible : public QAccessibleInterface {
public:
    AppTotalsRowAccessible(AppTotals* totals, int row) : totals_(totals), row_(row) {}
    bool isValid() const override { return totals_ && row_ < totals_->entries().size(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return totals_ && totals_->window() ? totals_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return totals_ ? QAccessible::queryAccessibleInterface(totals_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid()) return {};
        return totals_->spokenRow(row_);
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect r = totals_->rowRect(row_).toAlignedRect();
        return QRect(totals_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) s.invalid = true;
        return s;
    }

private:
    QPointer<AppTotals> totals_;
    int row_;
};

class AppTotalsAccessible : public QAccessibleWidget {
public:
    explicit AppTotalsAccessible(AppTotals* totals)
        : QAccessibleWidget(totals, QAccessible::List) {}
    AppTotals* totals() const { return static_cast<AppTotals*>(widget()); }
    int childCount() const override { return int(totals()->entries().size()); }
    QAccessibleInterface* child(int index) const override {
        AppTotals* t = totals();
        if (index < 0 || index >= t->entries().size()) return nullptr;
        auto it = t->accessibleRows_.constFind(index);
        if (it != t->accessibleRows_.constEnd()) return QAccessible::accessibleInterface(*it);
        auto* made = new AppTotalsRowAccessible(t, index);
        t->accessibleRows_.insert(index, QAccessible::registerAccessibleInterface(made));
        return made;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        AppTotals* t = totals();
        for (auto it = t->accessibleRows_.cbegin(); it != t->accessibleRows_.cend(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child) return it.key();
        }
        return -1;
    }
};

namespace {
QAccessibleInterface* accessibleFactory(const QString&, QObject* object) {
    if (auto* t = qobject_cast<AppTotals*>(object)) return new AppTotalsAccessible(t);
    return nullptr;
}
}  // namespace

AppTotals::AppTotals(const FocusRecord& record, AppPalette palette, QWidget* parent)
    : QWidget(parent), ranked_(record.ranked()), palette_(std::move(palette)) {
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(heightForWidth(0));
    const QFontMetricsF metrics(uiFont(12, FontWeight::regular, true));
    for (const FocusRecord::Entry& e : ranked_) {
        durationWidth_ = std::max(
            durationWidth_, std::ceil(metrics.horizontalAdvance(spokenDuration(e.value, true))));
    }
}

AppTotals::~AppTotals() {
    for (const QAccessible::Id id : std::as_const(accessibleRows_))
        QAccessible::deleteAccessibleInterface(id);
}

double AppTotals::longest(const QList<FocusRecord::Entry>& ranked) {
    const double first = ranked.isEmpty() ? 1.0 : ranked.first().value;
    return first >= 1 ? first : 1.0;  // also not a number
}

qreal AppTotals::barWidth(double seconds, double longest, qreal available) {
    const double width = seconds * available / longest;
    if (!(width >= kMinimumBar)) return kMinimumBar;  // also not a number
    return std::min<double>(width, std::max<double>(available, kMinimumBar));
}

int AppTotals::heightForWidth(int) const {
    const qreal n = qreal(ranked_.size());
    return int(std::ceil(n * kRowHeight + std::max(0.0, n - 1) * kRowSpacing));
}

QSize AppTotals::sizeHint() const {
    return {480, heightForWidth(0)};
}

QRectF AppTotals::rowRect(int index) const {
    return QRectF(0, index * (kRowHeight + kRowSpacing), width(), kRowHeight);
}

QRectF AppTotals::barRect(int index) const {
    const QRectF row = rowRect(index);
    const qreal left = kIconSize + kSpacing + kNameWidth + kSpacing;
    const qreal available = std::max(0.0, row.width() - left - kSpacing - durationWidth_);
    const qreal w = barWidth(ranked_[index].value, longest(ranked_), available);
    return QRectF(left, row.top() + (kRowHeight - kBarHeight) / 2, w, kBarHeight);
}

QString AppTotals::spokenRow(int index) const {
    const FocusRecord::Entry& e = ranked_[index];
    return ActivityName::display(e.key) + QLatin1String(", ") + spokenDuration(e.value, true);
}

void AppTotals::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QPalette& colors = palette();
    const QFont nameFont = uiFont(12, FontWeight::medium);
    const QFont durationFont = uiFont(12, FontWeight::regular, true);
    const QFontMetricsF nameMetrics(nameFont), durationMetrics(durationFont);
    for (int i = 0; i < ranked_.size(); ++i) {
        const FocusRecord::Entry& e = ranked_[i];
        const QRectF row = rowRect(i);
        const bool unobserved = ActivityName::isUnobserved(e.key);
        const QColor color = palette_[e.key];
        AppIconView::paint(p, QRectF(0, row.top(), kIconSize, kIconSize), e.key, color, colors,
                           AppIcons::shared());

        const qreal nameLeft = kIconSize + kSpacing;
        p.setFont(nameFont);
        p.setPen(unobserved ? Theme::secondary(colors) : Theme::primary(colors));
        p.drawText(
            QRectF(nameLeft, row.top(), kNameWidth, kRowHeight),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            nameMetrics.elidedText(ActivityName::display(e.key), Qt::ElideRight, kNameWidth));

        QColor fill = color;
        fill.setAlphaF(unobserved ? 0.30f : 0.85f);
        const QRectF bar = barRect(i);
        QPainterPath capsule;
        capsule.addRoundedRect(bar, kBarHeight / 2, kBarHeight / 2);
        p.fillPath(capsule, fill);

        p.setFont(durationFont);
        p.setPen(Theme::secondary(colors));
        const QRectF duration(row.right() - durationWidth_, row.top(), durationWidth_, kRowHeight);
        p.drawText(duration, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                   spokenDuration(e.value, true));
    }
}

}  // namespace tolvi
