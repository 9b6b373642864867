#include "Shared/History/RecordCard.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "Core/AppLanguage.h"
#include "Core/LocaleText.h"
#include "Shared/History/AppChips.h"
#include "Shared/History/FlowSegment.h"
#include "Shared/History/FlowStrip.h"
#include "Shared/History/SpokenDuration.h"
#include "Shared/Design/Symbols.h"
#include "Shared/Design/Theme.h"
#include "Shared/Design/Typography.h"

namespace tolvi {

using vorodudov::appText;
using vorodudov::FocusRecord;

namespace {

constexpr qreal kChevronSize = 10;
// Beyond this a note surely fills two lines of any card; the rest is never laid out.
constexpr qsizetype kNoteLayoutLimit = 1000;

qreal headerAscent() {
    return std::max(QFontMetricsF(RecordCard::timeFont()).ascent(),
                    QFontMetricsF(RecordCard::totalFont()).ascent());
}

qreal headerHeight() {
    const qreal descent = std::max(QFontMetricsF(RecordCard::timeFont()).descent(),
                                   QFontMetricsF(RecordCard::totalFont()).descent());
    return headerAscent() + descent;
}

// Line breaks of a plain note, as the layout understands them.
QString layoutText(const QString& note) {
    QString text = note.left(kNoteLayoutLimit);
    for (QChar& c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) c = QChar::LineSeparator;
    }
    return text;
}

}  // namespace

QFont RecordCard::timeFont() {
    return uiFont(13, FontWeight::medium, true);
}

QFont RecordCard::totalFont() {
    return uiFont(13, FontWeight::semibold, true);
}

QFont RecordCard::smallFont() {
    return uiFont(12);
}

RecordCard::Shape RecordCard::shape(const FocusRecord& record) {
    Shape s;
    s.segments = !segments(record).isEmpty();
    s.chips = s.segments && !observedApps(record).isEmpty();
    s.note = record.note();
    return s;
}

int RecordCard::noteLines(const QString& note, qreal width) {
    if (note.isEmpty()) return 0;
    const QFontMetricsF metrics(smallFont());
    const bool breaks = note.contains(QLatin1Char('\n')) || note.contains(QLatin1Char('\r')) ||
                        note.contains(QChar::LineSeparator) ||
                        note.contains(QChar::ParagraphSeparator);
    if (!breaks && note.size() < kNoteLayoutLimit && metrics.horizontalAdvance(note) <= width)
        return 1;
    return int(noteText(note, width).size());
}

QStringList RecordCard::noteText(const QString& note, qreal width) {
    QStringList out;
    if (note.isEmpty()) return out;
    const QString text = layoutText(note);
    QTextLayout layout(text, smallFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QTextLine> lines;
    while (lines.size() <= kNoteLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(width, 1.0));
        lines << line;
    }
    layout.endLayout();
    const QFontMetricsF metrics(smallFont());
    const auto plain = [](QString s) {
        for (QChar& c : s) {
            if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator) c = QLatin1Char(' ');
        }
        return s;
    };
    for (qsizetype i = 0; i < lines.size() && i < kNoteLines; ++i) {
        const QTextLine& line = lines[i];
        const bool last = i == kNoteLines - 1;
        const bool more = last && (lines.size() > kNoteLines || note.size() > text.size());
        if (more) {
            // The rest of the note on the second line, cut at its end.
            out << metrics.elidedText(plain(note.mid(line.textStart())).simplified(),
                                      Qt::ElideRight, width);
        } else {
            out << plain(text.mid(line.textStart(), line.textLength())).trimmed();
        }
    }
    return out;
}

qreal RecordCard::height(const Shape& shape, int noteLines) {
    const QFontMetricsF small(smallFont());
    qreal h = kPadding + headerHeight() + kSpacing;
    if (shape.segments) {
        h += kStripHeight;
        if (shape.chips) h += kSpacing + AppChips::rowHeight();
    } else {
        h += small.height();
    }
    if (noteLines > 0) h += kSpacing + small.height() + (noteLines - 1) * small.lineSpacing();
    h += kPadding;
    return std::ceil(h);
}

RecordCard::Texts RecordCard::texts(const FocusRecord& record, const QTimeZone& zone) {
    const QLocale locale = vorodudov::AppLanguage::current().locale();
    return {vorodudov::timeOfDay(record.start, false, locale, zone), appText(QStringLiteral("–")),
            vorodudov::timeOfDay(record.end(), false, locale, zone),
            spokenDuration(record.total(), false)};
}

bool RecordCard::contains(const QRectF& frame, const QPointF& point) {
    QPainterPath shape;
    shape.addRoundedRect(frame, kRadius, kRadius);
    return shape.contains(point);
}

