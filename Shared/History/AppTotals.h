#pragma once

#include <QAccessible>
#include <QHash>
#include <QList>
#include <QWidget>

#include "Core/FocusRecord.h"
#include "Shared/History/AppPalette.h"

namespace tolvi {

// The time per application of one record, most first: icon, name, a bar in
// proportion to the longest time (never under 4 pixels) and the precise
// time. Painted in one widget; each row is one element to assistive
// technology.
class AppTotals : public QWidget {
    Q_OBJECT
public:
    AppTotals(const vorodudov::FocusRecord& record, AppPalette palette, QWidget* parent = nullptr);
    ~AppTotals() override;

    static constexpr qreal kRowHeight = 20;
    static constexpr qreal kRowSpacing = 10;
    static constexpr qreal kSpacing = 10;
    static constexpr qreal kIconSize = 20;
    static constexpr qreal kNameWidth = 136;
    static constexpr qreal kDurationWidth = 64;
    static constexpr qreal kBarHeight = 8;
    static constexpr qreal kMinimumBar = 4;

    // The duration column: 64 wide, or as wide as the widest duration when
    // this font needs more.
    qreal durationWidth() const { return durationWidth_; }

    // A bar's width in an area `available` wide: seconds / longest of the
    // area, at least 4; the longest is the first entry's seconds, at least 1.
    static qreal barWidth(double seconds, double longest, qreal available);
    static double longest(const QList<vorodudov::FocusRecord::Entry>& ranked);

    const QList<vorodudov::FocusRecord::Entry>& entries() const { return ranked_; }
    // The bar of row `index`, in the widget's frame.
    QRectF barRect(int index) const;
    QRectF rowRect(int index) const;
    // "name, precise time", as the row is read out.
    QString spokenRow(int index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<vorodudov::FocusRecord::Entry> ranked_;
    AppPalette palette_;
    qreal durationWidth_ = kDurationWidth;
    QHash<int, QAccessible::Id> accessibleRows_;
    friend class AppTotalsAccessible;
};

}  // namespace tolvi
