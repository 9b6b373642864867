#pragma once

#include <QFont>

namespace tolvi {

// The weights the interface uses. The faces we ship with have no 500 or 600,
// so medium reads as regular and semibold as bold: a real face is always
// chosen, never a synthesized one.
enum class FontWeight { light, regular, medium, semibold, bold };

// The interface font at `pixelSize` pixels (a design "point" is a pixel):
// DejaVu Sans, with NanumGothic for Hangul. Both draw every digit at one
// width, so `monospacedDigits` needs no font feature; it is kept so callers
// say what they rely on.
QFont uiFont(qreal pixelSize, FontWeight weight = FontWeight::regular,
             bool monospacedDigits = false);

// The size of a callout text.
inline constexpr qreal kCalloutSize = 12;

}  // namespace tolvi
