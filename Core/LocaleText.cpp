#include "Core/LocaleText.h"

#include <unicode/dtptngen.h>
#include <unicode/listformatter.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/normalizer2.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <QHash>
#include <QTextBoundaryFinder>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "Core/AppLanguage.h"

namespace vorodudov {

namespace {

icu::UnicodeString toIcu(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale icuLocale(const QLocale& locale) {
    // The C locale has no words of its own; English stands in for it.
    if (locale.language() == QLocale::C) return icu::Locale("en");
    const QByteArray tag = locale.bcp47Name().toLatin1();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale result = icu::Locale::forLanguageTag(tag.constData(), status);
    return U_SUCCESS(status) ? result : icu::Locale("en");
}

// Formatters are costly to build and a note asks for them often; they are
// kept per locale, one set per thread, as ICU formatters are not shared.
const icu::MeasureFormat* measureFormat(const QLocale& locale, UnitWidth width) {
    thread_local QHash<QString, std::shared_ptr<icu::MeasureFormat>> cache;
    const QString key = locale.bcp47Name() +
                        (width == UnitWidth::wide ? QStringLiteral("/w") : QStringLiteral("/a"));
    auto it = cache.find(key);
    if (it == cache.end()) {
        UErrorCode status = U_ZERO_ERROR;
        auto format = std::make_shared<icu::MeasureFormat>(
            icuLocale(locale),
            width == UnitWidth::wide ? UMEASFMT_WIDTH_WIDE : UMEASFMT_WIDTH_SHORT, status);
        if (U_FAILURE(status)) format.reset();
        it = cache.insert(key, format);
    }
    return it->get();
}

const icu::ListFormatter* listFormat(const QLocale& locale) {
    thread_local QHash<QString, std::shared_ptr<icu::ListFormatter>> cache;
    const QString key = locale.bcp47Name();
    auto it = cache.find(key);
    if (it == cache.end()) {
        UErrorCode status = U_ZERO_ERROR;
        std::shared_ptr<icu::ListFormatter> format(icu::ListFormatter::createInstance(
            icuLocale(locale), ULISTFMT_TYPE_AND, ULISTFMT_WIDTH_WIDE, status));
        if (U_FAILURE(status)) format.reset();
        it = cache.insert(key, format);
    }
    return it->get();
}

// A date formatter for a skeleton ("jm", "MMMdEEEE"), a locale and a zone,
// kept like the others.
const icu::SimpleDateFormat* dateFormat(const char* skeleton, const QLocale& locale,
                                        const QTimeZone& zone) {
    thread_local QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> cache;
    const QByteArray zoneId = zone.isValid() ? zone.id() : QTimeZone::systemTimeZoneId();
    const QString key = QLatin1String(skeleton) + QLatin1Char('/') + locale.bcp47Name() +
                        QLatin1Char('/') + QString::fromLatin1(zoneId);
    auto it = cache.find(key);
    if (it == cache.end()) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale where = icuLocale(locale);
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(where, status));
        std::shared_ptr<icu::SimpleDateFormat> format;
        if (U_SUCCESS(status)) {
            const icu::UnicodeString pattern =
                generator->getBestPattern(icu::UnicodeString(skeleton), status);
            if (U_SUCCESS(status)) {
                format = std::make_shared<icu::SimpleDateFormat>(pattern, where, status);
                if (U_FAILURE(status)) format.reset();
            }
        }
        if (format) {
            // An unknown zone id gives ICU's "Etc/Unknown", which reads as GMT.
            format->adoptTimeZone(icu::TimeZone::createTimeZone(
                icu::UnicodeString(zoneId.constData(), int32_t(zoneId.size()), US_INV)));
        }
        it = cache.insert(key, format);
    }
    return it->get();
}

QString formatDate(const char* skeleton, Instant instant, const QLocale& locale,
                   const QTimeZone& zone) {
    const double ms = instant.unixSeconds() * 1000.0;
    if (!std::isfinite(ms)) return {};
    const icu::SimpleDateFormat* format = dateFormat(skeleton, locale, zone);
    if (!format) return {};
    icu::UnicodeString out;
    format->format(UDate(ms), out);
    return fromIcu(out);
}

enum class Unit { hour, minute, second };

struct Part {
    std::int64_t value;
    Unit unit;
};

// Plain words for the rare case that ICU cannot give its own.
QString fallbackText(const QList<Part>& parts, UnitWidth width) {
    QStringList words;
    for (const Part& p : parts) {
        const QString n = QString::number(p.value);
        const bool one = p.value == 1;
        QString unit;
        switch (p.unit) {
            case Unit::hour:
                unit = width == UnitWidth::abbreviated ? QStringLiteral("hr")
                       : one                           ? QStringLiteral("hour")
                                                       : QStringLiteral("hours");
                break;
            case Unit::minute:
                unit = width == UnitWidth::abbreviated ? QStringLiteral("min")
                       : one                           ? QStringLiteral("minute")
                                                       : QStringLiteral("minutes");
                break;
            case Unit::second:
                unit = width == UnitWidth::abbreviated ? QStringLiteral("sec")
                       : one                           ? QStringLiteral("second")
                                                       : QStringLiteral("seconds");
                break;
        }
        words << n + QLatin1Char(' ') + unit;
    }
    return words.join(QStringLiteral(", "));
}

QList<Part> partsOf(std::int64_t seconds, DurationUnits units) {
    QList<Part> parts;
    switch (units) {
        case DurationUnits::seconds:
            parts.append({seconds, Unit::second});
            break;
        case DurationUnits::minutes:
            parts.append({seconds / 60, Unit::minute});
            break;
        case DurationUnits::minutesAndSeconds: {
            const std::int64_t m = seconds / 60;
            const std::int64_t s = seconds % 60;
            if (m != 0) parts.append({m, Unit::minute});
            // A zero duration still names its smallest unit.
            if (s != 0 || m == 0) parts.append({s, Unit::second});
            break;
        }
        case DurationUnits::hours:
            parts.append({seconds / 3600, Unit::hour});
            break;
    }
    return parts;
}

// Durations in the interface's own languages are written from this table,
// not through ICU: the first frame writes several, and ICU's unit, number
// and plural data would stay resident for them. Each entry gives what ICU
// gives for its locale, digit for digit (the tests hold them side by side).
struct UnitWords {
    const char16_t* one;  // for 1 and -1 (English's "one" plural form)
    const char16_t* other;
};

struct DurationWords {
    UnitWords wide[3];  // hour, minute, second
    UnitWords abbreviated[3];
    const char16_t* beforeUnit;  // between the number and its unit
    const char16_t* join;        // between two units
};

constexpr DurationWords englishWords{
    {{u"hour", u"hours"}, {u"minute", u"minutes"}, {u"second", u"seconds"}},
    {{u"hr", u"hr"}, {u"min", u"min"}, {u"sec", u"sec"}},
    u" ",
    u", ",
};

// British English abbreviates the plural too.
constexpr DurationWords britishWords{
    {{u"hour", u"hours"}, {u"minute", u"minutes"}, {u"second", u"seconds"}},
    {{u"hr", u"hrs"}, {u"min", u"mins"}, {u"sec", u"secs"}},
    u" ",
    u", ",
};

constexpr DurationWords koreanWords{
    {{u"시간", u"시간"}, {u"분", u"분"}, {u"초", u"초"}},
    {{u"시간", u"시간"}, {u"분", u"분"}, {u"초", u"초"}},
    u"",
    u" ",
};

// The table for the locale ICU would be asked for (the same language tag),
// or null where ICU's words were not checked against ours.
const DurationWords* ownWords(const QLocale& locale) {
    if (locale.language() == QLocale::C) return &englishWords;  // ICU is asked for "en"
    const QString tag = locale.bcp47Name();
    if (tag == u"en") return &englishWords;
    if (tag == u"en-GB") return &britishWords;
    if (tag == u"ko") return &koreanWords;
    return nullptr;
}

// ICU writes a count through a double: beyond 2^53 it rounds, and our
// digits would no longer match.
constexpr std::int64_t exactCountLimit = std::int64_t(1) << 53;

// The count as English and Korean write it: a minus sign, and a comma
// between groups of three digits.
QString countText(std::int64_t value) {
    const bool negative = value < 0;
    std::uint64_t magnitude = negative ? 0 - std::uint64_t(value) : std::uint64_t(value);
    char16_t buffer[32];
    int at = 32;
    int digits = 0;
    do {
        if (digits > 0 && digits % 3 == 0) buffer[--at] = u',';
        buffer[--at] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
        ++digits;
    } while (magnitude != 0);
    if (negative) buffer[--at] = u'-';
    return QString(reinterpret_cast<const QChar*>(buffer + at), 32 - at);
}

}  // namespace

