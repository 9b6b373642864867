#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QRawFont>
#include <QProcess>
#include <QTextLayout>

#include "Shared/Design/Typography.h"
#include "tests/support/FontWarmUp.h"

namespace tolvi {
namespace {

class TypographyTest : public ::testing::Test {
protected:
    void SetUp() override { test::warmUpFonts(); }

    // The face that draws the first glyph of `text`.
    static QRawFont faceOf(const QFont& font, const QString& text) {
        QTextLayout layout(text, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const auto runs = layout.glyphRuns();
        return runs.isEmpty() ? QRawFont() : runs.first().rawFont();
    }
};

TEST_F(TypographyTest, SizesArePixelsAndWeightsMapToRealFaces) {
    struct Case {
        FontWeight weight;
        QString style;  // the face of DejaVu Sans that draws it
        int qtWeight;
    };
    const Case cases[] = {
        {FontWeight::light, "ExtraLight", 200}, {FontWeight::regular, "Book", 400},
        {FontWeight::medium, "Book", 400},      {FontWeight::semibold, "Bold", 700},
        {FontWeight::bold, "Bold", 700},
    };
    for (const Case& c : cases) {
        const QFont font = uiFont(13, c.weight);
        EXPECT_EQ(font.pixelSize(), 13);
        EXPECT_EQ(font.weight(), c.qtWeight);
        const QRawFont face = faceOf(font, "Tolvi 25:00");
        EXPECT_EQ(face.familyName(), "DejaVu Sans") << int(c.weight);
        // Light needs DejaVu Sans ExtraLight (fonts-dejavu-extra): without it
        // the text would quietly fall back to Book.
        EXPECT_EQ(face.styleName(), c.style) << int(c.weight);
        EXPECT_DOUBLE_EQ(face.pixelSize(), 13);
    }
    EXPECT_EQ(kCalloutSize, 12);
}

TEST_F(TypographyTest, HangulIsDrawnWithNanumGothic) {
    for (FontWeight weight : {FontWeight::light, FontWeight::regular, FontWeight::bold}) {
        const QRawFont face = faceOf(uiFont(13, weight), QString::fromUtf8("집중"));
        EXPECT_EQ(face.familyName(), "NanumGothic") << int(weight);
        EXPECT_TRUE(face.supportsCharacter(QChar(0xC9D1)));
    }
}

// On a Korean system the font list names NanumGothic in Korean; the
// English name still finds it, and no family is said to be missing.
TEST_F(TypographyTest, NoFamilyIsMissedUnderAKoreanSystemLanguage) {
    for (const char* lang : {"en_US.UTF-8", "ko_KR.UTF-8"}) {
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LANG"), QString::fromLatin1(lang));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("design.typography=true"));
        run.setProcessEnvironment(env);
        run.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=TypographyTest.DigitsShareOneWidthInEveryWeight")});
        ASSERT_TRUE(run.waitForFinished(60000)) << lang;
        const QByteArray said = run.readAllStandardOutput() + run.readAllStandardError();
        EXPECT_EQ(run.exitCode(), 0) << lang << "\n" << said.constData();
        EXPECT_TRUE(said.contains("[  PASSED  ] 1 test")) << lang << "\n" << said.constData();
        EXPECT_FALSE(said.contains("is not installed")) << lang << "\n" << said.constData();
    }
}

TEST_F(TypographyTest, DigitsShareOneWidthInEveryWeight) {
    for (FontWeight weight : {FontWeight::light, FontWeight::regular, FontWeight::bold}) {
        const QFontMetricsF metrics(uiFont(64, weight, true));
        const qreal zero = metrics.horizontalAdvance('0');
        for (char digit = '1'; digit <= '9'; ++digit) {
            EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QChar(digit)), zero)
                << digit << " weight " << int(weight);
        }
    }
}

}  // namespace
}  // namespace tolvi
