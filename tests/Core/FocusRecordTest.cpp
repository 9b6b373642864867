#include <gtest/gtest.h>

#include "Core/AppLanguage.h"
#include "Core/DefaultsStore.h"
#include "Core/FocusRecord.h"
#include "tests/support/TempHome.h"

using namespace vorodudov;

namespace {

const QString kStart = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";

struct Credit {
    QString app;
    double from;
    double to;
};

FocusRecord credited(const QList<Credit>& credits) {
    FocusRecord record(kStart, Instant(1000));
    for (const Credit& c : credits) record.credit(c.app, Instant(c.from), Instant(c.to));
    return record;
}

ActivitySpan span(const QString& app, double from, double to) {
    return {app, Instant(from), Instant(to)};
}

class LanguageTest : public ::testing::Test {
protected:
    void use(const char* code) { tolvi::test::languageStore().setText(AppLanguage::key, code); }
    void TearDown() override { tolvi::test::languageStore().remove(AppLanguage::key); }
};

}  // namespace

TEST(FocusRecord, NewRecordIsEmpty) {
    const FocusRecord record(kStart, Instant(42.5));
    EXPECT_EQ(record.id, kStart);
    EXPECT_EQ(record.start, Instant(42.5));
    EXPECT_TRUE(record.apps.isEmpty());
    EXPECT_TRUE(record.evidence.isEmpty());
    EXPECT_FALSE(record.titles);
    EXPECT_EQ(record.summary, "");
    EXPECT_FALSE(record.flow);
    EXPECT_EQ(record.total(), 0);
    EXPECT_EQ(record.end(), Instant(42.5));
    EXPECT_TRUE(record.ranked().isEmpty());
}

