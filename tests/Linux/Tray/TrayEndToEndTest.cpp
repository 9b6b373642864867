// Tolvi's tray item in a real tray (gtk-sni-tray-standalone) on the X
// server, clicked with xdotool as a user would.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>

#include "Linux/Icons/MenuBarWave.h"
#include "Linux/Tray/LoopCard.h"
#include "Linux/Tray/MenuBarContent.h"
#include "Linux/Tray/PaintedButton.h"
#include "Linux/Tray/StatusItem.h"
#include "Linux/Tray/StatusNotifierItem.h"
#include "Linux/Tray/TrayPanel.h"
#include "Shared/Sound/CoverArt.h"
#include "tests/Linux/Tray/PrivateTrayBus.h"
#include "tests/Linux/Tray/TrayFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RunProgram.h"

namespace tolvi::test {
namespace {

constexpr int kBar = 30;

class TrayEndToEndTest : public TrayFixture {
protected:
    QImage grabBar() {
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen->grabWindow(0, 0, 0, screen->geometry().width(), kBar)
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    // Where the bar's picture changed: our icon, the only one in the tray.
    static QRect changed(const QImage& before, const QImage& after) {
        QRect box;
        for (int y = 0; y < std::min(before.height(), after.height()); ++y) {
            for (int x = 0; x < std::min(before.width(), after.width()); ++x) {
                if (before.pixel(x, y) != after.pixel(x, y)) box |= QRect(x, y, 1, 1);
            }
        }
        return box;
    }

    void click(QPoint at) {
        ASSERT_EQ(
            runProgram("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y())})
                .exitCode,
            0);
        ASSERT_EQ(runProgram("xdotool", {"click", "1"}).exitCode, 0);
    }

    PrivateTrayBus bus;
    MenuBarWave wave;
};

TEST_F(TrayEndToEndTest, ClicksOnTheIconOpenAndCloseThePanelAndItsCardActs) {
    ASSERT_TRUE(bus.startWatcher());
    ASSERT_TRUE(bus.startTray({"--top", "--beginning", "--size", QString::number(kBar)}));
    ASSERT_TRUE(PrivateTrayBus::waitFor(
        [&] { return StatusNotifierItem::hostAvailable(bus.hostBus()); }, 10000));
    QTest::qWait(500);
    const QImage empty = grabBar();

    auto model = build(QStringLiteral("jazz"), QStringLiteral("jazz_1"));
    StatusItem item(*model, *store, TrayActions{}, wave, bus.itemBus());
    ASSERT_EQ(item.backend(), StatusItem::Backend::statusNotifier);
    QRect icon;
    ASSERT_TRUE(PrivateTrayBus::waitFor(
        [&] {
            icon = changed(empty, grabBar());
            return !icon.isEmpty();
        },
        10000))
        << "the tray never drew the item";
    saveShot(grabBar(), QStringLiteral("tray-e2e-bar"));

    // The first click opens the panel, below the bar, beside the icon.
    TrayPanel& panel = item.panel();
    click(icon.center());
    ASSERT_TRUE(PrivateTrayBus::waitFor([&] { return panel.isVisible(); }, 5000));
    EXPECT_GE(panel.frameGeometry().top(), kBar);
    EXPECT_LE(std::abs(panel.frameGeometry().center().x() - icon.center().x()),
              std::max(0, 150 - icon.center().x()) + 12);
    QTest::qWait(300);
    saveShot(panel.grab().toImage(), QStringLiteral("tray-e2e-panel"));

    // Next while paused, clicked on the real panel: new title, subtitle and
    // cover, and still no sound.
    LoopCard& card = panel.content().loopCard();
    ASSERT_TRUE(PrivateTrayBus::waitFor([&] { return !card.art().loading(); }, 5000));
    const QImage cover = card.cover();
    PaintedButton* next = card.nextButton();
    click(next->mapToGlobal(next->rect().center()));
    ASSERT_TRUE(
        PrivateTrayBus::waitFor([&] { return card.title() == QStringLiteral("Second Line"); }));
    EXPECT_EQ(card.subtitle(), QStringLiteral("Jazz"));
    ASSERT_TRUE(PrivateTrayBus::waitFor([&] { return !card.art().loading(); }, 5000));
    EXPECT_NE(card.cover().pixelColor(30, 30), cover.pixelColor(30, 30));
    EXPECT_FALSE(model->playing());
    EXPECT_FALSE(model->streamRequested());
    EXPECT_TRUE(panel.isVisible());

    // The second click on the icon closes it.
    QTest::qWait(TrayPanel::kReopenGuardMs);
    click(icon.center());
    EXPECT_TRUE(PrivateTrayBus::waitFor([&] { return !panel.isVisible(); }, 5000));
    QTest::qWait(TrayPanel::kReopenGuardMs + 100);
    EXPECT_FALSE(panel.isVisible());
}

// No status-notifier watcher, but an XEmbed tray (trayer) on the X server:
// the toolkit's tray icon stands in, and its rectangle places the panel.
TEST_F(TrayEndToEndTest, AnXEmbedTrayGetsTheToolkitsIconThatOpensThePanelAboveIt) {
    QProcess trayer;
    trayer.start(
        QStringLiteral("trayer"),
        {"--edge", "bottom", "--align", "left", "--widthtype", "pixel", "--width", "120",
         "--heighttype", "pixel", "--height", QString::number(kBar), "--SetDockType", "true"});
    ASSERT_TRUE(trayer.waitForStarted(5000));
    const bool available =
        PrivateTrayBus::waitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000);
    if (available) {
        auto model = build(QStringLiteral("jazz"), QStringLiteral("jazz_1"));
        StatusItem item(*model, *store, TrayActions{}, wave, bus.itemBus());
        EXPECT_EQ(item.backend(), StatusItem::Backend::systemTray);
        ASSERT_TRUE(item.inTray());
        // The first icon of the bar along the bottom left edge.
        const int bottom = QGuiApplication::primaryScreen()->geometry().bottom();
        const QPoint icon(12, bottom - kBar / 2);
        QTest::qWait(500);
        TrayPanel& panel = item.panel();
        click(icon);
        ASSERT_TRUE(PrivateTrayBus::waitFor([&] { return panel.isVisible(); }, 5000));
        // The icon lies in the lower half: the panel opens 8 above the click
        // (or above the icon, once the toolkit knows its rectangle).
        const auto rect = item.itemBackend()->geometry();
        const int top = rect ? rect->top() : icon.y();
        EXPECT_EQ(panel.frameGeometry().bottom(), top - 1 - TrayPanel::kGap);
        QTest::qWait(TrayPanel::kReopenGuardMs);
        click(icon);
        EXPECT_TRUE(PrivateTrayBus::waitFor([&] { return !panel.isVisible(); }, 5000));
    }
    trayer.terminate();
    trayer.waitForFinished(3000);
    ASSERT_TRUE(available) << "trayer never took the tray selection";
}

}  // namespace
}  // namespace tolvi::test
