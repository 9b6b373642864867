#include <gtest/gtest.h>

#include "Shared/History/AppChips.h"

using namespace tolvi;

namespace tolvi {
void PrintTo(const AppChips::Row& row, std::ostream* os) {
    *os << "{chips " << row.chips << ", +" << row.hidden << "}";
}
}  // namespace tolvi

namespace {

// "+N" 14 px wide for one digit, 21 for two.
qreal overflow(qsizetype n) {
    return n < 10 ? 14 : 21;
}

}  // namespace

TEST(AppChips, ShowsTheMostChipsThatFitWithTheCountOfTheRest) {
    const QList<qreal> four = {60, 50, 40, 30};  // 180 + 3 gaps of 12 = 216
    struct Case {
        const char* what;
        QList<qreal> widths;
        qsizetype apps;
        qreal available;
        AppChips::Row row;
    };
    const Case cases[] = {
        {"seven apps, four fit with +3", four, 7, 216 + 12 + 14, {4, 3}},
        {"seven apps, a pixel short: three and +4", four, 7, 216 + 12 + 14 - 1, {3, 4}},
        {"seven apps, only three", four, 7, 150 + 24 + 12 + 14, {3, 4}},
        {"five apps: four and +1", four, 5, 1000, {4, 1}},
        {"four apps that all fit: no overflow", four, 4, 216, {4, 0}},
        {"four apps, the last does not fit", four, 4, 215, {3, 1}},
        {"three apps", {60, 50, 40}, 3, 1000, {3, 0}},
        {"one app", {60}, 1, 1000, {1, 0}},
        {"two-digit overflow", four, 14, 216 + 12 + 21, {4, 10}},
        {"two-digit overflow, a pixel short", four, 14, 216 + 12 + 20, {3, 11}},
        {"not even one fits: one, clipped", four, 7, 20, {1, 6}},
        {"a single app that does not fit", {500}, 1, 100, {1, 0}},
        {"nothing", {}, 0, 1000, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AppChips::choose(c.widths, c.apps, overflow, c.available), c.row);
    }
}
