// Recognition of text drawn offscreen, through the module loaded on demand.
#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <utility>

#include "Linux/Platform/Tesseract/TextRecognizerModule.h"
#include "tests/support/FontWarmUp.h"
#include "tests/support/TextPage.h"

using namespace tolvi;

namespace {

// Lines drawn black on white, as a window would show them.
QImage page(const QStringList& lines, QSize size = {800, 600}) {
    tolvi::test::warmUpFonts();
    return tolvi::test::textPage(lines, size);
}

std::optional<QStringList> recognize(TextRecognizer& recognizer, const QImage& image,
                                     int maxLines = 5) {
    std::optional<QStringList> result;
    QObject context;
    recognizer.recognize(image, maxLines, &context,
                         [&](const QStringList& lines) { result = lines; });
    (void)QTest::qWaitFor([&] { return result.has_value(); }, 60000);
    return result;
}

qsizetype threads() {
    return QDir(QStringLiteral("/proc/self/task"))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
        .size();
}

}  // namespace

TEST(TextRecognizerModule, ReadsEnglishAndKoreanLinesInOrder) {
    TextRecognizerModule recognizer;
    const QStringList lines = {"Quarterly budget review",
                               QStringLiteral("회의 일정 정리"),
                               "Send the draft to Mina",
                               "Line four",
                               "Line five",
                               "Line six"};
    const auto got = recognize(recognizer, page(lines));
    ASSERT_TRUE(got);
    // The first five, in order, with the spaces between the Korean words.
    EXPECT_EQ(*got, lines.mid(0, 5));

    const auto two = recognize(recognizer, page(lines), 2);
    ASSERT_TRUE(two);
    EXPECT_EQ(*two, lines.mid(0, 2));
}

// Only the top of a tall page is read, a part at a time, cut between its
// rows of text: the first five lines come out whole and as written, also with
// a divider down the page, as a window beside a side bar shows, and when the
// first rows hold fewer lines than are kept.
TEST(TextRecognizerModule, ReadsTheFirstFiveLinesOfATallPageAsWritten) {
    QStringList lines = {"Quarterly budget review", QStringLiteral("회의 일정 정리"),
                         "Send the draft to Mina", "Hiring plan for spring",
                         "Revenue up four percent"};
    for (int i = 6; i <= 30; ++i) lines << QStringLiteral("Line number %1 of a long page").arg(i);
    const QImage tall = page(lines, {1000, 1900});
    QImage divided = tall;
    {
        QPainter painter(&divided);
        painter.fillRect(QRect(10, 0, 3, divided.height()), Qt::gray);
    }
    // A gap of empty rows after the first line.
    QImage gapped(1000, 2200, QImage::Format_RGB32);
    gapped.fill(Qt::white);
    {
        QPainter painter(&gapped);
        painter.drawImage(QPoint(0, 0), tall.copy(0, 0, 1000, 90));
        painter.drawImage(QPoint(0, 390), tall.copy(0, 90, 1000, 1800));
    }
    TextRecognizerModule recognizer;
    for (const auto& [what, picture] :
         {std::pair{"tall", tall}, std::pair{"divided", divided}, std::pair{"gapped", gapped}}) {
        SCOPED_TRACE(what);
        const auto got = recognize(recognizer, picture);
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, lines.mid(0, 5));
    }
}

// Light text on a dark ground, as a dark theme shows it, reads as the same
// text drawn dark on light, Korean lines too.
TEST(TextRecognizerModule, ReadsLightTextOnADarkGround) {
    const QStringList lines = {"Quarterly budget review", QStringLiteral("회의 일정 정리"),
                               "Send the draft to Mina"};
    // The page's white as `ground`, its black as `ink`, and the edges between.
    const auto shaded = [&](int ground, int ink) {
        QImage picture = page(lines).convertToFormat(QImage::Format_Grayscale8);
        for (int y = 0; y < picture.height(); ++y) {
            uchar* row = picture.scanLine(y);
            for (int x = 0; x < picture.width(); ++x)
                row[x] = uchar(ink + (ground - ink) * row[x] / 255);
        }
        return picture;
    };
    // White on black, and the light grey on dark grey of a terminal's theme.
    const QImage dark = shaded(0, 255);
    const QImage grey = shaded(40, 216);
    TextRecognizerModule recognizer;
    for (const auto& [what, picture] : {std::pair{"inverted", dark}, std::pair{"grey", grey}}) {
        SCOPED_TRACE(what);
        const auto got = recognize(recognizer, picture);
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, lines);
    }
}

