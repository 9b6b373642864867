#include "Shared/History/AppPalette.h"

#include <QMap>
#include <algorithm>
#include <cmath>

#include "Core/LocaleText.h"
#include "Shared/Design/DezedEdire.h"

namespace tolvi {

using vorodudov::ActivityName;
using vorodudov::FocusRecord;

const QList<QColor>& AppPalette::colors() {
    // Ours, chosen to read on the light and the dark palette's base alike.
    static const QList<QColor> palette = {
        QColor(59, 125, 221),  // blue
        QColor(232, 137, 43),  // orange
        QColor(61, 170, 92),   // green
        QColor(224, 80, 138),  // pink
        QColor(154, 91, 214),  // purple
        QColor(227, 181, 30),  // yellow
        QColor(47, 167, 167),  // teal
        QColor(217, 71, 63),   // red
        QColor(90, 95, 208),   // indigo
        QColor(156, 118, 80),  // brown
    };
    return palette;
}

QColor AppPalette::unobserved() {
    static const QColor gray(138, 141, 145);
    return gray;
}

std::uint16_t AppPalette::hash(const QString& name) {
    std::uint32_t h = 0;
    for (const char32_t scalar : name.toUcs4()) h = (h * 31 + std::uint32_t(scalar)) % 65536;
    return std::uint16_t(h);
}

AppPalette::AppPalette(const QStringList& names) {
    const QList<QColor>& palette = colors();
    qsizetype n = 0;
    for (const QString& name : names) {
        if (ActivityName::isUnobserved(name) || assigned_.contains(name)) continue;
        if (ActivityName::isTolvi(name)) {
            assigned_.insert(name, DezedEdire::sand());
            continue;
        }
        assigned_.insert(name, palette[n % palette.size()]);
        ++n;
    }
}

namespace {

// A map, so names that compare equal below keep one fixed order.
QStringList namesByTotal(const AppPalette::Totals& totals) {
    struct Total {
        QString name;
        double seconds;
    };
    QList<Total> ordered;
    ordered.reserve(totals.size());
    for (auto it = totals.cbegin(); it != totals.cend(); ++it) {
        // A total that is not a number, or infinite, counts as nothing, so
        // the order below stays a strict one.
        ordered.append({it.key(), std::isfinite(it.value()) ? it.value() : 0.0});
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const Total& a, const Total& b) {
        if (a.seconds != b.seconds) return a.seconds > b.seconds;
        return vorodudov::canonicalLess(a.name, b.name);
    });
    QStringList names;
    names.reserve(ordered.size());
    for (const Total& t : ordered) names.append(t.name);
    return names;
}

}  // namespace

AppPalette::Totals AppPalette::totals(const QList<FocusRecord>& records) {
    Totals totals;
    for (const FocusRecord& record : records) add(totals, record);
    return totals;
}

void AppPalette::add(Totals& totals, const FocusRecord& record) {
    for (auto it = record.apps.cbegin(); it != record.apps.cend(); ++it)
        totals[it.key()] += it.value();
}

AppPalette AppPalette::fromTotals(const Totals& totals) {
    return AppPalette(namesByTotal(totals));
}

AppPalette::AppPalette(const QList<FocusRecord>& records)
    : AppPalette(namesByTotal(totals(records))) {}

QColor AppPalette::operator[](const QString& name) const {
    if (ActivityName::isUnobserved(name)) return unobserved();
    if (const auto it = assigned_.constFind(name); it != assigned_.constEnd()) return *it;
    const QList<QColor>& palette = colors();
    return palette[hash(name) % palette.size()];
}

}  // namespace tolvi