TEST(FocusRecord, CreditingGrowsSpansOnlyWhileTheSameAppContinuesWithoutAGap) {
    struct Case {
        const char* name;
        QList<Credit> credits;
        QList<ActivitySpan> flow;
        QMap<QString, double> apps;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"same app, adjoining times: one span",
         {{"A", 0, 5}, {"A", 5, 9}},
         {span("A", 0, 9)},
         {{"A", 9}}},
        {"a gap starts a new span",
         {{"A", 0, 5}, {"A", 5, 9}, {"A", 10, 12}},
         {span("A", 0, 9), span("A", 10, 12)},
         {{"A", 11}}},
        {"a switch starts a new span, and an app may come back",
         {{"A", 0, 5}, {"B", 5, 7}, {"A", 7, 8}},
         {span("A", 0, 5), span("B", 5, 7), span("A", 7, 8)},
         {{"A", 6}, {"B", 2}}},
        {"fractions join only when they meet exactly",
         {{"A", 0, 0.5}, {"A", 0.5, 1.25}, {"A", 1.2500001, 2}},
         {span("A", 0, 1.25), span("A", 1.2500001, 2)},
         {{"A", 0.5 + 0.75 + (2 - 1.2500001)}}},
        {"an overlapping credit is a new span",
         {{"A", 0, 5}, {"A", 4, 6}},
         {span("A", 0, 5), span("A", 4, 6)},
         {{"A", 7}}},
        {"reserved names are credited like any other",
         {{ActivityName::unobserved, 0, 4}, {ActivityName::tolvi, 4, 5}},
         {span("tolvi.unobserved", 0, 4), span("tolvi.app", 4, 5)},
         {{"tolvi.unobserved", 4}, {"tolvi.app", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FocusRecord record = credited(c.credits);
        ASSERT_TRUE(record.flow);
        EXPECT_EQ(*record.flow, c.flow);
        EXPECT_EQ(record.apps, c.apps);
    }

    // Empty, backwards and not-a-number intervals change nothing at all.
    for (const QList<Credit>& nothing :
         QList<QList<Credit>>{{{"A", 7, 7}}, {{"A", 8, 7}}, {{"A", nan, 7}}, {{"A", 7, nan}}}) {
        const FocusRecord record = credited(nothing);
        EXPECT_TRUE(record.apps.isEmpty());
        EXPECT_FALSE(record.flow);
    }
    FocusRecord record = credited({{"A", 0, 5}});
    const FocusRecord before = record;
    record.credit("A", Instant(5), Instant(5));
    record.credit("B", Instant(6), Instant(5));
    EXPECT_EQ(record, before);
}

TEST(FocusRecord, TotalAndEnd) {
    FocusRecord record = credited({{"A", 1000, 1010}, {"B", 1010, 1030}});
    EXPECT_EQ(record.total(), 30);
    EXPECT_EQ(record.end(), Instant(1030));

    // Gaps count in the time line's end but not in the total.
    record.credit("A", Instant(2000), Instant(2001));
    EXPECT_EQ(record.total(), 31);
    EXPECT_EQ(record.end(), Instant(2001));

    // Earlier versions kept no time line: the end follows from the total.
    record.flow.reset();
    EXPECT_EQ(record.end(), Instant(1031));
    record.flow.emplace();
    EXPECT_EQ(record.end(), Instant(1031));
}

TEST(FocusRecord, RankedOrdersBySecondsThenByPlainStringOrder) {
    struct Case {
        const char* name;
        QMap<QString, double> apps;
        QStringList expected;
    };
    const Case cases[] = {
        {"ties by name", {{"B", 10}, {"A", 10}, {"C", 30}}, {"C", "A", "B"}},
        {"upper case before lower case, not the locale's collation",
         {{"a", 1}, {"Z", 1}, {"é", 1}, {"f", 1}},
         {"Z", "a", "f", "é"}},
        // A character outside the basic plane sorts by its code point, not
        // by its UTF-16 surrogates.
        {"code points",
         {{QString::fromUcs4(U"\U0001F600"), 2}, {QString(QChar(0xFF21)), 2}},
         {QString(QChar(0xFF21)), QString::fromUcs4(U"\U0001F600")}},
        {"canonically equal forms compare equal",
         {{"e\u0301x", 3}, {"\u00e9a", 3}},
         {"\u00e9a", "e\u0301x"}},
        {"negative and zero seconds are ranked too", {{"A", -1}, {"B", 0}}, {"B", "A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FocusRecord record(kStart, Instant(0));
        record.apps = c.apps;
        QStringList names;
        for (const FocusRecord::Entry& e : record.ranked()) {
            names << e.key;
            EXPECT_EQ(e.value, c.apps.value(e.key));
        }
        EXPECT_EQ(names, c.expected);
    }
}

TEST(ActivityName, ReservedAndLegacyNames) {
    struct Case {
        QString name;
        bool unobserved;
        bool tolvi;
    };
    const Case cases[] = {
        {"tolvi.unobserved", true, false},
        {"tolvi.outside", true, false},
        {"tolvi.app", false, true},
        {"톨비", false, true},
        {"앱 밖 · 확인할 수 없는 시간", true, false},
        {"확인할 수 없는 시간", true, false},
        {"Tolvi.Unobserved", false, false},  // exact, case-sensitive
        {"TOLVI.APP", false, false},
        {" tolvi.app", false, false},
        {"톨비 노트", false, false},
        {"Safari", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ActivityName::isUnobserved(c.name), c.unobserved) << c.name.toStdString();
        EXPECT_EQ(ActivityName::isTolvi(c.name), c.tolvi) << c.name.toStdString();
    }
    EXPECT_EQ(ActivityName::unobserved, "tolvi.unobserved");
    EXPECT_EQ(ActivityName::outside, "tolvi.outside");
    EXPECT_EQ(ActivityName::tolvi, "tolvi.app");
}

class ActivityNameDisplay : public LanguageTest {};

TEST_F(ActivityNameDisplay, LabelsInBothLanguages) {
    struct Case {
        QString name;
        QString en;
        QString ko;
    };
    const Case cases[] = {
        {"tolvi.outside", "Outside Tolvi", "Tolvi 밖"},
        {"앱 밖 · 확인할 수 없는 시간", "Outside Tolvi", "Tolvi 밖"},
        {"tolvi.unobserved", "Unobserved time", "관찰되지 않은 시간"},
        {"확인할 수 없는 시간", "Unobserved time", "관찰되지 않은 시간"},
        {"tolvi.app", "Tolvi", "Tolvi"},
        {"톨비", "Tolvi", "Tolvi"},
        {"Safari", "Safari", "Safari"},
        {"<b>%@ %1</b>", "<b>%@ %1</b>", "<b>%@ %1</b>"},
    };
    for (const Case& c : cases) {
        use("en");
        EXPECT_EQ(ActivityName::display(c.name), c.en);
        use("ko");
        EXPECT_EQ(ActivityName::display(c.name), c.ko);
    }
}

TEST(FocusRecord, SightingCountsTopicsUpToTheCap) {
    FocusRecord record(kStart, Instant(0));
    // This application's own windows, unobserved time and titles without a
    // topic are not counted, and the list stays absent.
    for (const char* app :
         {"tolvi.app", "톨비", "tolvi.unobserved", "tolvi.outside", "확인할 수 없는 앱"}) {
        record.sight("Report Q3", app);
    }
    record.sight("New Tab — Safari", "Safari");
    record.sight("12:30", "Clock");
    EXPECT_FALSE(record.titles);

    record.sight("Report Q3 — Google Chrome", "Google Chrome");
    record.sight("  Report Q3 - Firefox ", "Firefox");
    record.sight("report q3", "Notes");  // case-sensitive: a title of its own
    record.sight("Report Q3", "Notes");
    ASSERT_TRUE(record.titles);
    EXPECT_EQ(*record.titles, (QList<TitleSighting>{{"Report Q3", 3}, {"report q3", 1}}));

    for (int i = 0; i < 250; ++i) record.sight(QString("Title %1").arg(i), "Editor");
    ASSERT_EQ(record.titles->size(), FocusRecord::kMaxTitles);
    EXPECT_EQ(record.titles->last().title, "Title 197");
    record.sight("Title 197", "Editor");
    record.sight("Report Q3", "Editor");
    EXPECT_EQ(record.titles->last().count, 2);
    EXPECT_EQ(record.titles->first().count, 4);
    EXPECT_EQ(record.titles->size(), FocusRecord::kMaxTitles);

    // A stored count at the limit stays there.
    record.titles->first().count = std::numeric_limits<std::int64_t>::max();
    record.sight("Report Q3", "Editor");
    EXPECT_EQ(record.titles->first().count, std::numeric_limits<std::int64_t>::max());
}

// A desktop may name a new application at every switch: one record keeps 100,
// and the time of any further one is kept as time outside them.
TEST(FocusRecord, CreditingKeepsAtMostAHundredApplications) {
    FocusRecord record(kStart, Instant(0));
    record.credit(ActivityName::unobserved, Instant(0), Instant(1));
    for (int i = 0; i < 150; ++i)
        record.credit(QString("App %1").arg(i), Instant(1 + i), Instant(2 + i));
    EXPECT_EQ(record.apps.size(), FocusRecord::kMaxApps + 1);
    EXPECT_EQ(record.apps.value(ActivityName::outside), 51.0);
    EXPECT_FALSE(record.apps.contains("App 99"));
    EXPECT_TRUE(record.apps.contains("App 98"));
    EXPECT_EQ(record.total(), 151.0);
    // One already kept, Tolvi's own time and unobserved time still count as themselves.
    record.credit("App 3", Instant(200), Instant(202));
    record.credit(ActivityName::tolvi, Instant(202), Instant(203));
    record.credit(ActivityName::unobserved, Instant(203), Instant(204));
    EXPECT_EQ(record.apps.value("App 3"), 3.0);
    EXPECT_EQ(record.apps.value(ActivityName::tolvi), 1.0);
    EXPECT_EQ(record.apps.value(ActivityName::unobserved), 2.0);
    EXPECT_EQ(record.flow->last().app, ActivityName::unobserved);
}

// Text from the desktop may come composed or decomposed: a name or a title
// counts once whatever form it came in.
TEST(FocusRecord, NamesAndTitlesAreKeptInOneUnicodeForm) {
    const QString composed = QString::fromUtf8("Caf\u00e9");
    const QString decomposed = QString::fromUtf8("Cafe\u0301");
    ASSERT_NE(composed, decomposed);
    FocusRecord record(kStart, Instant(0));
    record.credit(composed, Instant(0), Instant(5));
    record.credit(decomposed, Instant(5), Instant(9));
    EXPECT_EQ(record.apps.keys(), QStringList{composed});
    EXPECT_DOUBLE_EQ(record.apps.value(composed), 9);
    ASSERT_EQ(record.flow->size(), 1);

    record.sight(QString::fromUtf8("M\u00e9mo \u2014 ") + decomposed, composed);
    record.sight(QString::fromUtf8("Me\u0301mo"), decomposed);
    ASSERT_TRUE(record.titles);
    EXPECT_EQ(*record.titles, (QList<TitleSighting>{{QString::fromUtf8("M\u00e9mo"), 2}}));
}

// ---- JSON ----

TEST(FocusRecordJson, WritesTheStoredFormInKeyOrder) {
    FocusRecord record("ID", Instant(10.25));
    EXPECT_EQ(record.encode(), R"({"id":"ID","start":10.25,"apps":{},"evidence":[],"summary":""})");

    record.credit("Safari", Instant(10.25), Instant(12.75));
    record.sight("Report — Safari", "Safari");
    record.evidence << "line \"one\"";
    EXPECT_EQ(record.encode(),
              R"({"id":"ID","start":10.25,"apps":{"Safari":2.5},"evidence":["line \"one\""],)"
              R"("titles":[{"title":"Report","count":1}],"summary":"",)"
              R"("flow":[{"app":"Safari","start":10.25,"end":12.75}]})");
}

TEST(FocusRecordJson, RoundTripsExactly) {
    FocusRecord record(kStart, Instant(780000000.123456789));
    record.credit("Safari", record.start, record.start + 1.0 / 3.0);
    record.credit("톨비", record.start + 1.0 / 3.0, record.start + 7);
    record.credit(ActivityName::unobserved, record.start + 9, record.start + 1e6);
    record.evidence << "첫 줄 %@ %1$@"
                    << "<b>html</b>"
                    << "";
    record.titles =
        QList<TitleSighting>{{"A", std::numeric_limits<std::int64_t>::max()}, {"B", -3}};
    record.summary = "요약\n두 번째 줄";
    record.apps.insert("", 0.1);
    record.apps.insert("e\u0301", 1e300);

    const auto back = FocusRecord::decode(record.encode());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, record);
    EXPECT_EQ(back->encode(), record.encode());

    const QList<FocusRecord> list{record, FocusRecord("B", Instant(-5))};
    bool damaged = true;
    EXPECT_EQ(FocusRecord::decodeList(FocusRecord::encodeList(list), &damaged), list);
    EXPECT_FALSE(damaged);
    EXPECT_EQ(FocusRecord::listFromJson(FocusRecord::toJson(list)), list);
}

TEST(FocusRecordJson, OptionalKeysMissingOrNullAndUnknownKeys) {
    const QByteArray old =
        R"({"summary":"이전 요약","evidence":["x"],"apps":{"A":5.5},"start":1.5,"id":"OLD","extra":[1,{"a":null}]})";
    const auto record = FocusRecord::decode(old);
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->titles);
    EXPECT_FALSE(record->flow);
    EXPECT_EQ(record->summary, "이전 요약");
    EXPECT_EQ(record->end(), Instant(7));
    EXPECT_EQ(
        record->encode(),
        R"({"id":"OLD","start":1.5,"apps":{"A":5.5},"evidence":["x"],"summary":"이전 요약"})");

    const auto nulls = FocusRecord::decode(
        R"({"id":"N","start":1,"apps":{},"evidence":[],"titles":null,"summary":"","flow":null})");
    ASSERT_TRUE(nulls);
    EXPECT_FALSE(nulls->titles);
    EXPECT_FALSE(nulls->flow);

    const auto empty = FocusRecord::decode(
        R"({"id":"E","start":1,"apps":{},"evidence":[],"titles":[],"summary":"","flow":[]})");
    ASSERT_TRUE(empty);
    ASSERT_TRUE(empty->titles && empty->flow);
    EXPECT_TRUE(empty->titles->isEmpty() && empty->flow->isEmpty());
}

