#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>

#include "Core/FocusRecord.h"

namespace tolvi {

// One colour per application name, the same in every view whose palette is
// built from the same records. Built once, never changed.
class AppPalette {
public:
    // No name assigned: every name reads its hash colour.
    AppPalette() = default;
    // Colours in the order of `names`: unobserved names and names seen before
    // take no slot, Tolvi's own name is sand without a slot, every other name
    // the next of the ten colours, round and round.
    explicit AppPalette(const QStringList& names);
    AppPalette(std::initializer_list<QString> names) : AppPalette(QStringList(names)) {}
    // The applications of `records` by their total time over all of them,
    // most first, equal totals by name; only the totals count, not the order
    // of the records.
    explicit AppPalette(const QList<vorodudov::FocusRecord>& records);

    // The seconds of every application over `records`, summed in their
    // order, and the palette of such totals: a view that adds one record to
    // a long list again and again keeps the list's totals and adds to them.
    using Totals = QMap<QString, double>;
    static Totals totals(const QList<vorodudov::FocusRecord>& records);
    static void add(Totals& totals, const vorodudov::FocusRecord& record);
    static AppPalette fromTotals(const Totals& totals);

    const QHash<QString, QColor>& assigned() const { return assigned_; }

    // The colour of any name: gray for unobserved time, the assigned colour,
    // else the colour of the name's hash.
    QColor operator[](const QString& name) const;

    // The colour of time that belongs to no application.
    static QColor unobserved();
    // (h × 31 + scalar) mod 65536 over the Unicode scalars of `name`.
    static std::uint16_t hash(const QString& name);

    bool operator==(const AppPalette&) const = default;

private:
    static const QList<QColor>& colors();

    QHash<QString, QColor> assigned_;
};

}  // namespace tolvi
