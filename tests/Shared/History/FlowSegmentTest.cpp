#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

#include <limits>

#include "Shared/History/FlowSegment.h"

using namespace tolvi;
using vorodudov::ActivityName;
using vorodudov::ActivitySpan;
using vorodudov::FocusRecord;
using vorodudov::Instant;

namespace {

const Instant ten(10 * 3600);  // 10:00:00

}  // namespace

namespace tolvi {
void PrintTo(const FlowSegment& s, std::ostream* os) {
    *os << "{" << s.id << ", " << s.app.toStdString() << ", " << s.start.secondsSinceReference()
        << "–" << s.end.secondsSinceReference() << "}";
}
}  // namespace tolvi

TEST(FlowSegment, ARecordsTimeLineOrItsTotalsEndToEnd) {
    FocusRecord withFlow(QStringLiteral("r"), ten);
    withFlow.apps = {{"A", 300}, {"B", 60}};
    withFlow.flow = QList<ActivitySpan>{{"A", ten, ten + 300}, {"B", ten + 300, ten + 360}};
    EXPECT_EQ(segments(withFlow),
              (QList<FlowSegment>{{0, "A", ten, ten + 300}, {1, "B", ten + 300, ten + 360}}));

    // Without a time line, or with an empty one: the totals, largest first.
    FocusRecord totals(QStringLiteral("r"), ten);
    totals.apps = {{"B", 60}, {"A", 300}};
    const QList<FlowSegment> stacked = {{0, "A", ten, ten + 300}, {1, "B", ten + 300, ten + 360}};
    EXPECT_EQ(segments(totals), stacked);
    totals.flow = QList<ActivitySpan>{};
    EXPECT_EQ(segments(totals), stacked);
}

TEST(FlowSegment, StackingSkipsEntriesWithoutTimeAndKeepsTheirIdsUnused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(FlowSegment::stacked({{"A", 0}, {"B", 30}, {"C", 20}}, ten),
              (QList<FlowSegment>{{1, "B", ten, ten + 30}, {2, "C", ten + 30, ten + 50}}));
    EXPECT_EQ(FlowSegment::stacked({{"A", -5}, {"B", nan}, {"C", 1.5}}, ten),
              (QList<FlowSegment>{{2, "C", ten, ten + 1.5}}));
    EXPECT_TRUE(FlowSegment::stacked({}, ten).isEmpty());
}

TEST(FlowSegment, ObservedApplicationsLeaveOutUnobservedTime) {
    FocusRecord onlyUnobserved(QStringLiteral("r"), ten);
    onlyUnobserved.apps = {{ActivityName::unobserved, 120}};
    EXPECT_TRUE(observedApps(onlyUnobserved).isEmpty());
    EXPECT_EQ(segments(onlyUnobserved),
              (QList<FlowSegment>{{0, ActivityName::unobserved, ten, ten + 120}}));

    FocusRecord mixed(QStringLiteral("r"), ten);
    mixed.apps = {{"B", 30}, {ActivityName::outside, 500}, {"A", 30}, {"C", 90}};
    EXPECT_EQ(observedApps(mixed), (QList<FocusRecord::Entry>{{"C", 90}, {"A", 30}, {"B", 30}}));
}

TEST(FlowSegment, SegmentsAreEqualOnlyWhenAllFourFieldsAre) {
    const FlowSegment s{3, "A", ten, ten + 1};
    EXPECT_EQ(s, (FlowSegment{3, "A", ten, ten + 1}));
    EXPECT_NE(s, (FlowSegment{4, "A", ten, ten + 1}));
    EXPECT_NE(s, (FlowSegment{3, "B", ten, ten + 1}));
    EXPECT_NE(s, (FlowSegment{3, "A", ten + 1, ten + 1}));
    EXPECT_NE(s, (FlowSegment{3, "A", ten, ten + 2}));
}
