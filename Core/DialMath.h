#pragma once

#include <QList>
#include <cstdint>

// The timer dial's arithmetic, apart from any drawing. Angles are radians,
// 0 at 12 o'clock, growing clockwise; positions round the dial are seconds.
namespace vorodudov::DialMath {

struct Arc {
    int index;    // position of the duration in the list given to usedArcs
    double from;  // seconds clockwise from 12 o'clock
    double to;
    bool operator==(const Arc&) const = default;
};

// Seconds of a full turn: 3600, or 7200 once left and used pass one hour.
double scale(std::int64_t seconds, double used);
// The angle covered by the time left, 0...2π.
double sweep(std::int64_t seconds, double scale);
// The change in seconds for a pointer moved from one angle to another, the short way round.
double dragDelta(double from, double to, double scale);
// Arcs of the time used, newest first, laid clockwise after the time left until the turn is full.
QList<Arc> usedArcs(const QList<double>& durations, std::int64_t remaining, double scale);
// Dragged seconds snapped to whole minutes, 60...7200. A value that is not a number gives 60.
std::int64_t selection(double seconds);

}  // namespace vorodudov::DialMath
