#include <gtest/gtest.h>

#include <qpa/qwindowsysteminterface.h>

#include <QAccessible>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "Core/AppLanguage.h"
#include "Core/DefaultsStore.h"
#include "Shared/Design/Appearance.h"
#include "Shared/Design/DezedEdire.h"
#include "Shared/Design/GlassIconButton.h"
#include "Shared/Design/NativeSheet.h"
#include "Shared/Design/Theme.h"
#include "tests/support/FontWarmUp.h"
#include "tests/support/Shots.h"
#include "tests/support/TempHome.h"

namespace tolvi {
namespace {

class ButtonsAndSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::warmUpFonts();
        use("en");
    }
    void TearDown() override { test::languageStore().remove(vorodudov::AppLanguage::key); }
    static void use(const char* language) {
        test::languageStore().setText(vorodudov::AppLanguage::key, language);
    }
    // The colour of the ink furthest from `base` inside `box`.
    static QColor inkIn(const QImage& image, const QRectF& box, const QColor& base) {
        QColor best = base;
        int bestDistance = 0;
        for (int y = int(box.top()); y < int(box.bottom()); ++y)
            for (int x = int(box.left()); x < int(box.right()); ++x) {
                const QColor p = test::pixel(image, x, y);
                const int d = std::abs(p.red() - base.red()) + std::abs(p.green() - base.green()) +
                              std::abs(p.blue() - base.blue());
                if (d > bestDistance) {
                    bestDistance = d;
                    best = p;
                }
            }
        return best;
    }
};

TEST_F(ButtonsAndSheetTest, GlassIconButtonTakesClicksInItsCornersAndNotWhenDisabled) {
    int presses = 0;
    GlassIconButton button("Reset", "arrow.counterclockwise", [&] { ++presses; });
    button.show();
    EXPECT_EQ(button.size(), QSize(44, 44));
    // (1, 1) lies outside the visible circle, inside the square.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(43, 43));
    EXPECT_EQ(presses, 2);
    button.setEnabled(false);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(22, 22));
    button.click();
    EXPECT_EQ(presses, 2);

    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_EQ(a->text(QAccessible::Name), "Reset");
    EXPECT_EQ(button.toolTip(), "Reset");
}

TEST_F(ButtonsAndSheetTest, GlassIconButtonLooks) {
    struct Case {
        bool dark;
        bool enabled;
    };
    for (const Case c :
         {Case{false, true}, Case{false, false}, Case{true, true}, Case{true, false}}) {
        SCOPED_TRACE(std::string(c.dark ? "dark" : "light") + (c.enabled ? "" : " disabled"));
        GlassIconButton button("Start", "play.fill", nullptr);
        const QPalette pal = Appearance::palette(c.dark);
        button.setPalette(pal);
        button.setEnabled(c.enabled);
        const QColor window = pal.color(QPalette::Window);
        const QImage shot = test::grab(button, window, 2);
        test::saveShot(shot, QString("design-glass-icon-button-%1%2")
                                 .arg(c.dark ? "dark" : "light", c.enabled ? "" : "-disabled"));
        // The glass circle: white 60 % (light) or 10 % (dark) over the window.
        const QColor glass = test::pixel(shot, 22, 5);
        const qreal fill = c.dark ? 0.10 : 0.60;
        EXPECT_NEAR(glass.red(), qRound(window.red() + (255 - window.red()) * fill), 3);
        // Outside the circle, in the corner, the window shows.
        EXPECT_EQ(test::pixel(shot, 1, 1), window);
        // The symbol's ink: the text colour, or a quarter of it when disabled.
        const QColor ink = inkIn(shot, QRectF(22 - 8.5, 22 - 8.5, 17, 17), glass);
        const QColor want = c.enabled ? Theme::primary(pal) : Theme::tertiary(pal);
        const int expected = qRound(glass.red() + (want.red() - glass.red()) * want.alphaF());
        EXPECT_NEAR(ink.red(), expected, 12);
    }
}

