#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "Linux/Platform/Tesseract/TesseractRecognizer.h"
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

}  // namespace

TEST(TesseractRecognizer, ReadsEnglishAndKoreanLinesInOrder) {
    TesseractRecognizer recognizer;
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

TEST(TesseractRecognizer, GivesNoLinesForAnEmptyPictureAndLoadsAgainAfterUnloading) {
    TesseractRecognizer recognizer;
    const auto blank = recognize(recognizer, page({}));
    ASSERT_TRUE(blank);
    EXPECT_TRUE(blank->isEmpty());

    recognizer.unload();
    recognizer.unload();
    const auto again = recognize(recognizer, page({"Back again"}));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, QStringList{"Back again"});

    const auto none = recognize(recognizer, QImage());
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());
}

TEST(TesseractRecognizer, MissingLanguageDataGivesNoLines) {
    TesseractRecognizer recognizer(QStringLiteral("eng"), QStringLiteral("/nonexistent"));
    const auto got = recognize(recognizer, page({"Quarterly budget review"}));
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->isEmpty());
}

TEST(TesseractRecognizer, TellsNobodyWhoseContextIsGone) {
    int calls = 0;
    {
        TesseractRecognizer recognizer;
        auto* context = new QObject;
        recognizer.recognize(page({"Gone"}), 5, context, [&](const QStringList&) { ++calls; });
        delete context;
        // Its answer is dropped; a later one on a live context still arrives.
        const auto got = recognize(recognizer, page({"Still here"}));
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, QStringList{"Still here"});
        // Destroyed while recognizing: waits, delivers nothing.
        QObject live;
        recognizer.recognize(page({"Late"}), 5, &live, [&](const QStringList&) { ++calls; });
    }
    QTest::qWait(50);
    EXPECT_EQ(calls, 0);
}
