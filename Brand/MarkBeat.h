#pragma once

namespace tolvi::MarkBeat {

// One frame of the mark's 3.2-second beat, in the mark's 1024-unit design space.
struct Pose {
    double dotY = 330;        // vertical centre of the dot
    double dotRadius = 52;    // radius of the dot
    double dotAlpha = 1;      // opacity of the dot
    double waveHeight = 1;    // height of the peak: 0 flat, 1 full, up to 1.15 overshooting
    double glow = 0;          // opacity of the window icon's glows; 0 is none
    double glowProgress = 0;  // how far the glows have spread
};

// The pose at t, a fraction of the beat in [0, 1). Values outside are clamped
// piecewise; not a number reads as 0.
Pose pose(double t);

}  // namespace tolvi::MarkBeat
