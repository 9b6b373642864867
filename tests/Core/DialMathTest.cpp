#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "Core/DialMath.h"

using namespace vorodudov;
using DialMath::Arc;

TEST(DialMath, ScaleGrowsOnlyPastOneHour) {
    struct Case {
        std::int64_t seconds;
        double used;
        double expected;
    };
    for (const Case& c : {Case{1500, 2100, 3600}, Case{1500, 2100.5, 7200}, Case{-50, 3600, 3600},
                          Case{3601, 0, 7200}, Case{0, 0, 3600}}) {
        EXPECT_EQ(DialMath::scale(c.seconds, c.used), c.expected) << c.seconds << " " << c.used;
    }
}

TEST(DialMath, SweepFillsAtMostOneTurn) {
    EXPECT_EQ(DialMath::sweep(0, 3600), 0.0);
    EXPECT_EQ(DialMath::sweep(-5, 3600), 0.0);
    EXPECT_DOUBLE_EQ(DialMath::sweep(900, 3600), std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(DialMath::sweep(5000, 3600), 2 * std::numbers::pi);
}

TEST(DialMath, DragTakesTheShortWayRound) {
    EXPECT_NEAR(DialMath::dragDelta(3.0, -3.0, 3600), 162.25, 0.01);
    EXPECT_NEAR(DialMath::dragDelta(-3.0, 3.0, 3600), -162.25, 0.01);
    EXPECT_NEAR(DialMath::dragDelta(0.1, 0.2, 3600), 57.3, 0.01);
    // Exactly half a turn is not corrected.
    EXPECT_DOUBLE_EQ(DialMath::dragDelta(0.0, std::numbers::pi, 3600), 1800.0);
}

TEST(DialMath, UsedArcsNewestFirstUntilTheTurnIsFull) {
    EXPECT_EQ(DialMath::usedArcs({300, 600}, 1500, 3600),
              (QList<Arc>{{1, 1500, 2100}, {0, 2100, 2400}}));
    EXPECT_EQ(DialMath::usedArcs({300}, 7000, 7200), (QList<Arc>{{0, 7000, 7200}}));
    EXPECT_EQ(DialMath::usedArcs({0, -4, 120}, 0, 3600), (QList<Arc>{{2, 0, 120}}));
    EXPECT_TRUE(DialMath::usedArcs({100, 200}, 3600, 3600).isEmpty());
    EXPECT_TRUE(DialMath::usedArcs({}, 100, 3600).isEmpty());
    // The cursor advances by the whole duration: the older one is dropped.
    EXPECT_EQ(DialMath::usedArcs({50, 4000}, 0, 3600), (QList<Arc>{{1, 0, 3600}}));
    // Not-a-number durations get no arc.
    EXPECT_EQ(DialMath::usedArcs({std::nan(""), 60}, 0, 3600), (QList<Arc>{{1, 0, 60}}));
}

TEST(DialMath, SelectionSnapsToWholeMinutes) {
    struct Case {
        double seconds;
        std::int64_t expected;
    };
    for (const Case& c :
         {Case{89.99, 60}, Case{90, 120}, Case{29, 60}, Case{-30, 60}, Case{120.5 * 60 - 1, 7200},
          Case{120.5 * 60, 7200}, Case{1500, 1500}, Case{1e300, 7200}, Case{-1e300, 60},
          Case{std::numeric_limits<double>::infinity(), 7200}, Case{std::nan(""), 60}}) {
        EXPECT_EQ(DialMath::selection(c.seconds), c.expected) << c.seconds;
    }
}
