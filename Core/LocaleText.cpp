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

}  // namespace

QString durationText(std::int64_t seconds, DurationUnits units, UnitWidth width) {
    return durationText(seconds, units, width, AppLanguage::current().locale());
}

QString durationText(std::int64_t seconds, DurationUnits units, UnitWidth width,
                     const QLocale& locale) {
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
