#pragma once

#include <QVariantAnimation>

namespace tolvi {

// A damped spring from the start value to the end value: `response` is the
// period of the undamped motion in seconds, `damping` the damping fraction
// (1 is critical: no overshoot). The animation lasts until the motion stays
// within 0.1 % of the way from its end and then snaps there. Under Reduce
// Motion every spring ends at once. (QEasingCurve's custom curves are bare
// function pointers, so the curve lives in interpolated().)
class Spring : public QVariantAnimation {
    Q_OBJECT
public:
    Spring(double response, double damping, QObject* parent = nullptr);

    double response() const { return response_; }
    double damping() const { return damping_; }

    // The share of the way covered after `seconds` (may pass 1 when underdamped).
    static double value(double response, double damping, double seconds);
    // Seconds until the motion stays within 0.1 % of its end.
    static double settleTime(double response, double damping);

    // Springs from the value shown now (or `to` when there is none) to `to`;
    // nothing when it is heading there already or stands there.
    void animateTo(const QVariant& to);
    // Stands still at `value`; the next animateTo() starts there.
    void jumpTo(const QVariant& value);
    // Jumps to the end of a running spring.
    void finishNow();

protected:
    QVariant interpolated(const QVariant& from, const QVariant& to, qreal progress) const override;
    void updateState(QAbstractAnimation::State newState,
                     QAbstractAnimation::State oldState) override;

private:
    static double scanSettleTime(double response, double damping);

    double response_;
    double damping_;
};

}  // namespace tolvi