// A key that comes twice keeps its first place and takes its last value, in
// small objects and in large ones alike.
TEST(FocusRecordJson, AKeyTwiceKeepsItsFirstPlaceAndItsLastValue) {
    const auto record = FocusRecord::decode(
        R"({"id":"A","start":1,"apps":{"X":1,"Y":2,"X":3},"evidence":[],"summary":"","id":"B"})");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->id, "B");
    EXPECT_EQ(record->apps, (QMap<QString, double>{{"X", 3}, {"Y", 2}}));

    QByteArray many = R"({"id":"M","start":1,"evidence":[],"summary":"","apps":{)";
    for (int i = 0; i < 5000; ++i) many += "\"App " + QByteArray::number(i) + "\":1,";
    many += R"("App 7":2.5}})";
    const auto large = FocusRecord::decode(many);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->apps.size(), 5000);
    EXPECT_DOUBLE_EQ(large->apps.value("App 7"), 2.5);
    EXPECT_EQ(FocusRecord::decode(large->encode()), large);
}

TEST(FocusRecordJson, AnyMissingKeyOrWrongTypeFailsTheWholeRecord) {
    const QByteArray good =
        R"({"id":"I","start":1,"apps":{"A":1},"evidence":["e"],"titles":[{"title":"T","count":2}],"summary":"",)"
        R"("flow":[{"app":"A","start":1,"end":2}]})";
    ASSERT_TRUE(FocusRecord::decode(good));
    struct Case {
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {R"("id":"I",)", ""},
        {R"("id":"I")", R"("id":7)"},
        {R"("id":"I")", R"("id":null)"},
        {R"("start":1)", R"("start":"1")"},
        {R"("start":1)", R"("start":null)"},
        {R"("apps":{"A":1})", R"("apps":[1])"},
        {R"("apps":{"A":1})", R"("apps":{"A":"1"})"},
        {R"("apps":{"A":1})", R"("apps":{"A":null})"},
        {R"("apps":{"A":1},)", ""},
        {R"("evidence":["e"])", R"("evidence":"e")"},
        {R"("evidence":["e"])", R"("evidence":[1])"},
        {R"("evidence":["e"])", R"("evidence":null)"},
        {R"("titles":[{"title":"T","count":2}])", R"("titles":{"title":"T","count":2})"},
        {R"("count":2)", R"("count":2.0)"},
        {R"("count":2)", R"("count":2.5)"},
        {R"("count":2)", R"("count":"2")"},
        {R"("count":2)", R"("count":9223372036854775808)"},
        {R"(,"count":2)", ""},
        {R"("title":"T")", R"("title":["T"])"},
        {R"("summary":"")", R"("summary":null)"},
        {R"("summary":"",)", ""},
        {R"(,"end":2)", ""},
        {R"("end":2)", R"("end":"2")"},
        {R"("app":"A")", R"("app":1)"},
        {R"("flow":[{"app":"A","start":1,"end":2}])", R"("flow":[null])"},
        {R"("flow":[{"app":"A","start":1,"end":2}])", R"("flow":"A")"},
    };
    for (const Case& c : cases) {
        QByteArray bad = good;
        ASSERT_TRUE(bad.contains(c.from)) << c.from;
        bad.replace(c.from, c.to);
        EXPECT_FALSE(FocusRecord::decode(bad)) << bad.toStdString();
    }
    for (const char* text : {"", "null", "[]", "\"record\"", "{", R"({"id":"I")", "1e999"}) {
        EXPECT_FALSE(FocusRecord::decode(text)) << text;
    }
}

