#include <gtest/gtest.h>

#include <QDateTime>
#include <QProcess>
#include <QTimeZone>
#include <limits>
#include <optional>

#include "Core/AppLanguage.h"
#include "Core/DefaultsStore.h"
#include "Core/FocusRecord.h"
#include "Core/LocaleText.h"
#include "Core/WindowTitle.h"
#include "tests/support/TempHome.h"

using namespace vorodudov;

namespace {

class RecordNotes : public ::testing::Test {
protected:
    void use(const char* code) { tolvi::test::languageStore().setText(AppLanguage::key, code); }
    void SetUp() override { use("en"); }
    void TearDown() override { tolvi::test::languageStore().remove(AppLanguage::key); }
};

FocusRecord withTitles(const QList<TitleSighting>& titles) {
    FocusRecord record("ID", Instant(0));
    record.titles = titles;
    return record;
}

FocusRecord withFlow(const QStringList& apps) {
    FocusRecord record("ID", Instant(0));
    double t = 0;
    for (const QString& app : apps) {
        record.credit(app, Instant(t), Instant(t + 1));
        t += 1;
    }
    return record;
}

}  // namespace

TEST(WindowTitle, CleansTitlesIntoTopics) {
    struct Case {
        QString title;
        QString app;
        std::optional<QString> topic;
    };
    const QString letters100 = QString(100, QChar('x'));
    // A name repeated many times is stripped one copy per pass, from both ends.
    const QString repeated =
        QString("Google Chrome - ").repeated(300) + "Report" + QString(" | Safari").repeated(300);
    // A family emoji is one character made of seven code points.
    const QString family = QString::fromUtf8("👩‍👩‍👧‍👦");
    const Case cases[] = {
        {"Report Q3 — Google Chrome", "Google Chrome", "Report Q3"},
        {"Safari", "Safari", std::nullopt},
        {"New Tab — Safari", "Safari", std::nullopt},
        {"12:30", "Clock", std::nullopt},
        // The app's own name at the end and a fixed name at the start, in one pass.
        {"Safari — Report — Notes", "Notes", "Report"},
        // Once stripped, the rest equals a fixed name.
        {"Xcode — Notes", "Notes", std::nullopt},
        // A name that only shows once another is gone takes a further pass.
        {"Report — Safari — Firefox", "Notes", "Report"},
        {"Firefox — Safari — Report — Xcode — Cursor", "Terminal", "Report"},
        {"report — google chrome", "Google Chrome", "report"},
        {"REPORT | SAFARI", "", "REPORT"},
        {"Plan – Notes", "Notes", "Plan"},
        {"Plan - Notes", "Notes", "Plan"},
        {"Notes · Plan", "Notes", "Plan"},
        {"Plan—Notes", "Notes", "Plan—Notes"},  // a separator needs its spaces
        {"Audio playing - Lecture 4", "Browser", "Lecture 4"},
        {"Lecture 4 - Camera or microphone recording", "Browser", "Lecture 4"},
        {"Arcade — Brave", "Brave", "Arcade"},  // a name only counts whole
        {"  \n Report \t", "Notes", "Report"},
        {"Report — Notes\n", "Notes", "Report"},
        {"", "Notes", std::nullopt},
        {"a", "Notes", std::nullopt},
        {"ab", "Notes", "ab"},
        {"가", "Notes", std::nullopt},
        {"가나", "Notes", "가나"},
        {"2024 — 12", "Notes", std::nullopt},
        {"¶ 12 !", "Notes", std::nullopt},
        {"New Tab", "Firefox", std::nullopt},
        {"UNTITLED", "TextEdit", std::nullopt},
        {"untitled 2", "TextEdit", "untitled 2"},
        {"새 탭 — Chromium", "Chromium", std::nullopt},
        {"받은 편지함 - Mail", "Mail", std::nullopt},
        {"받은편지함", "Mail", std::nullopt},
        {"최근 항목", "Files", std::nullopt},
        {"Loading…", "Browser", std::nullopt},
        {"Loading...", "Browser", std::nullopt},
        {"Finder", "Files", std::nullopt},
        {"Settings — System", "System", std::nullopt},
        {"설정", "System", std::nullopt},
        {"Home", "Files", std::nullopt},
        {"Start Page — Safari", "Safari", std::nullopt},
        {"Favorites", "Browser", std::nullopt},
        {"Recents", "Files", std::nullopt},
        {"즐겨찾기", "Browser", std::nullopt},
        {"제목 없음", "Editor", std::nullopt},
        {"시작 페이지", "Browser", std::nullopt},
        {"홈", "Files", std::nullopt},
        {letters100, "Notes", letters100.left(80)},
        {repeated, "Google Chrome", "Report"},
        {QString(79, QChar('x')) + family + "yy", "Notes", QString(79, QChar('x')) + family},
        {"e\u0301" + QString(90, QChar('b')), "Notes", "e\u0301" + QString(79, QChar('b'))},
        // Outside text stays text.
        {"%@ and %1 <b>bold</b> — Firefox", "Firefox", "%@ and %1 <b>bold</b>"},
        {"<script>alert(1)</script>", "%@", "<script>alert(1)</script>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowTitle::topic(c.title, c.app), c.topic)
            << c.title.toStdString() << " / " << c.app.toStdString();
    }
}

TEST(RecordTopics, MostSeenFirstThenOthersInOrderOfFirstSighting) {
    struct Case {
        const char* name;
        QList<TitleSighting> titles;
        QStringList topics;
    };
    const Case cases[] = {
        {"ties go to the one seen first",
         {{"A", 3}, {"B", 5}, {"C", 2}, {"D", 5}},
         {"B", "A", "D"}},
        {"threshold of a fifth above nine", {{"A", 20}, {"B", 3}, {"C", 4}}, {"A", "C"}},
        {"nothing reaches the threshold", {{"A", 50}, {"B", 9}}, {"A"}},
        {"the fifth is taken whole", {{"A", 10}, {"B", 2}, {"C", 1}}, {"A", "B"}},
        {"threshold of two up to nine", {{"A", 9}, {"B", 1}, {"C", 2}}, {"A", "C"}},
        {"two picked by count, shown in order seen",
         {{"C", 3}, {"A", 60}, {"B", 12}, {"D", 20}, {"E", 15}},
         {"A", "D", "E"}},
        {"equal counts keep their order",
         {{"X", 4}, {"Y", 4}, {"Z", 4}, {"W", 4}},
         {"X", "Y", "Z"}},
        {"one title", {{"Only", 1}}, {"Only"}},
        {"stored counts as they are",
         {{"A", -4}, {"B", std::numeric_limits<std::int64_t>::max()}},
         {"B"}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withTitles(c.titles).topics(), c.topics);
    }
    EXPECT_TRUE(FocusRecord("ID", Instant(0)).topics().isEmpty());
}

TEST_F(RecordNotes, TopicNoteAndObservedInBothLanguages) {
    const FocusRecord one = withTitles({{"Report", 4}});
    const FocusRecord two = withTitles({{"Report", 4}, {"Budget", 2}});
    const FocusRecord three = withTitles({{"Report", 4}, {"Budget", 2}, {"Plan", 3}});
    FocusRecord screen("ID", Instant(0));
    screen.evidence << "First line"
                    << "middle"
                    << "Last line";
    FocusRecord same("ID", Instant(0));
    same.evidence << QString(70, 'x') + "A" << QString(70, 'x') + "B";

    EXPECT_EQ(one.topicNote(), "Worked on ‘Report’.");
    EXPECT_EQ(two.topicNote(), "Worked on ‘Report’. Also on screen: ‘Budget’.");
    EXPECT_EQ(three.topicNote(), "Worked on ‘Report’. Also on screen: ‘Budget’ and ‘Plan’.");
    EXPECT_EQ(FocusRecord("ID", Instant(0)).topicNote(), "");
    EXPECT_EQ(screen.observed(), "The screen showed ‘First line’, then ‘Last line’.");
    EXPECT_EQ(same.observed(), "The screen showed ‘" + QString(70, 'x') + "’.");
    EXPECT_EQ(FocusRecord("ID", Instant(0)).observed(), "");

    use("ko");
    EXPECT_EQ(one.topicNote(), "‘Report’ 작업을 했어요.");
    EXPECT_EQ(three.topicNote(),
              "‘Report’ 작업을 했어요. 화면에 함께 보인 것: ‘Budget’ 및 ‘Plan’.");
    EXPECT_EQ(screen.observed(),
              "화면에 ‘First line’ 내용이 보였고, 이어서 ‘Last line’ 내용이 보였어요.");
    EXPECT_EQ(same.observed(), "화면에 ‘" + QString(70, 'x') + "’ 내용이 보였어요.");
}

TEST_F(RecordNotes, OutsideTextIsNeverExpanded) {
    FocusRecord record("ID", Instant(0));
    record.sight("%@ %1$@ <i>x</i> — Firefox", "Firefox");
    record.sight("%@ %1$@ <i>x</i> — Firefox", "Firefox");
    record.sight("%2 & <b>y</b> — Firefox", "Firefox");
    record.sight("%2 & <b>y</b> — Firefox", "Firefox");
    record.sight("%2 & <b>y</b> — Firefox", "Firefox");
    record.evidence << "%@ <a href=x>"
                    << "%1$@";
    EXPECT_EQ(record.topicNote(), "Worked on ‘%2 & <b>y</b>’. Also on screen: ‘%@ %1$@ <i>x</i>’.");
    EXPECT_EQ(record.observed(), "The screen showed ‘%@ <a href=x>’, then ‘%1$@’.");
    use("ko");
    EXPECT_EQ(record.observed(),
              "화면에 ‘%@ <a href=x>’ 내용이 보였고, 이어서 ‘%1$@’ 내용이 보였어요.");

    FocusRecord apps = withFlow({"%@", "<b>%1</b>"});
    EXPECT_EQ(apps.flowSummary(), "활동 순서 · %@ → <b>%1</b>");
}

TEST_F(RecordNotes, NoteFallsBackFromTopicsToSummaryToScreen) {
    FocusRecord record("ID", Instant(0));
    record.summary =
        "활동 순서 · Safari → Notes\n"
        "Safari로 가장 길었어요.\n"
        "\n"
        "관찰 근거가 부족해 작업 내용을 확인할 수 없어요.\n"
        "이전에 저장한 집중 기록이에요.\n"
        "화면에서 ‘보고서’ 내용을 관찰했어요.";
    EXPECT_EQ(record.note(), "");  // machine lines only, no evidence

    record.evidence << "screen";
    EXPECT_EQ(record.note(), "The screen showed ‘screen’.");

    record.summary += "\n직접 쓴 메모\n\n화면에서 ‘보고서’를 봤어요\n활동 순서 ·없음";
    EXPECT_EQ(record.note(), "직접 쓴 메모\n화면에서 ‘보고서’를 봤어요\n활동 순서 ·없음");

    record.titles = QList<TitleSighting>{{"Report", 1}};
    EXPECT_EQ(record.note(), "Worked on ‘Report’.");
}

TEST_F(RecordNotes, FlowSummary) {
    struct Case {
        QStringList flow;
        QString en;
    };
    const Case cases[] = {
        {{"A", "B", "C", "D", "E"}, "Activity order · A → B → … → D → E"},
        {{"A", "B", "C", "D", "E", "F", "G"}, "Activity order · A → B → … → F → G"},
        {{"A", "B", "A"}, "Activity order · A → B → A"},
        {{"A", "B", "C", "D"}, "Activity order · A → B → C → D"},
        {{"A", "tolvi.unobserved", "B", "확인할 수 없는 시간", "tolvi.outside", "tolvi.app"},
         "Activity order · A → B → Tolvi"},
        {{"tolvi.unobserved"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(withFlow(c.flow).flowSummary(), c.en);
    use("ko");
    EXPECT_EQ(withFlow({"A", "톨비", "B"}).flowSummary(), "활동 순서 · A → Tolvi → B");
}

TEST_F(RecordNotes, RecapInBothLanguages) {
    struct Case {
        double seconds;
        const char* en;
        const char* ko;
    };
    const Case cases[] = {
        {59.9, "59 seconds", "59초"}, {1, "1 second", "1초"},      {60, "1 minute", "1분"},
        {119.9, "1 minute", "1분"},   {754, "12 minutes", "12분"}, {5400, "90 minutes", "90분"},
    };
    for (const Case& c : cases) {
        FocusRecord record("ID", Instant(0));
        record.credit(ActivityName::unobserved, Instant(0),
                      Instant(1e6));  // ranked first, left out
        record.credit("Notes", Instant(1e6), Instant(1e6 + c.seconds));
        record.evidence << "Draft";
        use("en");
        EXPECT_EQ(record.recap(), QString("Activity order · Notes\nMost time went to Notes, %1.\n"
                                          "The screen showed ‘Draft’.")
                                      .arg(c.en));
        use("ko");
        EXPECT_EQ(record.recap(), QString("활동 순서 · Notes\n가장 많은 시간을 쓴 곳: Notes, %1.\n"
                                          "화면에 ‘Draft’ 내용이 보였어요.")
                                      .arg(QString::fromUtf8(c.ko)));
    }

    use("en");
    FocusRecord empty("ID", Instant(0));
    EXPECT_EQ(empty.recap(), "Not enough was observed to tell what this session was about.");
    empty.credit(ActivityName::unobserved, Instant(0), Instant(30));
    EXPECT_EQ(empty.recap(), "Not enough was observed to tell what this session was about.");
    use("ko");
    EXPECT_EQ(empty.recap(), "이번 집중에서 무엇을 했는지 알 수 있을 만큼 관찰된 내용이 없어요.");

    // An earlier version's record without a time line, with its own label and huge stored values.
    use("en");
    FocusRecord old("ID", Instant(0));
    old.apps = {{"톨비", 1e300}, {"Mail", 30}};
    EXPECT_EQ(old.recap().section('\n', 0, 0).left(24), "Most time went to Tolvi,");
}

TEST(LocaleText, DurationsInBothLanguages) {
    const QLocale en("en"), ko("ko");
    struct Case {
        std::int64_t seconds;
        DurationUnits units;
        UnitWidth width;
        const char* en;
        const char* ko;
    };
    using enum DurationUnits;
    const Case cases[] = {
        {0, seconds, UnitWidth::abbreviated, "0 sec", "0초"},
        {59, seconds, UnitWidth::abbreviated, "59 sec", "59초"},
        {-3, seconds, UnitWidth::abbreviated, "-3 sec", "-3초"},
        {119, minutes, UnitWidth::abbreviated, "1 min", "1분"},
        {119, minutesAndSeconds, UnitWidth::abbreviated, "1 min, 59 sec", "1분 59초"},
        {120, minutesAndSeconds, UnitWidth::abbreviated, "2 min", "2분"},
        {150, minutesAndSeconds, UnitWidth::abbreviated, "2 min, 30 sec", "2분 30초"},
        {3659, minutesAndSeconds, UnitWidth::abbreviated, "60 min, 59 sec", "60분 59초"},
        {0, minutesAndSeconds, UnitWidth::abbreviated, "0 sec", "0초"},
        {45, minutesAndSeconds, UnitWidth::wide, "45 seconds", "45초"},
        {61, minutesAndSeconds, UnitWidth::wide, "1 minute, 1 second", "1분 1초"},
        {1, seconds, UnitWidth::wide, "1 second", "1초"},
        {754, minutes, UnitWidth::wide, "12 minutes", "12분"},
        {7200, hours, UnitWidth::abbreviated, "2 hr", "2시간"},
        {3600, hours, UnitWidth::wide, "1 hour", "1시간"},
        // Whole hours only: what is left over is dropped.
        {7199, hours, UnitWidth::abbreviated, "1 hr", "1시간"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(durationText(c.seconds, c.units, c.width, en), c.en) << c.seconds;
        EXPECT_EQ(durationText(c.seconds, c.units, c.width, ko), QString::fromUtf8(c.ko))
            << c.seconds;
    }
    // The extremes of the range format without overflow.
    EXPECT_FALSE(durationText(std::numeric_limits<std::int64_t>::max(), minutesAndSeconds,
                              UnitWidth::abbreviated, en)
                     .isEmpty());
    EXPECT_FALSE(durationText(std::numeric_limits<std::int64_t>::min(), minutesAndSeconds,
                              UnitWidth::abbreviated, en)
                     .isEmpty());
}

// Durations in English and Korean come from our own table, not ICU: for every
// locale the table serves, it must write what ICU writes, in every unit and
// width, across counts that change the plural, the grouping or the units.
TEST(LocaleText, OwnDurationWordsAreIcusWords) {
    constexpr std::int64_t exact = std::int64_t(1) << 53;  // ICU counts through a double
    constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();
    const std::int64_t values[] = {
        0, 1, 2, 59, 60, 61, 62, 119, 120, 121, 999, 1000, 3599, 3600, 3601, 3661, 5400, 7199, 7200,
        7201, 59999, 60000, 86399, 100000, 999999, 3599999, 3600000, 10000000, 123456789, -1, -2,
        -59, -60, -61, -119, -3600, -3661, -100000,
        // Where ICU's double stops being exact, for every unit's count.
        exact - 1, exact, -(exact - 1), -exact, exact * 60 - 1, exact * 60, (exact - 1) * 60,
        (exact - 1) * 3600, exact * 3600, -(exact * 60), int64Max, int64Min, int64Min + 1};
    // What the interface hands over for English and Korean, and for "system"
    // on an American, British, Korean or C locale.
    const QLocale locales[] = {QLocale("en"), QLocale("en_US"), QLocale("en_GB"),
                               QLocale::c(),  QLocale("ko"),    QLocale("ko_KR")};
    // The reference really is ICU, not the plain fallback it uses on failure.
    ASSERT_EQ(icuDurationText(1000, DurationUnits::seconds, UnitWidth::abbreviated, QLocale("en")),
              "1,000 sec");
    for (const QLocale& locale : locales) {
        for (DurationUnits units : {DurationUnits::seconds, DurationUnits::minutes,
                                    DurationUnits::minutesAndSeconds, DurationUnits::hours}) {
            for (UnitWidth width : {UnitWidth::wide, UnitWidth::abbreviated}) {
                for (std::int64_t value : values) {
                    SCOPED_TRACE(testing::Message()
                                 << locale.name().toStdString() << " units " << int(units)
                                 << " width " << int(width) << " value " << value);
                    const QString icu = icuDurationText(value, units, width, locale);
                    const std::optional<QString> own = ownDurationText(value, units, width, locale);
                    // Every count a duration can really reach is ours.
                    if (value > -exact && value < exact) {
                        ASSERT_TRUE(own.has_value());
                    }
                    if (own) EXPECT_EQ(own->toStdString(), icu.toStdString());
                    EXPECT_EQ(durationText(value, units, width, locale).toStdString(),
                              icu.toStdString());
                }
            }
        }
    }
}

// Locales whose words were not checked against ours keep ICU's: German, and
// the English of places that abbreviate or group digits differently.
TEST(LocaleText, OtherLocalesKeepIcusDurationWords) {
    struct Case {
        const char* locale;
        std::int64_t seconds;
        UnitWidth width;
        const char* want;
    };
    const Case cases[] = {
        {"de_DE", 3661, UnitWidth::abbreviated, "61 Min., 1 Sek."},
        {"de_DE", 100000, UnitWidth::wide, "1.666 Minuten, 40 Sekunden"},
        {"en_AU", 61, UnitWidth::abbreviated, "1 min., 1 sec."},
        {"en_IN", 10000000, UnitWidth::wide, "1,66,666 minutes, 40 seconds"},
        {"ko_KP", 61, UnitWidth::wide, "1분 1초"},
    };
    for (const Case& c : cases) {
        const QLocale locale(c.locale);
        EXPECT_FALSE(ownDurationText(c.seconds, DurationUnits::minutesAndSeconds, c.width, locale))
            << c.locale;
        EXPECT_EQ(durationText(c.seconds, DurationUnits::minutesAndSeconds, c.width, locale),
                  QString::fromUtf8(c.want))
            << c.locale;
    }
}

// "System" hands over the process's own locale: American, British and Korean
// systems, and the C locale, get our words; a German one gets ICU's German.
TEST(LocaleText, TheSystemLocalePicksTheDurationWords) {
    struct Case {
        const char* system;
        const char* duration;
        const char* words;
    };
    const Case cases[] = {
        {"en_US.UTF-8", "1 min, 1 sec", "own"},   {"en_GB.UTF-8", "1 min, 1 sec", "own"},
        {"ko_KR.UTF-8", "1분 1초", "own"},        {"C.UTF-8", "1 min, 1 sec", "own"},
        {"de_DE.UTF-8", "1 Min., 1 Sek.", "icu"},
    };
    tolvi::test::languageStore().remove(AppLanguage::key);  // "system"
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            env.insert(name, c.system);
        }
        env.insert("TOLVI_PROBE_STORE", tolvi::test::languageStore().path());
        probe.setProcessEnvironment(env);
        probe.start(TEXT_PROBE);
        ASSERT_TRUE(probe.waitForFinished(30000));
        const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split('\n');
        ASSERT_GE(lines.size(), 3) << probe.readAllStandardError().toStdString();
        EXPECT_EQ(lines[1], QStringLiteral("duration=") + QString::fromUtf8(c.duration));
        EXPECT_EQ(lines[2], QStringLiteral("words=") + QLatin1String(c.words));
    }
}

TEST_F(RecordNotes, DurationsAndListsFollowTheInterfaceLanguage) {
    EXPECT_EQ(durationText(90, DurationUnits::minutesAndSeconds), "1 min, 30 sec");
    EXPECT_EQ(conjunctionList({"a", "b", "c"}), "a, b, and c");
    use("ko");
    EXPECT_EQ(durationText(90, DurationUnits::minutesAndSeconds), "1분 30초");
    EXPECT_EQ(conjunctionList({"a", "b"}), "a 및 b");
    EXPECT_EQ(conjunctionList({"%@"}), "%@");
    EXPECT_EQ(conjunctionList({}), "");
}

TEST(LocaleText, ClockTimesAndDaysInAZoneAndBothLanguages) {
    const QLocale en("en"), ko("ko");
    const QTimeZone kolkata("Asia/Kolkata"), newYork("America/New_York");
    ASSERT_TRUE(kolkata.isValid() && newYork.isValid());
    // 2025-01-05 09:05:07 in Kolkata is 2025-01-04 22:35:07 in New York.
    const Instant at = Instant::fromDateTime(QDateTime(QDate(2025, 1, 5), QTime(9, 5, 7), kolkata));
    struct Case {
        QString got;
        const char* want;
    };
    for (const Case& c : {
             Case{timeOfDay(at, false, en, kolkata), "9:05 AM"},
             Case{timeOfDay(at, true, en, kolkata), "9:05:07 AM"},
             Case{timeOfDay(at, false, ko, kolkata), "오전 9:05"},
             Case{timeOfDay(at, true, ko, kolkata), "오전 9:05:07"},
             Case{timeOfDay(at, false, en, newYork), "10:35 PM"},
             Case{monthDayWeekday(at, en, kolkata), "Sunday, Jan 5"},
             Case{monthDayWeekday(at, ko, kolkata), "1월 5일 일요일"},
             Case{monthDayWeekday(at, en, newYork), "Saturday, Jan 4"},
             Case{timeOfDay(Instant(std::numeric_limits<double>::quiet_NaN()), false, en, kolkata),
                  ""},
             Case{monthDayWeekday(Instant(std::numeric_limits<double>::infinity()), en, kolkata),
                  ""},
         }) {
        EXPECT_EQ(c.got, QString::fromUtf8(c.want));
    }
    // A value far beyond any calendar still gives text, not a crash.
    (void)timeOfDay(Instant(1e300), false, en, kolkata);
}

TEST(LocaleText, UserPerceivedCharacters) {
    const QString family = QString::fromUtf8("👩‍👩‍👧‍👦");
    struct Case {
        QString text;
        qsizetype count;
    };
    for (const Case& c : {Case{"", 0}, Case{"abc", 3}, Case{family, 1}, Case{"e\u0301", 1},
                          Case{"한국어", 3}, Case{"\u1112\u1161\u11AB", 1}, Case{"a\r\nb", 3}}) {
        EXPECT_EQ(characterCount(c.text), c.count) << c.text.toStdString();
    }
    EXPECT_EQ(leadingCharacters("a" + family + "b", 2), "a" + family);
    EXPECT_EQ(leadingCharacters("abc", 0), "");
    EXPECT_EQ(leadingCharacters("abc", -1), "");
    EXPECT_EQ(leadingCharacters("abc", 5), "abc");
    // A lone surrogate is one character and is never split further.
    const QString lone = QString(QChar(0xD800)) + "x";
    EXPECT_EQ(leadingCharacters(lone, 1), QString(QChar(0xD800)));
}
