#include "Core/DialMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorodudov::DialMath {

double scale(std::int64_t seconds, double used) {
    const double t = double(std::max<std::int64_t>(seconds, 0)) + used;
    return t > 3600.0 ? 7200.0 : 3600.0;
}

double sweep(std::int64_t seconds, double scale) {
    if (seconds <= 0) return 0.0;
    return std::min(double(seconds) / scale, 1.0) * 2.0 * std::numbers::pi;
}

double dragDelta(double from, double to, double scale) {
    double d = to - from;
    if (d > std::numbers::pi) d -= 2.0 * std::numbers::pi;
    if (d < -std::numbers::pi) d += 2.0 * std::numbers::pi;
    return d * scale / (2.0 * std::numbers::pi);
}

QList<Arc> usedArcs(const QList<double>& durations, std::int64_t remaining, double scale) {
    const double base = sweep(remaining, scale) / (2.0 * std::numbers::pi) * scale;
    const double limit = scale - base;
    QList<Arc> arcs;
    double cursor = 0.0;
    for (qsizetype i = durations.size() - 1; i >= 0; --i) {
        const double g = durations.at(i);
        if (!(g > 0.0)) continue;
        if (!(cursor < limit)) break;
        arcs.append({int(i), base + cursor, base + std::min(cursor + g, limit)});
        cursor += g;
    }
    return arcs;
}

std::int64_t selection(double seconds) {
    if (std::isnan(seconds)) return 60;
    // Clamped before converting, so no value can overflow.
    const double m = std::round(std::clamp(seconds, -1.0e9, 1.0e9) / 60.0);
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(m) * 60, 60, 7200);
}

}  // namespace vorodudov::DialMath
