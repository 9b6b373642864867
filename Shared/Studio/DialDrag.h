#pragma once

#include <QPointF>
#include <cstdint>
#include <optional>

namespace tolvi {

// The arithmetic of a drag round the timer dial. The drag is relative: the
// press only notes where the pointer is, and each later move adds the angle
// it turned, scaled by the dial's scale, to the seconds shown at the press.
// The sum is kept unrounded and clamped to 60...7200; the preview is that
// sum snapped to whole minutes.
class DialDrag {
public:
    // The pointer's angle about the centre of a dial of `side`: 0 at
    // 12 o'clock, growing clockwise, in −π...π.
    static double angle(QPointF point, double side);

    // A drag is under way.
    bool active() const { return lastAngle_.has_value(); }
    double selectedSeconds() const { return selected_; }

    // The press: starts from `seconds`; returns the preview.
    std::int64_t begin(double angle, std::int64_t seconds);
    // A move, with the scale of the dial as last drawn; the preview, or
    // nothing when no drag is under way.
    std::optional<std::int64_t> move(double angle, double scale);
    // Ends the drag (committed or cancelled alike); false when none was under way.
    bool end();

private:
    std::optional<double> lastAngle_;
    double selected_ = 0;
};

}  // namespace tolvi
