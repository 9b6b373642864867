#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

#include <limits>

#include "Shared/History/SpokenDuration.h"
#include "tests/Shared/History/LanguageScope.h"

using namespace tolvi;
using tolvi::test::LanguageScope;

TEST(SpokenDuration, WordsSecondsAndMinutesInTheInterfaceLanguage) {
    struct Case {
        double seconds;
        const char* en;
        const char* enPrecise;
        const char* ko;
        const char* koPrecise;
    };
    // clang-format off
    const Case cases[] = {
        {59.4,  "59 sec", "59 sec",        "59초", "59초"},
        {59.5,  "1 min",  "1 min",         "1분",  "1분"},
        {0,     "0 sec",  "0 sec",         "0초",  "0초"},
        {-2.5,  "-3 sec", "-3 sec",        "-3초", "-3초"},
        {119,   "1 min",  "1 min, 59 sec", "1분",  "1분 59초"},
        {120,   "2 min",  "2 min",         "2분",  "2분"},
        {150,   "2 min",  "2 min, 30 sec", "2분",  "2분 30초"},
        {3600,  "60 min", "60 min",        "60분", "60분"},
        {3659,  "60 min", "60 min, 59 sec", "60분", "60분 59초"},
        {5400,  "90 min", "90 min",        "90분", "90분"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        {
            LanguageScope en("en");
            EXPECT_EQ(spokenDuration(c.seconds, false), QString::fromUtf8(c.en));
            EXPECT_EQ(spokenDuration(c.seconds, true), QString::fromUtf8(c.enPrecise));
        }
        {
            LanguageScope ko("ko");
            EXPECT_EQ(spokenDuration(c.seconds, false), QString::fromUtf8(c.ko));
            EXPECT_EQ(spokenDuration(c.seconds, true), QString::fromUtf8(c.koPrecise));
        }
    }
}

TEST(SpokenDuration, NumbersOutsideTheRecordedRangeStillGiveFiniteText) {
    LanguageScope en("en");
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(spokenDuration(std::numeric_limits<double>::quiet_NaN(), true), "0 sec");
    // Clamped to 2^53 seconds before anything is converted.
    EXPECT_EQ(roundedSeconds(inf), 9007199254740992);
    EXPECT_EQ(roundedSeconds(-inf), -9007199254740992);
    EXPECT_EQ(roundedSeconds(1e300), 9007199254740992);
    for (const double seconds : {inf, -inf, 1e300, -1e300}) {
        SCOPED_TRACE(seconds);
        for (const bool precise : {false, true}) {
            const QString text = spokenDuration(seconds, precise);
            EXPECT_FALSE(text.isEmpty());
            EXPECT_FALSE(text.contains(QLatin1String("inf"), Qt::CaseInsensitive))
                << text.toStdString();
            EXPECT_FALSE(text.contains(QLatin1String("nan"), Qt::CaseInsensitive))
                << text.toStdString();
        }
    }
    EXPECT_EQ(spokenDuration(inf, false), "150,119,987,579,016 min");
    EXPECT_EQ(spokenDuration(-inf, false), "-9,007,199,254,740,992 sec");
}
