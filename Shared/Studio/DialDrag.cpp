#include "Shared/Studio/DialDrag.h"

#include <algorithm>
#include <cmath>

#include "Core/DialMath.h"

namespace tolvi {

double DialDrag::angle(QPointF point, double side) {
    return std::atan2(point.x() - side / 2, -(point.y() - side / 2));
}

std::int64_t DialDrag::begin(double angle, std::int64_t seconds) {
    selected_ = double(seconds);
    lastAngle_ = angle;
    return vorodudov::DialMath::selection(selected_);
}

std::optional<std::int64_t> DialDrag::move(double angle, double scale) {
    if (!lastAngle_) return std::nullopt;
    selected_ = std::clamp(selected_ + vorodudov::DialMath::dragDelta(*lastAngle_, angle, scale),
                           60.0, 7200.0);
    lastAngle_ = angle;
    return vorodudov::DialMath::selection(selected_);
}

bool DialDrag::end() {
    const bool was = active();
    lastAngle_.reset();
    return was;
}

}  // namespace tolvi
