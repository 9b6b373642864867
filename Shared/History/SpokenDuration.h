#pragma once

#include <QString>
#include <cstdint>

namespace tolvi {

// Seconds rounded to the nearest whole second, halves away from zero. Not a
// number gives 0; values beyond ±2^53 are clamped first, so nothing overflows.
std::int64_t roundedSeconds(double seconds);

// A short duration in the interface language, read at every call: seconds up
// to 59, whole minutes above (minutes and seconds when `precise`); there is no
// hour unit, zero units are left out, abbreviated unit names.
QString spokenDuration(double seconds, bool precise);

}  // namespace tolvi
