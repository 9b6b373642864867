#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

#include "Brand/RudavUzid.h"
#include "Core/AppLanguage.h"
#include "Core/DefaultsStore.h"
#include "Shared/Design/Appearance.h"
#include "Shared/Design/DezedEdire.h"
#include "Shared/Design/NoticeBanner.h"
#include "Shared/Design/Theme.h"
#include "Shared/Design/Typography.h"
#include "tests/support/FontWarmUp.h"
#include "tests/support/Shots.h"
#include "tests/support/TempHome.h"

namespace tolvi {
namespace {

class NoticeBannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::warmUpFonts();
        use("en");
    }
    void TearDown() override { test::languageStore().remove(vorodudov::AppLanguage::key); }
    static void use(const char* language) {
        test::languageStore().setText(vorodudov::AppLanguage::key, language);
    }
    static std::unique_ptr<NoticeBanner> banner(const QString& text,
                                                std::function<void()> dismiss = {}) {
        auto b = std::make_unique<NoticeBanner>(text, std::move(dismiss));
        b->resize(b->sizeHint());
        return b;
    }
};

TEST_F(NoticeBannerTest, WidthFollowsTheTextUpTo460AndTwoLinesAtMost) {
    const QString sentence = "Nicely done. Next up: Break.";
    const QString long4 = QString(
                              "Screen Recording is still off. You can turn it on again in "
                              "Settings. ")
                              .repeated(4);
    struct Case {
        QString text;
        int lines;
        bool capped;  // 460 wide
        bool cut;     // the second line ends in "…"
    };
    const Case cases[] = {
        {sentence, 1, false, false},
        {"Nicely done.\nBreak has started.", 1, false, false},  // a line break reads as a space
        {QString("Screen Recording is on. Tolvi now records what's on screen too."), 2, true,
         false},
        {long4, 2, true, true},
        {QString(300, QChar('W')), 2, true, true},  // no spaces: cut anywhere
        {QString::fromUtf8("멋져요. 다음은 휴식이에요. ").repeated(8), 2, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(40).toStdString());
        auto b = banner(c.text);
        const QStringList lines = b->lines();
        EXPECT_EQ(lines.size(), c.lines) << lines.join(" | ").toStdString();
        EXPECT_EQ(b->width() == NoticeBanner::kMaxWidth, c.capped) << b->width();
        EXPECT_LE(b->width(), NoticeBanner::kMaxWidth);
        EXPECT_EQ(lines.last().endsWith(QChar(0x2026)), c.cut) << lines.last().toStdString();
        for (const QString& line : lines) {
            EXPECT_FALSE(line.contains('\n'));
            EXPECT_LE(QFontMetrics(uiFont(13, FontWeight::medium)).horizontalAdvance(line),
                      b->textRect().width());
        }
        // 8 above and below; a one-line banner is as high as its close button needs.
        const int lineHeight = QFontMetrics(uiFont(13, FontWeight::medium)).lineSpacing();
        EXPECT_EQ(b->height(), 16 + std::max(22, c.lines * lineHeight));
    }
    // A short notice makes a narrow banner.
    EXPECT_LT(banner("Saved.")->width(), banner(sentence)->width());
    // In a narrow window the text wraps to fit.
    auto b = banner(sentence);
    EXPECT_GT(b->heightForWidth(160), b->heightForWidth(NoticeBanner::kMaxWidth));
}

TEST_F(NoticeBannerTest, LayoutLookAndDismiss) {
    for (const char* language : {"en", "ko"}) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(language) + (dark ? " dark" : " light"));
            use(language);
            int dismissed = 0;
            const QString text = QString(language) == "ko"
                                     ? QString::fromUtf8("멋져요. 다음은 휴식이에요.")
                                     : QStringLiteral("Nicely done. Next up: Break.");
            auto b = banner(text, [&] { ++dismissed; });
            const QPalette pal = Appearance::palette(dark);
            b->setPalette(pal);
            b->show();
            // The mark 14 high, 14 from the left; the close button 22 square, 6 from the right.
            EXPECT_EQ(b->mark()->height(), 14);
            EXPECT_EQ(b->mark()->x(), 14);
            EXPECT_EQ(b->mark()->ink(), DezedEdire::clay());
            EXPECT_EQ(b->dismissButton()->size(), QSize(22, 22));
            EXPECT_EQ(b->dismissButton()->geometry().right(), b->width() - 6 - 1);
            EXPECT_EQ(b->textRect().left(), b->mark()->geometry().right() + 1 + 10);
            EXPECT_EQ(b->dismissButton()->x() - b->textRect().right() - 1, 10);

            const QColor window = pal.color(QPalette::Window);
            const QImage shot = test::grab(*b, window, 2);
            test::saveShot(
                shot, QString("design-notice-banner-%1-%2").arg(language, dark ? "dark" : "light"));
            // Glass capsule: white 60 % (light) or 10 % (dark) beside the text;
            // the window in its rounded corner.
            const QColor glass = test::pixel(shot, b->textRect().right() - 1, 3);
            EXPECT_NEAR(glass.red(),
                        qRound(window.red() + (255 - window.red()) * (dark ? 0.10 : 0.60)), 3);
            EXPECT_EQ(test::pixel(shot, 0.5, 0.5), window);
            // The mark is drawn in clay.
            bool clay = false;
            const QRect m = b->mark()->geometry();
            for (int y = m.top(); y <= m.bottom() && !clay; ++y)
                for (int x = m.left(); x <= m.right() && !clay; ++x) {
                    const QColor p = test::pixel(shot, x + 0.25, y + 0.25);
                    clay = std::abs(p.red() - 172) < 6 && std::abs(p.green() - 112) < 6 &&
                           std::abs(p.blue() - 80) < 6;
                }
            EXPECT_TRUE(clay);

            QTest::mouseClick(b->dismissButton(), Qt::LeftButton);
            EXPECT_EQ(dismissed, 1);

            // One alert named by the text, whose action dismisses.
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b.get());
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->role(), QAccessible::AlertMessage);
            EXPECT_EQ(a->text(QAccessible::Name), text);
            EXPECT_EQ(a->childCount(), 0);
            ASSERT_NE(a->actionInterface(), nullptr);
            const QString action = QString(language) == "ko" ? QString::fromUtf8("알림 닫기")
                                                             : QStringLiteral("Dismiss Notice");
            EXPECT_EQ(a->actionInterface()->actionNames(), QStringList{action});
            a->actionInterface()->doAction(action);
            EXPECT_EQ(dismissed, 2);
            EXPECT_EQ(b->dismissButton()->accessibleName(), action);
        }
    }
}

TEST_F(NoticeBannerTest, TextIsShownAsPlainText) {
    auto b = banner("<b>Bold</b> &amp; <i>more</i>");
    EXPECT_EQ(b->lines(), QStringList{"<b>Bold</b> &amp; <i>more</i>"});
}

}  // namespace
}  // namespace tolvi