// What the last reading saw is not read again, and what changed is: a
// window read over and over gives what it shows each time, never what it
// showed before, whether a line changed, the text scrolled, or it came back.
TEST(TextRecognizerModule, ReadsWhatTheWindowShowsNowEachTime) {
    const QStringList first = {"Quarterly budget review", QStringLiteral("회의 일정 정리"),
                               "Send the draft to Mina",  "Hiring plan for spring",
                               "Revenue up four percent", "Line six"};
    QStringList changed = first;
    changed[0] = QStringLiteral("Quarterly budget report");
    QStringList edited = first;
    edited[3] = QStringLiteral("Hiring plan for autumn");
    const QStringList scrolled = first.mid(1) << QStringLiteral("Office move in May");
    struct Step {
        const char* what;
        QStringList lines;
    };
    const QList<Step> steps = {
        {"first", first},
        {"the same again", first},
        {"its first line changed", changed},
        {"back", first},
        {"a line within changed", edited},
        {"scrolled by a line", scrolled},
        {"nothing", {}},
        {"back again", first},
    };
    TextRecognizerModule recognizer;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const auto got = recognize(recognizer, page(step.lines, {800, 700}));
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, step.lines.mid(0, 5));
    }
}

namespace {

// A terminal's screen as a reading gets it: small fixed-width text, at twice
// its size, which the recognizer reads imperfectly (so what it gives cannot be
// told from the lines drawn, only from another reading).
QImage terminalScreen(const QStringList& lines) {
    tolvi::test::warmUpFonts();
    QImage screen(490, 14 * (int(lines.size()) + 1), QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
        QPainter painter(&screen);
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(11);
        painter.setFont(font);
        painter.setPen(Qt::black);
        for (int i = 0; i < lines.size(); ++i) painter.drawText(4, 14 * (i + 1), lines[i]);
    }
    return screen.scaled(screen.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

}  // namespace

// A window read over and over, whose text changes a little or all at once
// between readings, gives each time exactly what a recognizer that never saw
// it before gives: what is reused from the last reading is what a full
// reading would read again, also where the reading is imperfect.
TEST(TextRecognizerModule, ReadsAChangedWindowAsAFullReadingWould) {
    QStringList build;
    for (int i = 1; i <= 9; ++i) {
        build << QStringLiteral("[%1/555] Building CXX object Engine/Unit%2.cpp.o").arg(i).arg(i * 7);
    }
    build.insert(2, QStringLiteral("회의 일정 정리: 예산 검토"));
    QStringList edited = build;
    edited[3] = QStringLiteral("[3/555] Linking CXX shared library libEngine.so");
    const QStringList scrolled = build.mid(1) << QStringLiteral("[10/555] Building CXX object");
    QStringList fresh;
    for (int i = 1; i <= 10; ++i) {
        fresh << QStringLiteral("-rw-r--r-- 1 mina staff %1 Dec %2 report-%3.txt")
                     .arg(4096 * i)
                     .arg(i)
                     .arg(i + 40);
    }
    struct Step {
        const char* what;
        QStringList lines;
    };
    const QList<Step> steps = {
        {"first", build},        {"a line within changed", edited}, {"scrolled by a line", scrolled},
        {"a new screenful", fresh}, {"back", build},
    };
    TextRecognizerModule reused;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const QImage screen = terminalScreen(step.lines);
        const auto got = recognize(reused, screen);
        TextRecognizerModule full;
        const auto expected = recognize(full, screen);
        full.stop();
        ASSERT_TRUE(got);
        ASSERT_TRUE(expected);
        EXPECT_EQ(expected->size(), 5);
        EXPECT_EQ(*got, *expected);
    }
}

TEST(TextRecognizerModule, IsInMemoryOnlyWhileItWorksAndOnOneThread) {
    TextRecognizerModule recognizer;
    const QString module = recognizer.modulePath();
    ASSERT_FALSE(module.isEmpty()) << "the module was not built";
    const qsizetype before = threads();
    EXPECT_FALSE(TextRecognizerModule::moduleLoaded(module));

    const auto first = recognize(recognizer, page({"Quarterly budget review", "Hiring plan"}));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), 2);
    EXPECT_TRUE(TextRecognizerModule::moduleLoaded(module));
    // Its one worker, and no pool of threads for the engine.
    EXPECT_EQ(threads(), before + 1);

    recognizer.unload();
    recognizer.unload();
    EXPECT_TRUE(QTest::qWaitFor([&] { return threads() == before; }, 5000)) << threads();
    EXPECT_FALSE(TextRecognizerModule::moduleLoaded(module));

    // Loaded again for the next reading.
    const auto again = recognize(recognizer, page({"Back again"}));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, QStringList{"Back again"});
    for (const QImage& nothing : {page({}), QImage()}) {
        const auto none = recognize(recognizer, nothing);
        ASSERT_TRUE(none);
        EXPECT_TRUE(none->isEmpty());
    }
}