void RecordCard::paint(QPainter& p, const QRectF& frame, const FocusRecord& record,
                       const Shape& shape, const AppPalette& palette, const QPalette& colors,
                       const QTimeZone& zone, qreal hover) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    QColor fill = Theme::primary(colors);
    fill.setAlphaF(fill.alphaF() * float(0.04 + 0.03 * std::clamp(hover, 0.0, 1.0)));
    QPainterPath background;
    background.addRoundedRect(frame, kRadius, kRadius);
    p.fillPath(background, fill);

    const qreal left = frame.left() + kPadding;
    const qreal right = frame.right() - kPadding;
    const qreal inner = right - left;
    qreal y = frame.top() + kPadding;

    // The header, on one baseline.
    const Texts t = texts(record, zone);
    const qreal baseline = y + headerAscent();
    const QFontMetricsF timeMetrics(timeFont());
    const QFontMetricsF totalMetrics(totalFont());
    p.setFont(timeFont());
    p.setPen(Theme::primary(colors));
    qreal x = left;
    p.drawText(QPointF(x, baseline), t.start);
    x += timeMetrics.horizontalAdvance(t.start) + kHeaderSpacing;
    p.setPen(Theme::tertiary(colors));
    p.drawText(QPointF(x, baseline), t.dash);
    x += timeMetrics.horizontalAdvance(t.dash) + kHeaderSpacing;
    p.setPen(Theme::primary(colors));
    p.drawText(QPointF(x, baseline), t.end);

    const qreal capMiddle = baseline - timeMetrics.capHeight() / 2;
    const QRectF chevron(right - kChevronSize, capMiddle - kChevronSize / 2, kChevronSize,
                         kChevronSize);
    Symbols::paint(p, chevron, QStringLiteral("chevron.right"), Theme::tertiary(colors));
    p.setFont(totalFont());
    p.setPen(Theme::primary(colors));
    p.drawText(QPointF(chevron.left() - kHeaderSpacing - totalMetrics.horizontalAdvance(t.total),
                       baseline),
               t.total);
    y += headerHeight() + kSpacing;

    // The strip and chips, or the words for a record without time.
    const QFontMetricsF small(smallFont());
    if (shape.segments) {
        FlowStrip::paint(p, QRectF(left, y, inner, kStripHeight), segments(record), palette,
                         Theme::primary(colors));
        y += kStripHeight;
        if (shape.chips) {
            y += kSpacing;
            AppChips::paint(p, QRectF(left, y, inner, AppChips::rowHeight()), observedApps(record),
                            palette, colors);
            y += AppChips::rowHeight();
        }
    } else {
        p.setFont(smallFont());
        p.setPen(Theme::secondary(colors));
        p.drawText(QPointF(left, y + small.ascent()),
                   small.elidedText(appText(QStringLiteral("No activity recorded")), Qt::ElideRight,
                                    inner));
        y += small.height();
    }

    // The note, plain, in at most two lines.
    if (!shape.note.isEmpty()) {
        y += kSpacing;
        p.setFont(smallFont());
        p.setPen(Theme::secondary(colors));
        for (const QString& line : noteText(shape.note, inner)) {
            p.drawText(QPointF(left, y + small.ascent()), line);
            y += small.lineSpacing();
        }
    }
    p.restore();
}

QString RecordCard::spokenName(const FocusRecord& record, const Shape& shape,
                               const QTimeZone& zone) {
    const Texts t = texts(record, zone);
    QStringList parts;
    parts << t.start + QLatin1Char(' ') + t.dash + QLatin1Char(' ') + t.end << t.total;
    if (shape.chips) {
        parts << AppChips::spoken(observedApps(record));
    } else if (shape.segments) {
        parts << FlowStrip::spoken(segments(record));
    } else {
        parts << appText(QStringLiteral("No activity recorded"));
    }
    if (!shape.note.isEmpty()) parts << shape.note;
    return parts.join(QLatin1String(", "));
}

QString RecordCard::hint() {
    return appText(QStringLiteral("Shows the detailed activity flow"));
}

// ---- Day header ----

namespace {
QFont dayTitleFont() {
    return uiFont(13, FontWeight::semibold);
}
QFont dayCountsFont() {
    return uiFont(12, FontWeight::regular, true);
}
}  // namespace

QString DayHeader::counts(qsizetype sessions, std::int64_t minutes) {
    return vorodudov::fill(appText(QStringLiteral("%lld sessions · %lld min"), sessions),
                           {QString::number(sessions), QString::number(minutes)});
}

qreal DayHeader::height() {
    const QFontMetricsF title(dayTitleFont()), counts(dayCountsFont());
    return std::ceil(std::max(title.ascent(), counts.ascent()) +
                     std::max(title.descent(), counts.descent()));
}

void DayHeader::paint(QPainter& p, const QRectF& frame, const QString& title,
                      const QString& countsText, const QPalette& colors) {
    p.save();
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QFontMetricsF titleMetrics(dayTitleFont()), countsMetrics(dayCountsFont());
    const qreal baseline = frame.top() + std::max(titleMetrics.ascent(), countsMetrics.ascent());
    const qreal left = frame.left() + kInset;
    const qreal right = frame.right() - kInset;
    const qreal countsWidth = countsMetrics.horizontalAdvance(countsText);
    p.setFont(dayCountsFont());
    p.setPen(Theme::secondary(colors));
    p.drawText(QPointF(right - countsWidth, baseline), countsText);
    p.setFont(dayTitleFont());
    p.setPen(Theme::primary(colors));
    p.drawText(QPointF(left, baseline),
               titleMetrics.elidedText(title, Qt::ElideRight,
                                       std::max(0.0, right - countsWidth - 8 - left)));
    p.restore();
}

}  // namespace tolvi
