// The update banner over the studio window: what it looks like in both
// languages and appearances, and what its controls do.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QTest>

#include "Core/AppLanguage.h"
#include "Shared/Design/Appearance.h"
#include "Shared/Design/DezedEdire.h"
#include "tests/Linux/Updater/UpdateBannerFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Shots.h"

namespace tolvi {
namespace {

using Content = UpdateBanner::Content;
using UpdateBannerTest = test::UpdateBannerFixture;

TEST_F(UpdateBannerTest, looksInBothLanguagesAndAppearances) {
    const struct {
        vorodudov::AppLanguage::Case language;
        const char* code;
        QString downloading;
        QString ready;
        QString relaunch;
        QString close;
    } languages[] = {
        {vorodudov::AppLanguage::en, "en", "Downloading Update", "Update ready.", "Relaunch Now",
         "Install When Tolvi Quits"},
        {vorodudov::AppLanguage::ko, "ko", QString::fromUtf8("업데이트 다운로드 중"),
         QString::fromUtf8("업데이트가 준비됐어요."), QString::fromUtf8("지금 다시 시작"),
         QString::fromUtf8("Tolvi를 종료할 때 설치")},
    };
    const QColor clay = DezedEdire::clay();
    const QColor forest = DezedEdire::forest();
    const auto near = [](const QColor& a, const QColor& b, int tolerance) {
        return std::abs(a.red() - b.red()) <= tolerance &&
               std::abs(a.green() - b.green()) <= tolerance &&
               std::abs(a.blue() - b.blue()) <= tolerance;
    };
    for (const auto& l : languages) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(l.code) + (dark ? " dark" : " light"));
            model->setLanguage(l.language);
            const QPalette pal = Appearance::palette(dark);
            host.setPalette(pal);
            const QColor window = pal.color(QPalette::Window);
            updater = std::make_unique<AppUpdater>(AppUpdater::Services{});
            makeBanner();
            const QString name =
                QStringLiteral("update-banner-%1-%2").arg(l.code, dark ? "dark" : "light");

            // The pill: 34 high, 16 above the bottom edge, centred.
            updater->willDownloadUpdate();
            settle();
            const QRect pill = banner->pill()->geometry().translated(banner->pos());
            EXPECT_EQ(pill.height(), 34);
            EXPECT_EQ(host.height() - 1 - pill.bottom(), 16);
            EXPECT_LE(std::abs(pill.center().x() - host.width() / 2), 1);
            EXPECT_EQ(banner->pill()->accessibleName(), l.downloading);
            const QImage pillShot = test::grab(host, window, 2);
            test::saveShot(
                pillShot.copy(
                    QRect(pill.topLeft() * 2, pill.size() * 2).adjusted(-40, -40, 40, 40)),
                name + "-downloading");
            // Glass after the text: lighter than the window.
            const QColor glass = test::pixel(pillShot, pill.right() - 10, pill.center().y());
            EXPECT_GT(glass.lightness(), window.lightness()) << glass.name().toStdString();

            // The prompt: 42 high, the check in forest, "Relaunch Now" white on clay.
            ready();
            settle();
            QWidget* prompt = banner->prompt();
            const QRect box = prompt->geometry().translated(banner->pos());
            EXPECT_EQ(box.height(), 42);
            EXPECT_EQ(host.height() - 1 - box.bottom(), 16);
            EXPECT_EQ(prompt->accessibleName(), l.ready);
            QAbstractButton* relaunch = banner->relaunchButton();
            QAbstractButton* close = banner->closeButton();
            EXPECT_EQ(relaunch->height(), 28);
            EXPECT_EQ(relaunch->text(), l.relaunch);
            EXPECT_EQ(close->size(), QSize(26, 26));
            EXPECT_EQ(prompt->width() - 1 - close->geometry().right(), 6);
            EXPECT_EQ(close->x() - relaunch->geometry().right() - 1, 10);
            EXPECT_EQ(close->accessibleName(), l.close);
            EXPECT_EQ(close->toolTip(), l.close);

