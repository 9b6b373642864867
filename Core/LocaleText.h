#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <cstdint>
#include <optional>

#include "Core/Instant.h"

// Words for durations and lists in a locale's own way, through ICU (durations
// in English and Korean from a table of our own that gives the same words),
// so every view and note that writes time or a list reads the same.
namespace vorodudov {

// Which units a duration is written in.
enum class DurationUnits {
    seconds,            // seconds alone
    minutes,            // whole minutes alone, the seconds left over dropped
    minutesAndSeconds,  // minutes and seconds
    hours,              // whole hours alone, the minutes and seconds left over dropped
};

enum class UnitWidth {
    wide,         // "12 minutes"
    abbreviated,  // "12 min"
};

// `seconds` in the chosen units, units that are zero left out (a zero duration
// keeps its smallest unit). The locale defaults to that of the interface
// language, read at every call.
QString durationText(std::int64_t seconds, DurationUnits units,
                     UnitWidth width = UnitWidth::abbreviated);
QString durationText(std::int64_t seconds, DurationUnits units, UnitWidth width,
                     const QLocale& locale);

// The two sources of durationText apart. Our own words, for the locales whose
// ICU words they match (English as "en", "en-GB" and the C locale, Korean as
// "ko"), and for counts ICU writes exactly; nothing otherwise.
std::optional<QString> ownDurationText(std::int64_t seconds, DurationUnits units, UnitWidth width,
                                       const QLocale& locale);
// ICU's words, or plain English ones when ICU fails.
QString icuDurationText(std::int64_t seconds, DurationUnits units, UnitWidth width,
                        const QLocale& locale);

// "A, B and C" in the words of the locale (the interface language's by default).
QString conjunctionList(const QStringList& items);
QString conjunctionList(const QStringList& items, const QLocale& locale);

// The time of day of `instant` as the locale writes hours and minutes (and
// seconds when asked), with its day-period mark where its clock has one:
// "9:05 AM", "오전 9:05", "9:05:07 AM". The interface language's locale and the
// system's time zone by default; an instant that is not finite gives "".
QString timeOfDay(Instant instant, bool seconds);
QString timeOfDay(Instant instant, bool seconds, const QLocale& locale, const QTimeZone& zone);

// The abbreviated month, the day and the full weekday, in the locale's order:
// "Sunday, Jan 5", "1월 5일 일요일".
QString monthDayWeekday(Instant instant);
QString monthDayWeekday(Instant instant, const QLocale& locale, const QTimeZone& zone);

}  // namespace vorodudov

namespace vorodudov {

// User-perceived characters (grapheme clusters), not UTF-16 code units.
qsizetype characterCount(const QString& text);
// The first `count` user-perceived characters of `text`.
QString leadingCharacters(const QString& text, qsizetype count);

// Plain string order: the code points of the canonically composed (NFC)
// forms, not the locale's collation.
bool canonicalLess(const QString& a, const QString& b);

}  // namespace vorodudov
