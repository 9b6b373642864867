// Tolvi's tray item in a real tray (gtk-sni-tray-standalone) on the X
// server, clicked with xdotool as a user would.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <xcb/xcb.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QSet>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <QTest>

#include "Linux/Icons/MenuBarWave.h"
#include "Linux/Tray/LoopCard.h"
#include "Linux/Tray/MenuBarContent.h"
#include "Linux/Tray/PaintedButton.h"
#include "Linux/Tray/StatusItem.h"
#include "Linux/Tray/StatusNotifierItem.h"
#include "Linux/Tray/SystemTrayItem.h"
#include "Linux/Tray/TrayPanel.h"
#include "Shared/Sound/CoverArt.h"
#include "tests/Linux/Icons/IconsFixture.h"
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

    // The item's picture as a tray reads it: IconPixmap, both sizes.
    QList<QImage> iconPixmap(const QString& service) {
        QDBusMessage get = QDBusMessage::createMethodCall(
            service, QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("IconPixmap");
        const QDBusMessage reply = PrivateTrayBus::call(bus.hostBus(), get);
        QList<QImage> pictures;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return pictures;
        }
        const auto list = qdbus_cast<SniIconPixmapList>(
            reply.arguments().constFirst().value<QDBusVariant>().variant().value<QDBusArgument>());
        for (const SniIconPixmap& p : list) pictures << pictureOf(p);
        return pictures;
    }

    // ARGB32 in network byte order back into a picture.
    static QImage pictureOf(const SniIconPixmap& pixmap) {
        if (pixmap.width <= 0 || pixmap.height <= 0 ||
            pixmap.bytes.size() != qsizetype(pixmap.width) * pixmap.height * 4) {
            return {};
        }
        QImage image(pixmap.width, pixmap.height, QImage::Format_ARGB32);
        const auto* in = reinterpret_cast<const uchar*>(pixmap.bytes.constData());
        for (int y = 0; y < pixmap.height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < pixmap.width; ++x, in += 4) line[x] = qRgba(in[1], in[2], in[3], in[0]);
        }
        return image;
    }

    // What is wrong with the item's two pictures for a frame (none: static).
    QString fault(const QList<QImage>& pictures, std::optional<int> frame, const QColor& ink) {
        if (pictures.size() != 2) return QStringLiteral("%1 pictures").arg(pictures.size());
        for (const int scale : {1, 2}) {
            const QString f = trayPictureFault(pictures[scale - 1], frame, scale, ink);
            if (!f.isEmpty()) return QStringLiteral("%1x: ").arg(scale) + f;
        }
        return {};
    }

    PrivateTrayBus bus;
    MenuBarWave wave;
};

// The tray's picture of the item, probed on the screen: the mark in the
// ink that stands out on the tray's bar, no block of ink beside it. `changed` is
// where the bar differs from the empty one: the mark's ink.
void expectTheMarkOnTheBar(const QImage& empty, const QImage& bar, const QRect& changed) {
    ASSERT_FALSE(changed.isEmpty());
    // The mark is taller than wide (16 x 18 at 1x), its ink a band of it.
    EXPECT_GT(changed.height(), changed.width() / 2);
    EXPECT_LT(changed.height(), changed.width() * 2);
    int inked = 0;
    for (int y = changed.top(); y <= changed.bottom(); ++y) {
        for (int x = changed.left(); x <= changed.right(); ++x) {
            if (bar.pixel(x, y) != empty.pixel(x, y)) ++inked;
        }
    }
    // The mark covers the lesser part of its box; a tinted square covers all.
    EXPECT_LT(inked, changed.width() * changed.height() / 2);
    const auto background = [&](double fx, double fy) {
        const QPoint at(changed.left() + int(fx * changed.width()),
                        changed.top() + int(fy * changed.height()));
        return bar.pixel(at) == empty.pixel(at);
    };
    // The corners above the line are the bar's; the dot at the top centre is
    // ink, the peak below it too, with the bar between them.
    EXPECT_TRUE(background(0.05, 0.05));
    EXPECT_TRUE(background(0.95, 0.05));
    EXPECT_TRUE(background(0.1, 0.4));
    EXPECT_FALSE(background(0.5, 0.1));
    EXPECT_FALSE(background(0.5, 0.8));
    const QColor dot = QColor::fromRgb(bar.pixel(changed.left() + changed.width() / 2,
                                                 changed.top() + changed.height() / 10));
    const QColor around = QColor::fromRgb(empty.pixel(changed.topLeft()));
    EXPECT_GT(std::abs(dot.lightness() - around.lightness()), 120)
        << "the dot stands out from the bar";
}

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

