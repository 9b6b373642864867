#include "Shared/Engine/ScreenCapture.h"

#include <algorithm>
#include <cmath>

namespace tolvi {

QSize ScreenCapture::pictureSize(QSize window) {
    const double longer = std::max(window.width(), window.height());
    if (longer <= 0) return {1, 1};
    const double scale = std::min(1200.0 / longer, 2.0);
    const auto side = [scale](int points) {
        return std::max(1, static_cast<int>(std::floor(points * scale)));
    };
    return {side(window.width()), side(window.height())};
}

}  // namespace tolvi
