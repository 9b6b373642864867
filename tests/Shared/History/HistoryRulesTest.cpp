#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include <limits>

#include "Core/AppLanguage.h"
#include "Shared/History/AppTotals.h"
#include "Shared/History/FlowTimeline.h"
#include "Shared/History/HistoryView.h"
#include "Shared/History/RecordDetail.h"
#include "Shared/History/TodayOverview.h"
#include "tests/Shared/History/LanguageScope.h"

using namespace tolvi;
using vorodudov::ActivityName;
using vorodudov::ActivitySpan;
using vorodudov::FocusPhase;
using vorodudov::FocusRecord;
using vorodudov::FocusSession;
using vorodudov::Instant;

namespace {

const QTimeZone kolkata("Asia/Kolkata");
const QTimeZone newYork("America/New_York");

Instant at(const QTimeZone& zone, int y, int mo, int d, int h, int mi, int s = 0) {
    return Instant::fromDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s), zone));
}

FocusRecord record(const QString& id, Instant start, double seconds = 600) {
    FocusRecord r(id, start);
    if (seconds != 0) r.apps = {{"Editor", seconds}};
    return r;
}

QStringList ids(const QList<FocusRecord>& records) {
    QStringList out;
    for (const FocusRecord& r : records) out << r.id;
    return out;
}

}  // namespace

