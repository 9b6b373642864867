#include "Shared/History/FlowSegment.h"

namespace tolvi {

using vorodudov::ActivityName;
using vorodudov::FocusRecord;
using vorodudov::Instant;

QList<FlowSegment> FlowSegment::stacked(const QList<FocusRecord::Entry>& entries, Instant start) {
    QList<FlowSegment> out;
    out.reserve(entries.size());
    Instant cursor = start;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const FocusRecord::Entry& entry = entries[i];
        if (!(entry.value > 0)) continue;  // also not a number
        const Instant end = cursor + entry.value;
        out.append({std::int64_t(i), entry.key, cursor, end});
        cursor = end;
    }
    return out;
}

QList<FlowSegment> segments(const FocusRecord& record) {
    if (!record.flow || record.flow->isEmpty())
        return FlowSegment::stacked(record.ranked(), record.start);
    QList<FlowSegment> out;
    out.reserve(record.flow->size());
    for (qsizetype i = 0; i < record.flow->size(); ++i) {
        const auto& span = record.flow->at(i);
        out.append({std::int64_t(i), span.app, span.start, span.end});
    }
    return out;
}

QList<FocusRecord::Entry> observedApps(const FocusRecord& record) {
    QList<FocusRecord::Entry> out = record.ranked();
    out.removeIf([](const FocusRecord::Entry& e) { return ActivityName::isUnobserved(e.key); });
    return out;
}

}  // namespace tolvi
