#pragma once

#include <QPainterPath>

#include "Brand/MarkBeat.h"

class QPainter;

namespace tolvi::MarkShape {

// The filled body under the peak, for a wave height h, in design units.
QPainterPath column(double h);

// The line the mark stands on, for a wave height h, in design units.
QPainterPath line(double h);

// Draws the mark for `pose` in black with the mark's opacities, on a painter
// already set up in design units (1024 × 1024, y down). Callers use the result
// as a mask.
void drawGlyph(QPainter& painter, const MarkBeat::Pose& pose);

}  // namespace tolvi::MarkShape