std::optional<QString> ownDurationText(std::int64_t seconds, DurationUnits units, UnitWidth width,
                                       const QLocale& locale) {
    const DurationWords* words = ownWords(locale);
    if (!words) return std::nullopt;
    const QList<Part> parts = partsOf(seconds, units);
    for (const Part& p : parts) {
        if (p.value <= -exactCountLimit || p.value >= exactCountLimit) return std::nullopt;
    }
    const UnitWords* table = width == UnitWidth::wide ? words->wide : words->abbreviated;
    QString out;
    for (const Part& p : parts) {
        if (!out.isEmpty()) out += QString::fromUtf16(words->join);
        const UnitWords& unit = table[int(p.unit)];
        out += countText(p.value);
        out += QString::fromUtf16(words->beforeUnit);
        out += QString::fromUtf16(p.value == 1 || p.value == -1 ? unit.one : unit.other);
    }
    return out;
}

QString icuDurationText(std::int64_t seconds, DurationUnits units, UnitWidth width,
                        const QLocale& locale) {
    const QList<Part> parts = partsOf(seconds, units);
    const icu::MeasureFormat* format = measureFormat(locale, width);
    if (!format) return fallbackText(parts, width);
    UErrorCode status = U_ZERO_ERROR;
    // Measure takes ownership of its unit.
    std::vector<icu::Measure> measures;
    measures.reserve(size_t(parts.size()));
    for (const Part& p : parts) {
        icu::MeasureUnit* unit = p.unit == Unit::hour     ? icu::MeasureUnit::createHour(status)
                                 : p.unit == Unit::minute ? icu::MeasureUnit::createMinute(status)
                                                          : icu::MeasureUnit::createSecond(status);
        if (U_FAILURE(status)) return fallbackText(parts, width);
        measures.emplace_back(icu::Formattable(static_cast<int64_t>(p.value)), unit, status);
        if (U_FAILURE(status)) return fallbackText(parts, width);
    }
    icu::UnicodeString out;
    icu::FieldPosition position(icu::FieldPosition::DONT_CARE);
    format->formatMeasures(measures.data(), int32_t(measures.size()), out, position, status);
    if (U_FAILURE(status)) return fallbackText(parts, width);
    return fromIcu(out);
}

