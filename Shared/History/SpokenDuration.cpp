#include "Shared/History/SpokenDuration.h"

#include <cmath>

#include "Core/AppLanguage.h"
#include "Core/LocaleText.h"

namespace tolvi {

std::int64_t roundedSeconds(double seconds) {
    if (std::isnan(seconds)) return 0;
    // Every whole number up to 2^53 is exact in a double; beyond it nothing
    // is left to round, and the cast stays well inside the 64-bit range.
    constexpr double kLimit = 9007199254740992.0;
    const double clamped = std::fmax(-kLimit, std::fmin(kLimit, seconds));
    return static_cast<std::int64_t>(std::round(clamped));
}

QString spokenDuration(double seconds, bool precise) {
    using vorodudov::DurationUnits;
    const std::int64_t s = roundedSeconds(seconds);
    const DurationUnits units =
        s > 59 ? (precise ? DurationUnits::minutesAndSeconds : DurationUnits::minutes)
               : DurationUnits::seconds;
    return vorodudov::durationText(s, units, vorodudov::UnitWidth::abbreviated,
                                   vorodudov::AppLanguage::current().locale());
}

}  // namespace tolvi
