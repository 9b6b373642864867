#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

#include <cmath>
#include <limits>

#include "Shared/History/FlowStrip.h"
#include "tests/Shared/History/LanguageScope.h"

using namespace tolvi;
using tolvi::test::LanguageScope;
using vorodudov::ActivityName;
using vorodudov::Instant;

namespace {

const Instant t0(1000);

FlowSegment seg(std::int64_t id, const QString& app, double from, double to) {
    return {id, app, t0 + from, t0 + to};
}

}  // namespace

TEST(FlowStrip, SegmentsFillTheirShareOfTheWidthPartedByAGap) {
    const auto bars = FlowStrip::bars({seg(0, "A", 0, 90), seg(1, "B", 90, 100)}, 200, 8);
    ASSERT_EQ(bars.size(), 2);
    EXPECT_DOUBLE_EQ(bars[0].rect.left(), 0.5);
    EXPECT_DOUBLE_EQ(bars[0].rect.right(), 179.5);
    EXPECT_DOUBLE_EQ(bars[1].rect.left(), 180.5);
    EXPECT_DOUBLE_EQ(bars[1].rect.right(), 199.5);
    EXPECT_EQ(bars[0].rect.top(), 0);
    EXPECT_EQ(bars[0].rect.height(), 8);

    // A stretch of 3 px or less keeps its whole width, and a shorter one is a 1 px sliver.
    const auto narrow = FlowStrip::bars(
        {seg(0, "A", 0, 97), seg(1, "B", 97, 98.5), seg(2, "C", 98.5, 100)}, 200, 8);
    ASSERT_EQ(narrow.size(), 3);
    EXPECT_DOUBLE_EQ(narrow[1].rect.left(), 194);
    EXPECT_DOUBLE_EQ(narrow[1].rect.width(), 3);
    // The span runs from the first segment's start to the last one's end.
    const auto zero = FlowStrip::bars({seg(0, "A", 0, 0)}, 200, 8);
    ASSERT_EQ(zero.size(), 1);
    EXPECT_DOUBLE_EQ(zero[0].rect.left(), 0);
    EXPECT_DOUBLE_EQ(zero[0].rect.width(), 1);
    EXPECT_TRUE(FlowStrip::bars({}, 200, 8).isEmpty());
}

TEST(FlowStrip, TimesThatMakeNoSenseDrawNothingOutsideTheStrip) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        QList<FlowSegment> segments;
    };
    const Case cases[] = {
        {"reversed", {seg(0, "A", 50, 10), seg(1, "B", 10, 0)}},
        {"equal", {seg(0, "A", 5, 5), seg(1, "B", 5, 5)}},
        {"1e300 apart", {seg(0, "A", 0, 1e300), seg(1, "B", -1e300, 1e300), seg(2, "C", 1, 2)}},
        {"reversed by 1e300", {seg(0, "A", 1e300, 0), seg(1, "B", 0, -1e300)}},
        {"infinite", {seg(0, "A", 0, inf), seg(1, "B", -inf, 5), seg(2, "C", 0, 5)}},
        {"not a number", {seg(0, "A", nan, 5), seg(1, "B", 0, nan)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& bar : FlowStrip::bars(c.segments, 200, 8)) {
            EXPECT_TRUE(std::isfinite(bar.rect.left()) && std::isfinite(bar.rect.right()));
            EXPECT_GE(bar.rect.left(), -1);
            EXPECT_LE(bar.rect.right(), 201);
            EXPECT_GT(bar.rect.width(), 0);
        }
    }
    // Reversed: the span counts as a second, each segment a sliver where it starts.
    EXPECT_EQ(FlowStrip::bars(cases[0].segments, 200, 8).size(), 1);  // B starts off the strip
    // Infinite ends leave those segments out; the rest still shows.
    const auto infinite = FlowStrip::bars(cases[4].segments, 200, 8);
    ASSERT_EQ(infinite.size(), 1);
    EXPECT_EQ(infinite[0].index, 2);
}

TEST(FlowStrip, SpokenValueNamesTheFourApplicationsWithTheMostTime) {
    const QList<FlowSegment> five = {
        seg(0, "Mail", 0, 60),
        seg(1, "Editor", 60, 360),
        seg(2, ActivityName::unobserved, 360, 480),
        seg(3, "Mail", 480, 600),
        seg(4, "Chat", 600, 630),
        seg(5, "Browser", 630, 650),
    };
    {
        LanguageScope en("en");
        EXPECT_EQ(FlowStrip::spoken(five),
                  "Editor 5 min, Mail 3 min, Unobserved time 2 min, Chat 30 sec");
        EXPECT_EQ(FlowStrip::spoken({}), "");
    }
    {
        LanguageScope ko("ko");
        EXPECT_EQ(FlowStrip::spoken(five),
                  QString::fromUtf8("Editor 5분, Mail 3분, 관찰되지 않은 시간 2분, Chat 30초"));
    }
    // Equal times keep the order in which the applications first appear.
    LanguageScope en("en");
    EXPECT_EQ(FlowStrip::spoken({seg(0, "Z", 0, 10), seg(1, "A", 10, 20), seg(2, "M", 20, 30)}),
              "Z 10 sec, A 10 sec, M 10 sec");
}
