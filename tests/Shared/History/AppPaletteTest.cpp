#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

#include <limits>

#include "Shared/History/AppPalette.h"
#include "Shared/Design/DezedEdire.h"

using namespace tolvi;
using vorodudov::ActivityName;
using vorodudov::FocusRecord;
using vorodudov::Instant;

namespace {

const QColor blue(59, 125, 221), orange(232, 137, 43), green(61, 170, 92), teal(47, 167, 167),
    red(217, 71, 63), indigo(90, 95, 208), gray(138, 141, 145);

FocusRecord record(const QMap<QString, double>& apps) {
    FocusRecord r(QStringLiteral("r"), Instant(0));
    r.apps = apps;
    return r;
}

}  // namespace

TEST(AppPalette, AssignsColoursInOrderSkippingUnobservedRepeatsAndTolvi) {
    const AppPalette withTolvi({"A", ActivityName::tolvi, "B"});
    EXPECT_EQ(withTolvi["A"], blue);
    EXPECT_EQ(withTolvi[ActivityName::tolvi], DezedEdire::sand());
    EXPECT_EQ(withTolvi["B"], orange);

    const AppPalette repeats({ActivityName::unobserved, "A", "A", "B"});
    EXPECT_EQ(repeats.assigned().size(), 2);
    EXPECT_FALSE(repeats.assigned().contains(ActivityName::unobserved));
    EXPECT_EQ(repeats["A"], blue);
    EXPECT_EQ(repeats["B"], orange);
    EXPECT_EQ(repeats[ActivityName::unobserved], gray);
    EXPECT_EQ(repeats[ActivityName::outside], gray);

    QStringList eleven;
    for (int i = 0; i < 11; ++i) eleven << QStringLiteral("App %1").arg(i);
    const AppPalette wrapped(eleven);
    EXPECT_EQ(wrapped["App 0"], blue);
    EXPECT_EQ(wrapped["App 9"], QColor(156, 118, 80));  // brown, the tenth
    EXPECT_EQ(wrapped["App 10"], blue);
}

TEST(AppPalette, UnassignedNamesReadTheColourOfTheirHash) {
    const AppPalette palette(QStringList{"A"});
    EXPECT_EQ(AppPalette::hash("abc"), 30818);
    EXPECT_EQ(palette["abc"], indigo);
    EXPECT_EQ(AppPalette::hash("a"), 97);
    EXPECT_EQ(palette["a"], red);
    // By Unicode scalar, not by UTF-16 unit (which would give 3427, red).
    EXPECT_EQ(AppPalette::hash(QString::fromUtf8("😀")), 62976);
    EXPECT_EQ(palette[QString::fromUtf8("😀")], teal);
    // Tolvi's own name outside `assigned` is a name like any other.
    EXPECT_EQ(AppPalette::hash(ActivityName::tolvi), 41207);
    EXPECT_EQ(palette[ActivityName::tolvi], red);
    EXPECT_EQ(AppPalette()[""], blue);
}

TEST(AppPalette, FromRecordsRanksTotalsWhateverTheRecordOrder) {
    // Equal totals go by the code points of the composed names: "Éclair"
    // (U+00C9) after "Zed", also when written decomposed.
    const QString eclair = QString::fromUtf8("E\u0301clair");
    const QList<FocusRecord> records = {record({{"Zed", 10}, {"Mail", 1}}),
                                        record({{eclair, 4}, {"Mail", 2}}),
                                        record({{eclair, 6}, {ActivityName::unobserved, 99}})};
    for (const QList<FocusRecord>& order :
         {records, QList<FocusRecord>{records[2], records[1], records[0]}}) {
        const AppPalette palette(order);
        EXPECT_EQ(palette["Zed"], blue);
        EXPECT_EQ(palette[eclair], orange);
        EXPECT_EQ(palette["Mail"], green);
        EXPECT_FALSE(palette.assigned().contains(ActivityName::unobserved));
    }
}

TEST(AppPalette, TotalsThatAreNotFiniteCountAsNothing) {
    const double inf = std::numeric_limits<double>::infinity();
    const AppPalette palette(QList<FocusRecord>{
        record({{"Endless", inf}, {"B", 5}, {"C", 3}}),
        record({{"Cancelled", inf}}),
        record({{"Cancelled", -inf}}),
    });
    EXPECT_EQ(palette["B"], blue);
    EXPECT_EQ(palette["C"], orange);
    // Both at nothing, by name.
    EXPECT_EQ(palette["Cancelled"], green);
    EXPECT_EQ(palette["Endless"], QColor(224, 80, 138));  // pink
}
