#pragma once

#include <QAccessible>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QTimeZone>
#include <QWidget>

#include "Core/FocusRecord.h"
#include "Shared/History/AppPalette.h"
#include "Shared/History/HistoryView.h"
#include "Shared/History/RecordCard.h"

namespace tolvi {

class Spring;

// The finished records by day: each day's header and its cards, painted as
// rows of this one widget however long the list is. Rows are laid out from
// the fonts when the days or the width change, and only the rows in view
// are painted. A card reacts to the pointer (hover, click anywhere on it)
// and to the keyboard (arrows move the focus ring, Enter or Space opens);
// to assistive technology each row is an element of its own.
class RecordList : public QWidget {
    Q_OBJECT
public:
    explicit RecordList(QWidget* parent = nullptr);
    ~RecordList() override;

    static constexpr qreal kCardSpacing = 10;
    static constexpr qreal kSectionSpacing = 28;

    // The days with their titles (one per day), in the page's colours.
    void setDays(QList<HistoryView::Day> days, QStringList titles, AppPalette palette,
                 QTimeZone zone);
    // New colours: every row is painted again.
    void setAppPalette(const AppPalette& palette);
    const AppPalette& appPalette() const { return palette_; }

    // Lays the rows out for `width` and returns the height they take.
    int layoutFor(int width);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    struct Row {
        enum Kind : quint8 { header, card };
        Kind kind = header;
        int day = 0;
        int record = 0;  // within the day; cards only
        int noteLines = 0;
        qreal y = 0;
        qreal height = 0;
    };
    int rowCount() const { return int(rows_.size()); }
    const Row& row(int index) const { return rows_[index]; }
    QRectF rowRect(int index) const;
    // The row under `point`, or -1.
    int rowAt(const QPointF& point) const;
    // The card row of the `n`-th record over all days, or -1.
    int cardRow(int n) const;
    const vorodudov::FocusRecord& record(int row) const;
    const RecordCard::Shape& shape(int row) const;
    QString title(int row) const { return titles_.value(rows_[row].day); }
    QString counts(int row) const { return counts_.value(rows_[row].day); }

    // What assistive technology reads for a row.
    QString spokenName(int row) const;

    // The card that has the keyboard's focus ring, or -1.
    int focusRow() const { return focusRow_; }
    void setFocusRow(int row);
    int hoveredRow() const { return hoveredRow_; }
    // How far a card's hover fill has come, 0 to 1.
    qreal hoverLevel(int row) const;
    // Opens the card's record, as a click does.
    void press(int row);

    // The painted rows, for benchmarks and tests: how many were drawn last.
    int paintedRows() const { return paintedRows_; }

signals:
    // A card was clicked or activated: a copy of its record.
    void opened(const vorodudov::FocusRecord& record);
    // The focus ring moved to `rect`; the page scrolls it into view.
    void wantsVisible(const QRect& rect);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relayout(int width);
    void setHovered(int row);
    void animateHover(int row, qreal to);
    void dropSprings();
    void moveFocus(int step);
    void resetAccessibility();
    // The first or last row that meets [top, bottom).
    int firstRowFrom(qreal top) const;

    QList<HistoryView::Day> days_;
    QStringList titles_;
    QStringList counts_;
    QList<RecordCard::Shape> shapes_;  // per card, in row order
    QList<int> shapeOfRow_;            // row → index into shapes_, -1 for headers
    QList<Row> rows_;
    AppPalette palette_;
    QTimeZone zone_;
    int laidOutWidth_ = -1;
    qreal contentHeight_ = 0;

    int hoveredRow_ = -1;
    int pressedRow_ = -1;
    int focusRow_ = -1;
    bool focusRingShown_ = false;
    QHash<int, Spring*> springs_;
    QHash<int, qreal> hoverLevels_;
    int paintedRows_ = 0;
    // The elements of rows that assistive technology asked for, by row.
    QHash<int, QAccessible::Id> accessibleRows_;

    friend class RecordListAccessible;
};

}  // namespace tolvi