TEST(FocusRecordJson, ListDecodingKeepsEveryRecordThatDecodes) {
    const QByteArray a = FocusRecord("A", Instant(1)).encode();
    const QByteArray b = FocusRecord("B", Instant(2)).encode();
    const QByteArray c =
        credited({{"C]\"[{", 1, 2}}).encode();  // brackets and quotes inside strings
    const QByteArray noSummary = R"({"id":"X","start":3,"apps":{},"evidence":[]})";
    struct Case {
        const char* name;
        QByteArray data;
        QStringList ids;
        bool damaged;
    };
    const Case cases[] = {
        {"whole list", "[" + a + "," + b + "," + c + "]", {"A", "B", kStart}, false},
        {"empty list", " [ ] ", {}, false},
        {"one damaged record", "[" + a + "," + noSummary + "," + b + "]", {"A", "B"}, true},
        {"not a record", "[" + a + ",7,null,\"x\",[]," + b + "]", {"A", "B"}, true},
        {"cut off inside a record",
         "[" + a + "," + b + "," + c.left(c.size() / 2),
         {"A", "B"},
         true},
        {"cut off between records", "[" + a + "," + b + ",", {"A", "B"}, true},
        {"cut off before the end", "[" + a + "," + c, {"A", kStart}, true},
        {"broken text inside one record",
         "[" + a + ",{\"id\":\"Q\",\"start\":1,,}," + b + "]",
         {"A", "B"},
         true},
        {"a record nested too deep",
         "[" + a + "," + QByteArray(500, '[') + QByteArray(500, ']') + "," + b + "]",
         {"A", "B"},
         true},
        {"trailing garbage", "[" + a + "] x", {"A"}, true},
        {"leading byte order mark", "\xEF\xBB\xBF[" + a + "]", {"A"}, false},
        {"not a list", a, {}, true},
        {"not JSON", "records", {}, true},
        {"nothing", "", {}, true},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        bool damaged = !t.damaged;
        QStringList ids;
        for (const FocusRecord& r : FocusRecord::decodeList(t.data, &damaged)) ids << r.id;
        EXPECT_EQ(ids, t.ids);
        EXPECT_EQ(damaged, t.damaged);
        // The strict form takes all or nothing.
        try {
            const QList<FocusRecord> all = FocusRecord::listFromJson(json::parse(t.data));
            EXPECT_FALSE(t.damaged);
            EXPECT_EQ(all.size(), t.ids.size());
        } catch (const json::DecodeError&) {
            EXPECT_TRUE(t.damaged);
        }
    }
}