// Every picture the real tray reads, in every state, at 1x and 2x, has ink
// only inside the mark; the tray shows the mark, at its scale 1 and 2.
class TrayPicturesTest : public TrayEndToEndTest, public ::testing::WithParamInterface<int> {};

TEST_P(TrayPicturesTest, EveryStateSendsTheMarkAndTheTrayShowsIt) {
    const int scale = GetParam();
    const int barHeight = kBar * scale;
    ASSERT_TRUE(bus.startWatcher());
    ASSERT_TRUE(bus.startTray({"--top", "--beginning", "--size", QString::number(kBar)}, scale));
    ASSERT_TRUE(PrivateTrayBus::waitFor(
        [&] { return StatusNotifierItem::hostAvailable(bus.hostBus()); }, 10000));
    QTest::qWait(500);
    const auto grab = [&] {
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen->grabWindow(0, 0, 0, screen->geometry().width(), barHeight)
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const QImage empty = grab();

    // The desktop's scheme goes with the tray's bar: a light scheme (the
    // dark ink) on a light bar, a dark one (white) on a dark bar.
    ReduceMotionSetting motion(false);
    const bool lightBar = SystemTrayItem::isLight(QColor::fromRgb(empty.pixel(4, barHeight / 2)));
    wave.setPreferLight(lightBar);
    const QColor ink = lightBar ? darkInk() : whiteInk();
    auto model = build(QStringLiteral("jazz"), QStringLiteral("jazz_1"));
    QObject::connect(model.get(), &TolviModel::focusingChanged, &wave,
                     [&] { wave.setActive(model->focusing()); });
    StatusItem item(*model, *store, TrayActions{}, wave, bus.itemBus());
    auto* sni = qobject_cast<StatusNotifierItem*>(item.itemBackend());
    ASSERT_NE(sni, nullptr);
    const QString service = sni->serviceName();

    // Idle: the tray draws the static mark.
    EXPECT_EQ(fault(iconPixmap(service), std::nullopt, ink), QString()) << "idle";
    QRect icon;
    QImage bar;
    ASSERT_TRUE(PrivateTrayBus::waitFor(
        [&] {
            bar = grab();
            icon = changed(empty, bar);
            return !icon.isEmpty();
        },
        10000))
        << "the tray never drew the item";
    QTest::qWait(300);
    bar = grab();
    icon = changed(empty, bar);
    saveShot(bar.copy(icon.adjusted(-8, -4, 8, 4)).scaled(icon.size() * 8 / scale + QSize(128, 64)),
             QStringLiteral("tray-sni-idle-%1x").arg(scale));
    expectTheMarkOnTheBar(empty, bar, icon);

    // Focus: every picture sent over a beat is a frame on the bus's step,
    // the same frame at both sizes; all of them come by within a beat.
    const int step = sni->frameStep();
    QSet<int> seen;
    QSet<int> expected;
    for (const int frame : wave.shownFrames()) expected << frame;
    EXPECT_GE(expected.size(), 5) << "a wave, not a blink";
    model->start();
    ASSERT_TRUE(wave.running());
    QDeadlineTimer beat(int(MenuBarWave::kFrameCount * MenuBarWave::kIntervalMs * 1.5));
    while (!beat.hasExpired() && seen.size() < expected.size()) {
        const QList<QImage> pictures = iconPixmap(service);
        int matched = -1;
        for (const int frame : std::as_const(expected)) {
            if (fault(pictures, frame, ink).isEmpty()) {
                matched = frame;
                break;
            }
        }
        // Frames that look alike (the mark at rest) count as one another.
        if (matched < 0) {
            ADD_FAILURE() << "a picture that is no frame on the step: "
                          << fault(pictures, wave.frame().value_or(0) / step * step, ink)
                                 .toStdString();
            break;
        }
        for (const int frame : std::as_const(expected)) {
            if (fault(pictures, frame, ink).isEmpty()) seen << frame;
        }
        QTest::qWait(MenuBarWave::kIntervalMs / 2);
    }
    EXPECT_EQ(seen, expected);

    // What the tray shows, in timed grabs over two beats: the mark never
    // leaves (every grab holds ink of the resting mark's order), and it moves.
    const auto inkIn = [&](const QImage& picture) {
        int inked = 0;
        for (int y = icon.top(); y <= icon.bottom(); ++y)
            for (int x = icon.left(); x <= icon.right(); ++x)
                if (picture.pixel(x, y) != empty.pixel(x, y)) ++inked;
        return inked;
    };
    const int resting = inkIn(bar);
    int faintest = resting;
    QImage faintestGrab;
    QSet<QByteArray> looks;
    QDeadlineTimer twoBeats(2 * MenuBarWave::kFrameCount * MenuBarWave::kIntervalMs);
    int grabs = 0;
    while (!twoBeats.hasExpired()) {
        const QImage now = grab();
        const int inked = inkIn(now);
        if (inked < faintest) {
            faintest = inked;
            faintestGrab = now.copy(icon.adjusted(-8, -4, 8, 4));
        }
        const QImage crop = now.copy(icon);
        looks << QByteArray(reinterpret_cast<const char*>(crop.constBits()), crop.sizeInBytes());
        ++grabs;
        QTest::qWait(90);
    }
    EXPECT_GT(grabs, 40);
    EXPECT_GE(faintest, resting * 2 / 5) << "the mark nearly left the tray";
    EXPECT_GE(looks.size(), 4) << "the wave shows in the tray";
    if (!faintestGrab.isNull()) {
        saveShot(faintestGrab.scaled(faintestGrab.size() * 8 / scale),
                 QStringLiteral("tray-sni-faintest-%1x").arg(scale));
    }

    // Paused, a running break and Reduce Motion: the static mark.
    model->pause();
    EXPECT_EQ(fault(iconPixmap(service), std::nullopt, ink), QString()) << "paused";
    model->reset();
    model->configure(vorodudov::FocusPhase::rest, 5);
    model->start();
    EXPECT_EQ(fault(iconPixmap(service), std::nullopt, ink), QString()) << "break";
    model->reset();
    model->configure(vorodudov::FocusPhase::focus, 25);
    ReduceMotionSetting reduce(true);
    model->start();
    EXPECT_FALSE(wave.running());
    EXPECT_EQ(fault(iconPixmap(service), std::nullopt, ink), QString()) << "reduce motion";
    QTest::qWait(300);
    bar = grab();
    expectTheMarkOnTheBar(empty, bar, changed(empty, bar));
}

INSTANTIATE_TEST_SUITE_P(Scales, TrayPicturesTest, ::testing::Values(1, 2),
                         [](const auto& info) { return QStringLiteral("x%1").arg(info.param).toStdString(); });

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

// Names the XEmbed tray's colours on its window, as a tray that sets them
// does: foreground, error, warning and success, 16 bits a channel.
void nameTrayColors(const QColor& foreground) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t* c = x11->connection();
    const auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
        std::free(reply);
        return a;
    };
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        c, xcb_get_selection_owner(c, atom("_NET_SYSTEM_TRAY_S0")), nullptr);
    ASSERT_NE(owner, nullptr);
    const xcb_window_t tray = owner->owner;
    std::free(owner);
    ASSERT_NE(tray, xcb_window_t(XCB_NONE));
    std::vector<uint32_t> values;
    for (const QColor& color : {foreground, QColor(Qt::red), QColor(Qt::yellow), QColor(Qt::green)}) {
        values.push_back(uint32_t(color.red()) * 257);
        values.push_back(uint32_t(color.green()) * 257);
        values.push_back(uint32_t(color.blue()) * 257);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, tray, atom("_NET_SYSTEM_TRAY_COLORS"),
                        XCB_ATOM_CARDINAL, 32, uint32_t(values.size()), values.data());
    xcb_flush(c);
}

