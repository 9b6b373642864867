#include "Shared/Studio/DialFace.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Core/LocaleText.h"

using namespace vorodudov;

namespace tolvi {

double DialFace::spanSeconds(const ActivitySpan& span) {
    const double d = span.end - span.start;
    return std::isfinite(d) && d > 0 ? d : 0.0;
}

DialFace DialFace::of(std::int64_t seconds, const QList<ActivitySpan>* spans) {
    DialFace face;
    QList<double> durations;
    double total = 0;
    if (spans) {
        durations.reserve(spans->size());
        for (const ActivitySpan& span : *spans) {
            const double d = spanSeconds(span);
            durations.append(d);
            total += d;
        }
    }
    face.scale = DialMath::scale(seconds, total);
    if (spans) face.arcs = DialMath::usedArcs(durations, seconds, face.scale);
    face.sweep = DialMath::sweep(seconds, face.scale);
    return face;
}

const QList<ActivitySpan>* DialFace::used(bool rest, bool recordingEnabled,
                                          const std::optional<FocusRecord>& current,
                                          const QString& sessionID) {
    if (rest || !recordingEnabled || !current || current->id != sessionID) return nullptr;
    if (!current->flow || current->flow->isEmpty()) return nullptr;
    return &*current->flow;
}

std::optional<DialMath::Arc> DialFace::hoveredArc(const QList<DialMath::Arc>& arcs,
                                                  std::optional<QPointF> hover, double extent,
                                                  double scale) {
    if (!hover || arcs.isEmpty()) return std::nullopt;
    const double r = extent / 2;
    const double dx = hover->x() - r;
    const double dy = hover->y() - r;
    const double dist = std::sqrt(dx * dx + dy * dy);
    if (!(dist >= 0.46 * r && dist <= 0.61 * r)) return std::nullopt;
    double a = std::atan2(dx, -dy);
    if (a < 0) a += 2 * std::numbers::pi;
    const double p = scale * (a / (2 * std::numbers::pi));
    for (const DialMath::Arc& arc : arcs) {
        if (arc.from <= p && p < arc.to) return arc;
    }
    return std::nullopt;
}

double DialFace::theta(double seconds, double scale) {
    return seconds / scale * 2 * std::numbers::pi - std::numbers::pi / 2;
}

QString DialFace::scaleLabel(double scale) {
    if (!(scale > 3600)) return {};
    return durationText(std::int64_t(scale), DurationUnits::hours, UnitWidth::abbreviated);
}

QString DialFace::accessibleValue(std::int64_t seconds) {
    return durationText(std::max<std::int64_t>(seconds, 0) / 60 * 60, DurationUnits::minutes,
                        UnitWidth::wide);
}

}  // namespace tolvi
