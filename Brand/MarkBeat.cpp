#include "Brand/MarkBeat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tolvi::MarkBeat {

namespace {

double clamp(double x) {
    if (std::isnan(x)) return 0;
    return std::clamp(x, 0.0, 1.0);
}

double smooth(double x) {
    return x * x * (3 - 2 * x);
}

}  // namespace

Pose pose(double t) {
    if (std::isnan(t)) t = 0;
    Pose p;
    if (t < 0.56) {
        // Fall: the peak sinks, then the dot drops and fades near the line.
        const double u = clamp((t - 0.08) / (0.30 - 0.08));
        p.waveHeight = 1 - smooth(u);
        const double v = clamp((t - 0.22) / (0.46 - 0.22));
        p.dotY = 330 + 350 * v * v;
        p.dotRadius = 52;
        p.dotAlpha = v < 0.8 ? 1.0 : std::max(0.0, 1 - (v - 0.8) / 0.2);
    } else {
        // Rise: the peak overshoots and settles; the dot appears at its tip and climbs.
        const double q = clamp((t - 0.56) / 0.36);
        if (q < 0.5) {
            const double k = 1 - 2 * q;
            p.waveHeight = 1.15 * (1 - k * k * k);
        } else {
            p.waveHeight = 1.15 - 0.15 * smooth(2 * q - 1);
        }
        const double r = std::max(0.0, (q - 0.35) / 0.65);
        const double base = 670 - 244 * p.waveHeight;
        p.dotY = base + (330 - base) * (1 - (1 - r) * (1 - r));
        p.dotRadius = 22 + 30 * std::min(1.5 * r, 1.0);
        p.dotAlpha = std::min(5 * r, 1.0);
    }
    // The upper bound is the sum as doubles, 0.8600000000000001.
    if (t >= 0.46 && t < 0.46 + 0.4) {
        const double f = (t - 0.46) / 0.4;
        p.glow = (1 - 0.4 * f) * std::sin(std::numbers::pi * std::min(1.1 * f, 1.0));
        p.glowProgress = f;
    } else {
        p.glow = 0;
        p.glowProgress = 0;
    }
    return p;
}

}  // namespace tolvi::MarkBeat