QString durationText(std::int64_t seconds, DurationUnits units, UnitWidth width) {
    return durationText(seconds, units, width, AppLanguage::current().locale());
}

QString durationText(std::int64_t seconds, DurationUnits units, UnitWidth width,
                     const QLocale& locale) {
    if (std::optional<QString> own = ownDurationText(seconds, units, width, locale)) return *own;
    return icuDurationText(seconds, units, width, locale);
}

QString conjunctionList(const QStringList& items) {
    return conjunctionList(items, AppLanguage::current().locale());
}

QString conjunctionList(const QStringList& items, const QLocale& locale) {
    const icu::ListFormatter* format = listFormat(locale);
    if (!format) return items.join(QStringLiteral(", "));
    std::vector<icu::UnicodeString> texts;
    texts.reserve(size_t(items.size()));
    for (const QString& item : items) texts.push_back(toIcu(item));
    icu::UnicodeString out;
    UErrorCode status = U_ZERO_ERROR;
    format->format(texts.data(), int32_t(texts.size()), out, status);
    if (U_FAILURE(status)) return items.join(QStringLiteral(", "));
    return fromIcu(out);
}

QString timeOfDay(Instant instant, bool seconds) {
    return timeOfDay(instant, seconds, AppLanguage::current().locale(),
                     QTimeZone::systemTimeZone());
}

QString timeOfDay(Instant instant, bool seconds, const QLocale& locale, const QTimeZone& zone) {
    return formatDate(seconds ? "jms" : "jm", instant, locale, zone);
}

QString monthDayWeekday(Instant instant) {
    return monthDayWeekday(instant, AppLanguage::current().locale(), QTimeZone::systemTimeZone());
}

QString monthDayWeekday(Instant instant, const QLocale& locale, const QTimeZone& zone) {
    return formatDate("MMMdEEEE", instant, locale, zone);
}

qsizetype characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

QString leadingCharacters(const QString& text, qsizetype count) {
    if (count <= 0) return {};
    if (text.size() <= count) return text;  // never more characters than code units
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1) return text;
        end = next;
    }
    return text.left(end);
}

bool canonicalLess(const QString& a, const QString& b) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return a < b;
    const icu::UnicodeString na = nfc->normalize(toIcu(a), status);
    const icu::UnicodeString nb = nfc->normalize(toIcu(b), status);
    if (U_FAILURE(status)) return a < b;
    return na.compareCodePointOrder(nb) < 0;
}

}  // namespace vorodudov