            const QImage shot = test::grab(host, window, 2);
            test::saveShot(
                shot.copy(QRect(box.topLeft() * 2, box.size() * 2).adjusted(-40, -40, 40, 40)),
                name + "-ready");
            const QPoint origin = box.topLeft();
            bool forestSeen = false;
            for (int y = 12; y < 30 && !forestSeen; ++y)
                for (int x = 12; x < 29 && !forestSeen; ++x)
                    forestSeen = near(
                        test::pixel(shot, origin.x() + x + 0.25, origin.y() + y + 0.25), forest, 8);
            EXPECT_TRUE(forestSeen);
            const QRect r = relaunch->geometry().translated(origin);
            EXPECT_TRUE(near(test::pixel(shot, r.left() + 5, r.center().y()), clay, 4));
            bool whiteSeen = false;
            for (int x = r.left() + 12; x < r.right() - 12 && !whiteSeen; ++x)
                for (int y = r.top() + 6; y < r.bottom() - 6 && !whiteSeen; ++y)
                    whiteSeen = test::pixel(shot, x + 0.25, y + 0.25).lightness() > 240;
            EXPECT_TRUE(whiteSeen);
            banner.reset();
        }
    }
}

TEST_F(UpdateBannerTest, controlsInstallOrDismissAndOnlyTheCapsuleTakesThePointer) {
    int installs = 0;
    ready([&] { ++installs; });
    makeBanner();
    QAbstractButton* relaunch = banner->relaunchButton();
    const QPoint onRelaunch = relaunch->mapTo(&host, relaunch->rect().center());
    EXPECT_EQ(host.childAt(onRelaunch), relaunch);
    // Beside the capsule, in the banner's strip, the studio gets the pointer.
    const QPoint beside(20, host.height() - 30);
    EXPECT_EQ(host.childAt(beside), studio);

    QTest::mouseClick(relaunch, Qt::LeftButton);
    EXPECT_EQ(installs, 1);
    EXPECT_EQ(updater->state(), AppUpdater::State::ready);

    QTest::mouseClick(banner->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(updater->dismissed());
    EXPECT_EQ(updater->state(), AppUpdater::State::ready);
    settle();
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(host.childAt(onRelaunch), studio);

    // Ready without an action: "Relaunch Now" does nothing.
    updater->willInstallUpdateOnQuit({});
    settle();
    ASSERT_EQ(banner->content(), Content::prompt);
    QTest::mouseClick(banner->relaunchButton(), Qt::LeftButton);
    EXPECT_EQ(installs, 1);

    // For accessibility the pill is one text; the buttons are buttons.
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(banner->closeButton());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_EQ(button->text(QAccessible::Name), "Install When Tolvi Quits");
    QAccessibleInterface* relaunchInterface =
        QAccessible::queryAccessibleInterface(banner->relaunchButton());
    EXPECT_EQ(relaunchInterface->text(QAccessible::Name), "Relaunch Now");
    updater->willDownloadUpdate();
    settle();
    QAccessibleInterface* pill = QAccessible::queryAccessibleInterface(banner->pill());
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->role(), QAccessible::StaticText);
    EXPECT_EQ(pill->text(QAccessible::Name), "Downloading Update");
    EXPECT_EQ(pill->childCount(), 0);
}

TEST_F(UpdateBannerTest, theSpinnerTurnsOnlyWhileThePillShowsAndNotUnderReduceMotion) {
    reduceMotion(false);
    makeBanner();
    EXPECT_FALSE(banner->spinnerTurning());
    updater->willDownloadUpdate();
    settle();
    EXPECT_TRUE(banner->spinnerTurning());
    reduceMotion(true);
    EXPECT_FALSE(banner->spinnerTurning());
    reduceMotion(false);
    EXPECT_TRUE(banner->spinnerTurning());
    updater->didAbortWithError();
    settle();
    EXPECT_FALSE(banner->spinnerTurning());

    // Under Reduce Motion the banner comes and goes at once.
    reduceMotion(true);
    updater->willDownloadUpdate();
    EXPECT_TRUE(banner->pill()->isVisible());
    EXPECT_FALSE(banner->spinnerTurning());
    updater->failedToDownloadUpdate();
    EXPECT_FALSE(banner->isVisible());
}

}  // namespace
}  // namespace tolvi
