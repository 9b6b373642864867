#pragma once

#include <QList>
#include <QString>
#include <cstdint>

#include "Core/FocusRecord.h"
#include "Core/Instant.h"

namespace tolvi {

// One coloured stretch of a record's time: which application, from when to when.
struct FlowSegment {
    // The position the segment came from; unique within one list, maybe with gaps.
    std::int64_t id = 0;
    QString app;
    vorodudov::Instant start;
    vorodudov::Instant end;

    bool operator==(const FlowSegment&) const = default;

    // The totals of `entries` laid end to end from `start`. Entries with no
    // time (zero, negative or not a number) are skipped and keep their
    // position's id unused.
    static QList<FlowSegment> stacked(const QList<vorodudov::FocusRecord::Entry>& entries,
                                      vorodudov::Instant start);
};

// The record's time line, one segment per span; a record without one shows
// its totals end to end from its start, the largest first.
QList<FlowSegment> segments(const vorodudov::FocusRecord& record);
// The record's applications by time, most first, without unobserved time.
QList<vorodudov::FocusRecord::Entry> observedApps(const vorodudov::FocusRecord& record);

}  // namespace tolvi