// An XEmbed tray paints its own background, whatever the desktop's colour
// scheme says, and the ink follows it: trayer's default light tray gets the
// dark ink, a dark trayer white, each against the scheme; a tray that names
// its colours is taken at its word, whatever its pixels.
TEST_F(TrayEndToEndTest, AnXEmbedTraysOwnBackgroundPicksTheInk) {
    struct Case {
        const char* name;
        QStringList look;
        bool schemeLight;
        std::optional<QColor> foreground;
        bool darkInk;
    };
    const Case cases[] = {
        {"light", {}, false, std::nullopt, true},
        {"dark", {"--transparent", "true", "--alpha", "0", "--tint", "0x202020"}, true,
         std::nullopt, false},
        {"named", {}, true, QColor(235, 235, 235), false},
    };
    auto model = build(QStringLiteral("jazz"), QStringLiteral("jazz_1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess trayer;
        trayer.start(QStringLiteral("trayer"),
                     QStringList{"--edge", "bottom", "--align", "left", "--widthtype", "pixel",
                                 "--width", "120", "--heighttype", "pixel", "--height",
                                 QString::number(kBar), "--SetDockType", "true"} +
                         c.look);
        ASSERT_TRUE(trayer.waitForStarted(5000));
        ASSERT_TRUE(PrivateTrayBus::waitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); },
                                            10000))
            << "trayer never took the tray selection";
        if (c.foreground) nameTrayColors(*c.foreground);
        wave.setPreferLight(c.schemeLight);
        {
            StatusItem item(*model, *store, TrayActions{}, wave, bus.itemBus());
            ASSERT_EQ(item.backend(), StatusItem::Backend::systemTray);
            EXPECT_TRUE(PrivateTrayBus::waitFor(
                [&] { return item.itemBackend()->trayLight().has_value(); }, 8000));
            EXPECT_EQ(wave.darkInk(), c.darkInk);

            // On the screen: the tray's background around the icon and the
            // mark in the ink that stands out on it.
            ASSERT_TRUE(PrivateTrayBus::waitFor(
                [&] { return item.itemBackend()->geometry().has_value(); }, 5000));
            const auto rect = item.itemBackend()->geometry();
            QTest::qWait(300);
            const QImage icon = QGuiApplication::primaryScreen()
                                    ->grabWindow(0, rect->x(), rect->y(), rect->width(),
                                                 rect->height())
                                    .toImage()
                                    .convertToFormat(QImage::Format_RGB32);
            saveShot(icon.scaled(icon.size() * 8), QStringLiteral("tray-xembed-%1").arg(c.name));
            const QColor around = *SystemTrayItem::commonColor(icon);
            // The mark in its ink: far from the tray's lightness, or, where
            // the tray named white ink for its light bar, white.
            int inked = 0;
            for (int y = 0; y < icon.height(); ++y) {
                for (int x = 0; x < icon.width(); ++x) {
                    const int lightness = QColor::fromRgb(icon.pixel(x, y)).lightness();
                    if (c.foreground ? lightness >= 250
                                     : std::abs(lightness - around.lightness()) > 120) {
                        ++inked;
                    }
                }
            }
            EXPECT_GT(inked, 10);
            if (!c.foreground) EXPECT_EQ(SystemTrayItem::isLight(around), c.darkInk);
        }
        trayer.terminate();
        trayer.waitForFinished(3000);
        PrivateTrayBus::waitFor([] { return !QSystemTrayIcon::isSystemTrayAvailable(); }, 5000);
    }
    wave.setPreferLight(false);
}

}  // namespace
}  // namespace tolvi::test
