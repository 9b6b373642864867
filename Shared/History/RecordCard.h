#pragma once

#include <QFont>
#include <QPalette>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include "Core/FocusRecord.h"
#include "Shared/History/AppPalette.h"

class QPainter;

namespace tolvi {

// A finished record's card, as the history list paints it: the clock times,
// the credited time, the strip and chips (or "No activity recorded") and the
// note in at most two lines. The whole rounded rectangle is one button.
class RecordCard {
public:
    RecordCard() = delete;

    static constexpr qreal kPadding = 14;
    static constexpr qreal kSpacing = 10;
    static constexpr qreal kRadius = 12;
    static constexpr qreal kStripHeight = 8;
    static constexpr qreal kHeaderSpacing = 6;
    static constexpr int kNoteLines = 2;

    // What decides a card's height, taken once when the list is built.
    struct Shape {
        bool segments = false;  // a strip shows (else "No activity recorded")
        bool chips = false;     // chips follow the strip
        QString note;           // empty: no note line
    };
    static Shape shape(const vorodudov::FocusRecord& record);

    // How many lines (0 to 2) the note takes in a card `width` wide.
    static int noteLines(const QString& note, qreal width);
    // The card's height for its shape and note lines.
    static qreal height(const Shape& shape, int noteLines);

    // The lines the note is drawn in at `width`: at most two, the second
    // cut with an ellipsis when the note goes on.
    static QStringList noteText(const QString& note, qreal width);

    // The header's texts: start, dash, end and the credited time.
    struct Texts {
        QString start;
        QString dash;
        QString end;
        QString total;
    };
    static Texts texts(const vorodudov::FocusRecord& record, const QTimeZone& zone);

    // Draws the card into `frame`; `hover` runs from 0 (4 % fill) to 1 (7 %).
    static void paint(QPainter& painter, const QRectF& frame, const vorodudov::FocusRecord& record,
                      const Shape& shape, const AppPalette& palette, const QPalette& colors,
                      const QTimeZone& zone, qreal hover);

    // Whether `point` (in the card's frame) lies on the card's rounded shape.
    static bool contains(const QRectF& frame, const QPointF& point);

    // The card's texts joined, as assistive technology reads the button:
    // "9:05 AM – 9:40 AM, 35 min, <apps or No activity recorded>, <note>".
    static QString spokenName(const vorodudov::FocusRecord& record, const Shape& shape,
                              const QTimeZone& zone);
    // "Shows the detailed activity flow".
    static QString hint();

    static QFont timeFont();
    static QFont totalFont();
    static QFont smallFont();
};

// A day's header over its cards: the day's title and how many sessions and
// minutes it holds.
class DayHeader {
public:
    DayHeader() = delete;

    static constexpr qreal kInset = 4;

    // "%lld sessions · %lld min" in the interface language.
    static QString counts(qsizetype sessions, std::int64_t minutes);
    static qreal height();
    static void paint(QPainter& painter, const QRectF& frame, const QString& title,
                      const QString& counts, const QPalette& colors);
};

}  // namespace tolvi