TEST_F(ButtonsAndSheetTest, SheetHasItsSizeTitleCloseButtonAndContent) {
    for (const char* language : {"en", "ko"}) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(language) + (dark ? " dark" : " light"));
            use(language);
            QWidget window;
            window.setPalette(Appearance::palette(dark));
            window.resize(900, 700);
            window.show();
            QWidget* made = nullptr;
            NativeSheet sheet(
                "Close", 760, 640, [&] { return made = new QLabel("content"); }, &window);
            EXPECT_EQ(sheet.size(), QSize(760, 640));
            EXPECT_EQ(sheet.minimumSize(), sheet.maximumSize());
            EXPECT_EQ(sheet.content(), made);
            EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
            const bool ko = QString(language) == "ko";
            EXPECT_EQ(sheet.titleLabel()->text(), ko ? QString::fromUtf8("닫기") : "Close");
            EXPECT_EQ(sheet.titleLabel()->font().pixelSize(), 16);
            EXPECT_EQ(sheet.titleLabel()->font().weight(), QFont::Bold);
            EXPECT_EQ(sheet.palette().color(QPalette::Highlight), DezedEdire::clay());

            sheet.present();
            ASSERT_TRUE(sheet.isVisible());
            // The close button: 24 px, 24 from the right edge, in the middle of
            // a row 18 + 24 + 18 high; the content fills the rest below the divider.
            const QRect close = sheet.closeButton()->geometry();
            EXPECT_EQ(close.size(), QSize(24, 24));
            EXPECT_EQ(close.right(), 760 - 24 - 1);
            EXPECT_EQ(close.top(), 18);
            EXPECT_EQ(made->geometry(), QRect(0, 18 + 24 + 18 + 1, 760, 640 - 61));
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(sheet.closeButton());
            EXPECT_EQ(a->role(), QAccessible::Button);
            EXPECT_EQ(a->text(QAccessible::Name), ko ? QString::fromUtf8("닫기") : "Close");

            const QImage shot = test::grab(sheet, Qt::magenta);
            test::saveShot(shot,
                           QString("design-sheet-%1-%2").arg(language, dark ? "dark" : "light"));
            // The text background everywhere below the title row.
            EXPECT_EQ(test::pixel(shot, 700, 600), Theme::textBackground(window.palette()));
            EXPECT_EQ(test::pixel(shot, 5, 5), Theme::textBackground(window.palette()));
            sheet.reject();
        }
    }
}

// On a screen lower than the sheet (the Focus Record's, 760 × 640), its frame
// takes the height there is; back on a taller one it has its size again.
TEST_F(ButtonsAndSheetTest, TheSheetBowsToALowScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect before = screen->geometry();
    const auto resize = [&](QSize size) {
        const QRect rect(QPoint(0, 0), size);
        QWindowSystemInterface::handleScreenGeometryChange(screen, rect, rect);
        QWindowSystemInterface::flushWindowSystemEvents();
    };
    resize(QSize(1280, 600));
    QWidget window;
    window.resize(900, 560);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    NativeSheet sheet("Focus Record", 760, 640, [] { return new QLabel("content"); }, &window);
    sheet.present();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    EXPECT_EQ(sheet.width(), 760);
    EXPECT_LE(sheet.frameGeometry().height(), 600);
    EXPECT_GE(sheet.frameGeometry().height(), 590);
    EXPECT_EQ(sheet.minimumSize(), sheet.maximumSize());
    resize(QSize(1280, 900));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.size() == QSize(760, 640); }));
    sheet.reject();
    resize(before.size());
}

TEST_F(ButtonsAndSheetTest, EveryWayOfClosingTheSheetIsReportedOnce) {
    QWidget window;
    window.show();
    const std::function<void(NativeSheet&)> ways[] = {
        [](NativeSheet& s) { QTest::keyClick(&s, Qt::Key_Escape); },
        [](NativeSheet& s) { QTest::mouseClick(s.closeButton(), Qt::LeftButton); },
        [](NativeSheet& s) { s.close(); },
    };
    for (const auto& close : ways) {
        NativeSheet sheet("Focus Record", 400, 300, nullptr, &window);
        bool presented = true;  // the caller's flag
        int reports = 0;
        QObject::connect(&sheet, &NativeSheet::dismissed, [&] {
            presented = false;
            ++reports;
        });
        sheet.present();
        ASSERT_TRUE(sheet.isVisible());
        close(sheet);
        EXPECT_FALSE(sheet.isVisible());
        sheet.reject();  // a second close is no news
        EXPECT_FALSE(presented);
        EXPECT_EQ(reports, 1);
    }
}

}  // namespace
}  // namespace tolvi