// Days are the local days of the records' starts; the same records fall on
// other days in another zone, and the titles follow the zone too.
TEST(HistoryDays, GroupedByLocalDayLatestFirstInEachZone) {
    ASSERT_TRUE(kolkata.isValid() && newYork.isValid());
    // Late: from 23:50 past midnight, in Kolkata.
    FocusRecord late = record("late", at(kolkata, 2025, 1, 5, 23, 50), 1800);
    late.flow = QList<ActivitySpan>{
        {"Editor", at(kolkata, 2025, 1, 5, 23, 50), at(kolkata, 2025, 1, 6, 0, 20)}};
    const QList<FocusRecord> list = {
        record("afternoon", at(kolkata, 2025, 1, 6, 14, 0)),
        record("a", at(kolkata, 2025, 1, 6, 9, 0)),
        record("b", at(kolkata, 2025, 1, 6, 9, 0)),  // the same start as "a"
        late,
        record("old", at(kolkata, 2025, 1, 3, 8, 0)),
    };
    const Instant now = at(kolkata, 2025, 1, 6, 18, 0);

    struct Case {
        const QTimeZone& zone;
        const char* language;
        QList<std::pair<QString, QStringList>> days;
    };
    const Case cases[] = {
        {kolkata,
         "en",
         {{"Today", {"afternoon", "a", "b"}}, {"Yesterday", {"late"}}, {"Friday, Jan 3", {"old"}}}},
        {kolkata,
         "ko",
         {{"오늘", {"afternoon", "a", "b"}}, {"어제", {"late"}}, {"1월 3일 금요일", {"old"}}}},
        // Ten and a half hours behind: the morning records move to the day before.
        {newYork,
         "en",
         {{"Today", {"afternoon"}},
          {"Yesterday", {"a", "b", "late"}},
          {"Thursday, Jan 2", {"old"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone.id().toStdString() + " " + c.language);
        test::LanguageScope language(c.language);
        const QList<HistoryView::Day> days = HistoryView::days(list, c.zone);
        ASSERT_EQ(days.size(), c.days.size());
        for (qsizetype i = 0; i < days.size(); ++i) {
            EXPECT_EQ(HistoryView::title(days[i].day, now, c.zone), c.days[i].first);
            EXPECT_EQ(ids(days[i].records), c.days[i].second);
        }
    }

    // Equal starts keep the list's order, whichever comes first in it.
    QList<FocusRecord> swapped = list;
    swapped.swapItemsAt(1, 2);
    EXPECT_EQ(ids(HistoryView::days(swapped, kolkata).first().records),
              (QStringList{"afternoon", "b", "a"}));

    // Today's records come from the list in its order; the late one is yesterday's.
    EXPECT_EQ(ids(HistoryView::todayRecords(list, now, kolkata)),
              (QStringList{"afternoon", "a", "b"}));
    EXPECT_EQ(ids(HistoryView::todayRecords(list, at(kolkata, 2025, 1, 6, 0, 5), kolkata)),
              (QStringList{"afternoon", "a", "b"}));
    EXPECT_TRUE(HistoryView::todayRecords(list, at(kolkata, 2025, 1, 7, 0, 0), kolkata).isEmpty());

    // A damaged start has no day: it stands last and has no title.
    const QList<FocusRecord> damaged = {
        record("nan", Instant(std::numeric_limits<double>::quiet_NaN())), list.first()};
    const QList<HistoryView::Day> days = HistoryView::days(damaged, kolkata);
    ASSERT_EQ(days.size(), 2);
    EXPECT_EQ(ids(days.last().records), QStringList{"nan"});
    EXPECT_EQ(HistoryView::title(days.last().day, now, kolkata), "");
}

TEST(HistoryDays, MinutesCutTowardZero) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        QList<double> totals;
        std::int64_t minutes;
    };
    const std::int64_t most = std::numeric_limits<std::int64_t>::max() / 60;
    for (const Case& c : {
             Case{{}, 0},
             Case{{59}, 0},
             Case{{60}, 1},
             Case{{119.9}, 1},
             Case{{30, 30}, 1},
             Case{{-119.9}, -1},
             Case{{1e300}, most},
             Case{{-1e300}, std::numeric_limits<std::int64_t>::min() / 60},
             Case{{inf}, 0},
             Case{{nan}, 0},
             Case{{inf, -inf}, 0},
         }) {
        QList<FocusRecord> records;
        for (double t : c.totals) records << record("r", Instant(0), t);
        EXPECT_EQ(HistoryView::minutes(records), c.minutes) << ::testing::PrintToString(c.totals);
    }
}

TEST(HistoryDays, LiveOnlyWhileRecordingAFocusPhase) {
    const FocusRecord current = record("now", Instant(100));
    FocusSession running;
    running.phase = FocusPhase::focus;
    running.ends = Instant(1000);
    FocusSession paused = running;
    paused.ends.reset();
    FocusSession rest = running;
    rest.phase = FocusPhase::rest;

    struct Case {
        const char* what;
        bool recording;
        const FocusSession& session;
        std::optional<FocusRecord> current;
        bool shows;
    };
    for (const Case& c : {
             Case{"recording off", false, running, current, false},
             Case{"paused", true, paused, current, false},
             Case{"break", true, rest, current, false},
             Case{"nothing written yet", true, running, std::nullopt, false},
             Case{"focus", true, running, current, true},
         }) {
        const auto live = HistoryView::live(c.recording, c.session, c.current);
        EXPECT_EQ(live.has_value(), c.shows) << c.what;
        if (c.shows) EXPECT_EQ(*live, current);
    }
}

TEST(TodayOverview, TotalsMostFirstEqualTimesByComposedName) {
    FocusRecord one = record("1", Instant(0), 0);
    one.apps = {{"b", 600}, {"tolvi.unobserved", 100}, {"f", 50}};
    FocusRecord two = record("2", Instant(0), 0);
    // A decomposed "é" composes to U+00E9, which sorts after "f".
    two.apps = {{"a", 600}, {"e\u0301", 50}};
    const QList<FocusRecord::Entry> totals = TodayOverview::totals({one, two});
    EXPECT_EQ(totals,
              (QList<FocusRecord::Entry>{
                  {"a", 600}, {"b", 600}, {"tolvi.unobserved", 100}, {"f", 50}, {"e\u0301", 50}}));
    EXPECT_TRUE(TodayOverview::totals({}).isEmpty());
}

TEST(FlowTimeline, TickStepsAlignmentAndCap) {
    const QTimeZone utc = QTimeZone::utc();
    const Instant ten = at(utc, 2025, 1, 6, 10, 0);
    const auto minutes = [](const QList<Instant>& ticks) {
        QList<double> out;
        for (const Instant& t : ticks) out << std::round((t - ticks.first()) / 60);
        return out;
    };
    // 5:00 takes 1-minute ticks from an aligned start (x = 0) to the end, inclusive.
    QList<Instant> t = FlowTimeline::ticks(ten, ten + 300, utc);
    EXPECT_EQ(minutes(t), (QList<double>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(t.first(), ten);
    EXPECT_EQ(t.last(), ten + 300);
    EXPECT_EQ(FlowTimeline::position(t.first(), {ten, ten + 300}, 500), 0);
    // 5:01 takes 2-minute ticks.
    EXPECT_EQ(minutes(FlowTimeline::ticks(ten, ten + 301, utc)), (QList<double>{0, 2, 4}));
    // 600 minutes take 120-minute ticks; anything longer 240.
    EXPECT_EQ(FlowTimeline::tickStep(600 * 60), 7200);
    EXPECT_EQ(FlowTimeline::tickStep(600 * 60 + 1), 14400);
    EXPECT_EQ(FlowTimeline::ticks(ten, ten + 600 * 60, utc).size(), 6);
    // An unaligned start: the first tick is the next whole minute.
    t = FlowTimeline::ticks(ten + 20, ten + 140, utc);
    EXPECT_EQ(t.first(), ten + 60);

    // Half an hour off GMT: hourly ticks stand on local hours.
    t = FlowTimeline::ticks(at(kolkata, 2025, 1, 6, 9, 10), at(kolkata, 2025, 1, 6, 12, 0),
                            kolkata);
    ASSERT_EQ(t.size(), 3);
    for (const Instant& tick : t) {
        const QDateTime local = tick.toDateTime().toTimeZone(kolkata);
        EXPECT_EQ(local.time().minute(), 0);
        EXPECT_EQ(tick.toDateTime().time().minute(), 30);  // half past, in GMT
    }
    EXPECT_EQ(t.last(), at(kolkata, 2025, 1, 6, 12, 0));
    // Two-hour ticks stand on even local hours, east and west of GMT alike
    // (an offset counted the wrong way puts them on odd hours).
    for (const QTimeZone& zone : {kolkata, QTimeZone("America/St_Johns")}) {
        SCOPED_TRACE(zone.id().toStdString());
        ASSERT_TRUE(zone.isValid());
        t = FlowTimeline::ticks(at(zone, 2025, 1, 6, 9, 10), at(zone, 2025, 1, 6, 17, 0), zone);
        ASSERT_EQ(t.size(), 4);
        for (const Instant& tick : t) {
            const QTime local = tick.toDateTime().toTimeZone(zone).time();
            EXPECT_EQ(local.minute(), 0);
            EXPECT_EQ(local.hour() % 2, 0) << local.hour();
        }
    }

    // A damaged record spanning fifty years stops at 100 ticks; no time, no ticks.
    EXPECT_EQ(FlowTimeline::ticks(ten, ten + 50 * 365.0 * 86400, utc).size(),
              FlowTimeline::kMaxTicks);
    EXPECT_TRUE(
        FlowTimeline::ticks(ten, Instant(std::numeric_limits<double>::infinity()), utc).isEmpty());
}

TEST(FlowTimeline, DomainLanesAndBlocks) {
    const Instant ten = at(QTimeZone::utc(), 2025, 1, 6, 10, 0);
    // No segments: a minute from the start, no lanes, two whole minutes as ticks.
    FocusRecord empty("e", ten);
    const auto emptyDomain = FlowTimeline::domain(empty, {});
    EXPECT_EQ(emptyDomain.start, ten);
    EXPECT_EQ(emptyDomain.end, ten + 60);
    EXPECT_EQ(FlowTimeline::ticks(emptyDomain.start, emptyDomain.end, QTimeZone::utc()).size(), 2);

    // A record of 20 seconds stretches to a minute: its block covers a third.
    FocusRecord brief("b", ten);
    brief.apps = {{"A", 20}};
    const QList<FlowSegment> briefSegments = segments(brief);
    const auto briefDomain = FlowTimeline::domain(brief, briefSegments);
    EXPECT_EQ(briefDomain.end, ten + 60);
    EXPECT_NEAR(FlowTimeline::blockRect(briefSegments[0], briefDomain, 600).width(), 200, 1e-9);

    // Lanes by first appearance; unobserved lanes are not applications, Tolvi's is.
    const QList<FlowSegment> segs = {
        {0, "A", ten, ten + 600},
        {1, "B", ten + 600, ten + 601},
        {2, "A", ten + 601, ten + 900},
        {3, ActivityName::unobserved, ten + 900, ten + 1000},
        {4, ActivityName::tolvi, ten + 1000, ten + 7200},
        {5, ActivityName::outside, ten + 7200, ten + 7260},
    };
    const QList<FlowTimeline::Lane> lanes = FlowTimeline::lanes(segs);
    QStringList apps;
    for (const auto& l : lanes) apps << l.app;
    EXPECT_EQ(apps, (QStringList{"A", "B", ActivityName::unobserved, ActivityName::tolvi,
                                 ActivityName::outside}));
    EXPECT_EQ(lanes[0].segments, (QList<FlowSegment>{segs[0], segs[2]}));
    EXPECT_EQ(FlowTimeline::appCount(lanes), 3);
    EXPECT_EQ(FlowTimeline::laneTotal(lanes[0]), 899);
    EXPECT_EQ(FlowTimeline::appCount({}), 0);

    // A one-second stretch of a two-hour record is 3 wide at its place.
    FocusRecord longOne("l", ten);
    const FlowTimeline::Domain domain{ten, ten + 7260};
    const QRectF second = FlowTimeline::blockRect(segs[1], domain, 600);
    EXPECT_EQ(second.width(), FlowTimeline::kMinimumBlockWidth);
    EXPECT_NEAR(second.left(), 600.0 * 600 / 7260, 1e-9);
    EXPECT_EQ(second.top(), 9);
    EXPECT_EQ(second.height(), 22);
    for (const FlowSegment& s : segs)
        EXPECT_GE(FlowTimeline::blockRect(s, domain, 600).width(), 3) << s.app.toStdString();
    // Times that are not finite place nothing.
    EXPECT_TRUE(
        FlowTimeline::blockRect({9, "A", Instant(std::nan("")), ten}, domain, 600).isEmpty());
}

TEST(AppTotals, BarsFromTheLongestWithAFloor) {
    EXPECT_EQ(AppTotals::barWidth(3600, 3600, 400), 400);
    EXPECT_EQ(AppTotals::barWidth(5, 3600, 400), AppTotals::kMinimumBar);
    EXPECT_EQ(AppTotals::barWidth(0, 3600, 400), AppTotals::kMinimumBar);
    EXPECT_EQ(AppTotals::barWidth(std::nan(""), 3600, 400), AppTotals::kMinimumBar);
    // The longest below one second scales against one second.
    EXPECT_EQ(AppTotals::longest({{"A", 0.4}, {"B", 0.1}}), 1);
    EXPECT_EQ(AppTotals::barWidth(0.4, 1, 400), 160);
    EXPECT_EQ(AppTotals::longest({}), 1);
    EXPECT_EQ(AppTotals::longest({{"A", 90}}), 90);
}

TEST(RecordDetail, SectionsShownOnlyWithSomethingToShow) {
    test::LanguageScope language("en");
    const Instant ten(10 * 3600);
    FocusRecord bare("bare", ten);

    FocusRecord totalsOnly("totals", ten);  // stored without a time line
    totalsOnly.apps = {{"A", 300}};

    FocusRecord full("full", ten);
    full.apps = {{"A", 300}};
    full.flow = QList<ActivitySpan>{{"A", ten, ten + 300}};
    full.titles = QList<vorodudov::TitleSighting>{{"Quarterly report", 3}};
    full.evidence = {"Line one", "Line two"};

    FocusRecord emptyFlow("emptyFlow", ten);
    emptyFlow.apps = {{"A", 30}};
    emptyFlow.flow = QList<ActivitySpan>{};

    struct Case {
        const FocusRecord& record;
        QStringList sections;
    };
    for (const Case& c : {
             Case{bare, {}},
             Case{totalsOnly, {"Time in Apps"}},
             Case{emptyFlow, {"Time in Apps"}},
             Case{full, {"Summary", "Activity Flow", "Time in Apps", "Read from Screen"}},
         }) {
        EXPECT_EQ(RecordDetail::sections(c.record), c.sections) << c.record.id.toStdString();
    }
}

TEST(CountedTexts, EnglishSingularAndPluralKoreanOneForm) {
    struct Case {
        const char* language;
        const char* key;
        qint64 n;
        const char* want;
    };
    for (const Case& c : {
             Case{"en", "%lld sessions · %lld min", 1, "1 session · 7 min"},
             Case{"en", "%lld sessions · %lld min", 2, "2 sessions · 7 min"},
             Case{"en", "%lld sessions · %lld min", 0, "0 sessions · 7 min"},
             Case{"en", "Focused %lld times today", 1, "Focused 1 time today"},
             Case{"en", "Focused %lld times today", 3, "Focused 3 times today"},
             Case{"en", "%lld apps", 1, "1 app"},
             Case{"en", "%lld apps", 5'000'000'000LL, "5000000000 apps"},
             Case{"ko", "%lld sessions · %lld min", 1, "세션 1회 · 7분"},
             Case{"ko", "%lld apps", 2, "앱 2개"},
         }) {
        test::LanguageScope language(c.language);
        const QString text = vorodudov::appText(QString::fromUtf8(c.key), c.n);
        EXPECT_EQ(vorodudov::fill(text, {QString::number(c.n), "7"}), QString::fromUtf8(c.want))
            << c.language << " " << c.key << " " << c.n;
    }
    test::LanguageScope language("en");
    // A text that is not counted reads as its key, counted or not.
    EXPECT_EQ(vorodudov::appText("Recording Now", 2), "Recording Now");
    EXPECT_EQ(vorodudov::appText("%lld apps"), "%lld apps");
}
