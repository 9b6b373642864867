#include "Shared/Design/Spring.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>

#include "Shared/Design/ReduceMotion.h"

namespace tolvi {

namespace {
constexpr double kSettled = 0.001;
}

Spring::Spring(double response, double damping, QObject* parent)
    : QVariantAnimation(parent),
      response_(std::isfinite(response) && response > 0 ? response : 0.01),
      // Overdamped springs are not used; a damping above 1 counts as critical.
      damping_(std::isfinite(damping) ? std::clamp(damping, 0.01, 1.0) : 1.0) {
    setDuration(std::max(1, static_cast<int>(std::ceil(settleTime(response_, damping_) * 1000))));
    connect(&ReduceMotion::instance(), &ReduceMotion::changed, this, [this](bool on) {
        if (on) finishNow();
    });
}

double Spring::value(double response, double damping, double t) {
    if (!(t > 0)) return 0;
    const double omega = 2 * std::numbers::pi / response;
    if (damping >= 1.0) return 1 - (1 + omega * t) * std::exp(-omega * t);
    const double omegaD = omega * std::sqrt(1 - damping * damping);
    return 1 - std::exp(-damping * omega * t) *
                   (std::cos(omegaD * t) + damping * omega / omegaD * std::sin(omegaD * t));
}

double Spring::settleTime(double response, double damping) {
    // The scan below takes thousands of steps, and the window builds dozens
    // of springs from a handful of settings before it first paints.
    if (!std::isfinite(response) || !std::isfinite(damping))
        return scanSettleTime(response, damping);
    thread_local std::map<std::pair<double, double>, double> known;
    const auto key = std::make_pair(response, damping);
    if (const auto it = known.find(key); it != known.end()) return it->second;
    return known[key] = scanSettleTime(response, damping);
}

double Spring::scanSettleTime(double response, double damping) {
    // Scans back from far beyond the end for the last moment the motion is
    // still more than 0.1 % away: the envelope e^(-ζωt) bounds it from there on.
    const double omega = 2 * std::numbers::pi / response;
    const double envelopeEnd =
        std::log(1 / kSettled / std::sqrt(std::max(1e-6, 1 - std::min(damping, 0.999999)))) /
        (std::min(damping, 1.0) * omega);
    const double limit = std::max(envelopeEnd * 2, response * 4);
    const double step = response / 2000;
    for (double t = limit; t > 0; t -= step) {
        if (std::abs(1 - value(response, damping, t)) > kSettled) return t + step;
    }
    return step;
}

QVariant Spring::interpolated(const QVariant& from, const QVariant& to, qreal progress) const {
    if (progress >= 1) return to;
    const double seconds = progress * duration() / 1000.0;
    return QVariantAnimation::interpolated(from, to, value(response_, damping_, seconds));
}

void Spring::updateState(QAbstractAnimation::State newState, QAbstractAnimation::State oldState) {
    QVariantAnimation::updateState(newState, oldState);
    if (newState == Running && ReduceMotion::enabled()) setCurrentTime(duration());
}

void Spring::animateTo(const QVariant& to) {
    if (state() == Running && endValue() == to) return;
    if (state() != Running && currentValue() == to) return;
    const QVariant from = currentValue().isValid() ? currentValue() : to;
    stop();
    setStartValue(from);
    setEndValue(to);
    start();
}

void Spring::jumpTo(const QVariant& value) {
    stop();
    setStartValue(value);
    setEndValue(value);
    setCurrentTime(0);
}

void Spring::finishNow() {
    if (state() != Stopped) setCurrentTime(duration());
}

}  // namespace tolvi
