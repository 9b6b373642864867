#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "Shared/Design/ReduceMotion.h"
#include "Shared/Design/Spring.h"

namespace tolvi {
namespace {

// Reduce Motion from the environment, put back afterwards.
class ReduceMotionScope {
public:
    explicit ReduceMotionScope(bool on) {
        qputenv(ReduceMotion::environmentVariable, on ? "1" : "0");
        ReduceMotion::setPortal(nullptr);
    }
    ~ReduceMotionScope() {
        qunsetenv(ReduceMotion::environmentVariable);
        ReduceMotion::setPortal(nullptr);
    }
};

TEST(SpringTest, CurveOfACriticallyDampedAndAnUnderdampedSpring) {
    EXPECT_NEAR(Spring::value(0.35, 1.0, 0.35), 0.98640, 5e-6);
    EXPECT_EQ(Spring::value(0.35, 1.0, 0), 0);
    EXPECT_EQ(Spring::value(0.35, 1.0, -1), 0);

    // Damping 0.85 passes its end once by a visible amount, then settles.
    int overshoots = 0;
    bool above = false;
    double peak = 0;
    for (double t = 0; t < 1.0; t += 0.0005) {
        const double v = Spring::value(0.2, 0.85, t);
        peak = std::max(peak, v);
        const bool now = v > 1.001;
        if (now && !above) ++overshoots;
        above = now;
    }
    EXPECT_EQ(overshoots, 1);
    EXPECT_GT(peak, 1.005);
    EXPECT_LT(peak, 1.01);
    // Critical damping never passes the end.
    for (double t = 0; t < 2; t += 0.001) EXPECT_LE(Spring::value(0.35, 1.0, t), 1.0);
}

TEST(SpringTest, SettlesWithinATenthOfAPercentAndStaysThere) {
    // Twice over: the second round's times are remembered ones, and each pair
    // must still get its own (two of them share a damping).
    for (int round = 0; round < 2; ++round) {
        for (auto [response, damping] : {std::pair{0.15, 0.85}, {0.2, 0.85}, {0.35, 1.0}}) {
            const double end = Spring::settleTime(response, damping);
            EXPECT_GT(std::abs(1 - Spring::value(response, damping, end * 0.98)), 0.001);
            for (double t = end; t < end + 2; t += 0.001) {
                ASSERT_LE(std::abs(1 - Spring::value(response, damping, t)), 0.001)
                    << response << "/" << damping << " at " << t;
            }
        }
    }
}

TEST(SpringTest, AnimationPassesThroughTheCurveAndSnapsToItsEnd) {
    ReduceMotionScope motion(false);
    Spring spring(0.2, 0.85);
    spring.jumpTo(0.0);
    QList<double> values;
    QObject::connect(&spring, &QVariantAnimation::valueChanged,
                     [&](const QVariant& v) { values << v.toDouble(); });
    QSignalSpy finished(&spring, &QAbstractAnimation::finished);
    spring.animateTo(10.0);
    EXPECT_EQ(spring.state(), QAbstractAnimation::Running);
    ASSERT_TRUE(finished.wait(2000));
    EXPECT_EQ(spring.currentValue().toDouble(), 10.0);
    EXPECT_EQ(values.last(), 10.0);
    // It went past 10 on the way (the overshoot), and never below the start.
    EXPECT_GT(*std::max_element(values.begin(), values.end()), 10.0);
    EXPECT_GE(*std::min_element(values.begin(), values.end()), 0.0);
    EXPECT_NEAR(spring.duration() / 1000.0, Spring::settleTime(0.2, 0.85), 0.002);

    // A new target mid-way starts from where the value stands.
    spring.animateTo(0.0);
    QTest::qWait(40);
    const double midway = spring.currentValue().toDouble();
    EXPECT_GT(midway, 0.0);
    EXPECT_LT(midway, 10.0);
    spring.animateTo(5.0);
    EXPECT_NEAR(spring.startValue().toDouble(), midway, 1.0);
}

TEST(SpringTest, ReduceMotionEndsEverySpringAtOnce) {
    {
        ReduceMotionScope motion(true);
        Spring spring(0.35, 1.0);
        spring.jumpTo(0.0);
        QSignalSpy finished(&spring, &QAbstractAnimation::finished);
        spring.animateTo(1.0);
        EXPECT_EQ(spring.state(), QAbstractAnimation::Stopped);
        EXPECT_EQ(spring.currentValue().toDouble(), 1.0);
        EXPECT_EQ(finished.count(), 1);
    }
    // Turned on while a spring runs: it ends there and then.
    ReduceMotionScope motion(false);
    Spring spring(0.35, 1.0);
    spring.jumpTo(0.0);
    spring.animateTo(1.0);
    ASSERT_EQ(spring.state(), QAbstractAnimation::Running);
    qputenv(ReduceMotion::environmentVariable, "1");
    ReduceMotion::setPortal(nullptr);  // the desktop setting is read again
    EXPECT_TRUE(ReduceMotion::enabled());
    EXPECT_EQ(spring.state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(spring.currentValue().toDouble(), 1.0);
}

}  // namespace
}  // namespace tolvi
