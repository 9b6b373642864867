#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

#include "Core/FocusRecord.h"
#include "Shared/History/AppPalette.h"

class QLabel;
class QPainter;

namespace tolvi {

class AppChip;

// A row of the leading applications' chips, as many as fit the width, and
// "+N" for the applications not shown. The row never grows: when not even
// one chip fits, that one shows clipped.
class AppChips : public QWidget {
    Q_OBJECT
public:
    // `apps` already filtered and ordered by the caller.
    AppChips(QList<vorodudov::FocusRecord::Entry> apps, AppPalette palette,
             QWidget* parent = nullptr);

    static constexpr qreal kSpacing = 12;

    // What the row shows: the first `chips` candidates, then "+hidden" when
    // `hidden` > 0.
    struct Row {
        qsizetype chips = 0;
        qsizetype hidden = 0;
        bool operator==(const Row&) const = default;
    };
    // The largest row that fits `available`: candidates are all apps when
    // there are fewer than five, else the first four; `chipWidths` holds at
    // least the candidates' widths, `overflowWidth(n)` the width of "+n".
    static Row choose(const QList<qreal>& chipWidths, qsizetype appCount,
                      const std::function<qreal(qsizetype)>& overflowWidth, qreal available);
    // "+N" in the interface language.
    static QString overflowText(qsizetype hidden);
    static QFont overflowFont();

    // The row drawn without widgets, for views that paint their rows: the
    // height of a row of chips, the row that fits `width`, and the row
    // painted into `frame` (left-aligned, centred vertically) with the text
    // colours of `colors`.
    static qreal rowHeight();
    static Row fit(const QList<vorodudov::FocusRecord::Entry>& apps, qreal width);
    static void paint(QPainter& painter, const QRectF& frame,
                      const QList<vorodudov::FocusRecord::Entry>& apps, const AppPalette& palette,
                      const QPalette& colors);
    // What the chips say, as assistive technology reads the row: the
    // candidates' "name time", then "+N" for the rest.
    static QString spoken(const QList<vorodudov::FocusRecord::Entry>& apps);

    Row row() const { return row_; }
    // The chip widgets, in order; those past `row().chips` are hidden.
    QList<AppChip*> chips() const { return chips_; }
    QLabel* overflowLabel() const { return overflow_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void arrange();

    QList<vorodudov::FocusRecord::Entry> apps_;
    QList<AppChip*> chips_;
    QLabel* overflow_ = nullptr;
    Row row_;
};

// One chip: a dot in the application's colour, its name and its time.
// To assistive technology, one text: "name time".
class AppChip : public QWidget {
    Q_OBJECT
public:
    AppChip(const QString& app, double seconds, QColor color, QWidget* parent = nullptr);

    static constexpr qreal kDot = 7;
    static constexpr qreal kSpacing = 5;
    static QFont nameFont();
    static QFont durationFont();
    // The name's display label on one line: line breaks and other control
    // characters read as spaces.
    static QString oneLine(const QString& text);

    QString name() const { return name_; }
    QString duration() const { return duration_; }
    QColor color() const { return color_; }
    // The ideal width, fractional.
    qreal idealWidth() const { return width_; }
    QString spokenText() const { return name_ + QLatin1Char(' ') + duration_; }

    // One chip drawn at `origin` (its left edge, centred on `centerY`).
    static qreal idealWidth(const QString& name, const QString& duration);
    static void paint(QPainter& painter, qreal x, qreal centerY, const QString& name,
                      const QString& duration, const QColor& color, const QPalette& colors);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    QString duration_;
    QColor color_;
    qreal nameWidth_ = 0;
    qreal width_ = 0;
};

}  // namespace tolvi