TEST(TextRecognizerModule, GivesNoLinesWithoutTheModuleOrItsLanguageData) {
    QTemporaryDir empty;
    TextRecognizerModule::Options nowhere;
    nowhere.folders = {empty.path()};
    TextRecognizerModule::Options noData;
    noData.languages = QStringLiteral("eng");
    noData.dataPath = QStringLiteral("/nonexistent");
    for (const auto& options : {nowhere, noData}) {
        TextRecognizerModule recognizer(options);
        const auto got = recognize(recognizer, page({"Quarterly budget review"}));
        ASSERT_TRUE(got);
        EXPECT_TRUE(got->isEmpty());
    }
    EXPECT_TRUE(TextRecognizerModule(nowhere).modulePath().isEmpty());
}

TEST(TextRecognizerModule, AnswersEachLiveAskerOnce) {
    int calls = 0;
    TextRecognizerModule recognizer;
    auto* context = new QObject;
    recognizer.recognize(page({"Gone"}), 5, context, [&](const QStringList&) { ++calls; });
    delete context;
    // Its answer is dropped; a later one on a live context still arrives.
    const auto got = recognize(recognizer, page({"Still here"}));
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, QStringList{"Still here"});

    // Asked, then unloaded: the answer still comes, before the module goes.
    std::optional<QStringList> late;
    QObject live;
    recognizer.recognize(page({"Late"}), 5, &live, [&](const QStringList& lines) { late = lines; });
    recognizer.unload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return late.has_value(); }, 60000));
    EXPECT_EQ(*late, QStringList{"Late"});
    EXPECT_EQ(calls, 0);
}

TEST(TextRecognizerModule, StopsAtOnceAndDeliversNothingMore) {
    TextRecognizerModule recognizer;
    ASSERT_TRUE(recognize(recognizer, page({"Loaded"})));
    int calls = 0;
    QObject live;
    // A full page, which takes a while to read.
    QStringList many;
    for (int i = 0; i < 30; ++i) many << QStringLiteral("Line number %1 of a long page").arg(i);
    recognizer.recognize(page(many, {1200, 1900}), 5, &live, [&](const QStringList&) { ++calls; });
    QTest::qWait(50);
    QElapsedTimer stopping;
    stopping.start();
    recognizer.stop();
    EXPECT_FALSE(TextRecognizerModule::moduleLoaded(recognizer.modulePath()));
    QTest::qWait(50);
    EXPECT_EQ(calls, 0);
    RecordProperty("stop_ms", int(stopping.elapsed()));
}
