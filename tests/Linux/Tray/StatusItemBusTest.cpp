// Tolvi's tray item on a bus of the test's own, with the desktop's real
// status-notifier watcher and the test registered as the tray: what the item
// publishes, when it signals, where its panel opens and when it closes.
#include <gtest/gtest.h>

#include <QCursor>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <limits>

#include "Core/Setting.h"
#include "Core/SettingKeys.h"
#include "Linux/Icons/MenuBarWave.h"
#include "Linux/Tray/MenuBarContent.h"
#include "Linux/Tray/StatusItem.h"
#include "Linux/Tray/StatusNotifierItem.h"
#include "Linux/Tray/TrayPanel.h"
#include "Shared/Design/PhasePicker.h"
#include "tests/Linux/Icons/IconsFixture.h"
#include "tests/Linux/Tray/PrivateTrayBus.h"
#include "tests/support/FontWarmUp.h"
#include "tests/support/ModelFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RunProgram.h"

namespace tolvi::test {

// What the tray hears from the item.
class ItemSignals : public QObject {
    Q_OBJECT
public:
    int icons = 0;
    int toolTips = 0;
    QStringList labels;

public slots:
    void newIcon() { ++icons; }
    void newToolTip() { ++toolTips; }
    void newLabel(const QString& label, const QString& guide) { labels << label + "|" + guide; }
};

namespace {

namespace keys = vorodudov::keys;
constexpr const char* kInterface = "org.kde.StatusNotifierItem";

class StatusItemBusTest : public ModelFixture {
protected:
    void SetUp() override {
        warmUpFonts();
        ASSERT_FALSE(bus.address().isEmpty());
        StatusNotifierItem::registerTypes();
    }

    void startTrayHost() {
        ASSERT_TRUE(bus.startWatcher());
        ASSERT_TRUE(bus.registerHost());
    }

    void makeItem() {
        model = makeModel();
        // What the window icon does for the tray animation in the application.
        QObject::connect(model.get(), &TolviModel::focusingChanged, &wave,
                         [this] { wave.setActive(model->focusing()); });
        item = std::make_unique<StatusItem>(*model, *store, TrayActions{}, wave, bus.itemBus());
    }

    QString service() const {
        auto* sni = qobject_cast<StatusNotifierItem*>(item->itemBackend());
        return sni ? sni->serviceName() : QString();
    }

    QVariant property(const char* name) {
        QDBusMessage get = QDBusMessage::createMethodCall(
            service(), QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QString::fromLatin1(kInterface) << QString::fromLatin1(name);
        const QDBusMessage reply = PrivateTrayBus::call(bus.hostBus(), get);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return reply.arguments().constFirst().value<QDBusVariant>().variant();
    }

    SniIconPixmapList iconPixmap() {
        return qdbus_cast<SniIconPixmapList>(property("IconPixmap").value<QDBusArgument>());
    }
    SniToolTip toolTip() {
        return qdbus_cast<SniToolTip>(property("ToolTip").value<QDBusArgument>());
    }

    void listen(ItemSignals& listener) {
        QDBusConnection host = bus.hostBus();
        const QString path = QStringLiteral("/StatusNotifierItem");
        const QString iface = QString::fromLatin1(kInterface);
        ASSERT_TRUE(host.connect(service(), path, iface, "NewIcon", &listener, SLOT(newIcon())));
        ASSERT_TRUE(
            host.connect(service(), path, iface, "NewToolTip", &listener, SLOT(newToolTip())));
        ASSERT_TRUE(host.connect(service(), path, iface, "XAyatanaNewLabel", &listener,
                                 SLOT(newLabel(QString, QString))));
    }

    void callItem(const char* method, int x, int y) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            service(), QStringLiteral("/StatusNotifierItem"), QString::fromLatin1(kInterface),
            QString::fromLatin1(method));
        call << x << y;
        ASSERT_EQ(PrivateTrayBus::call(bus.hostBus(), call).type(), QDBusMessage::ReplyMessage);
    }

    static void spin(int ms) { QTest::qWait(ms); }

    void step() {
        clock.advance(1);
        model->tick();
        QCoreApplication::processEvents();
    }

    PrivateTrayBus bus;
    MenuBarWave wave;
    std::unique_ptr<TolviModel> model;
    std::unique_ptr<StatusItem> item;
};

TEST_F(StatusItemBusTest, TheItemAppearsWithItsPropertiesAndTheTimeLabel) {
    startTrayHost();
    makeItem();
    ASSERT_EQ(item->backend(), StatusItem::Backend::statusNotifier);
    ASSERT_TRUE(item->inTray());
    EXPECT_TRUE(service().startsWith(
        QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(QCoreApplication::applicationPid())));
    EXPECT_TRUE(PrivateTrayBus::waitFor([&] {
        return bus.registeredItems().join(' ').contains(service());
    })) << bus.registeredItems().join(' ').toStdString();

    EXPECT_EQ(property("Category").toString(), QStringLiteral("ApplicationStatus"));
    EXPECT_EQ(property("Id").toString(), QStringLiteral("tolvi"));
    EXPECT_EQ(property("Title").toString(), QStringLiteral("Tolvi"));
    EXPECT_EQ(property("Status").toString(), QStringLiteral("Active"));
    EXPECT_EQ(property("ItemIsMenu").toBool(), false);
    // No menu over the bus (the panel is the menu): no path for hosts to follow.
    EXPECT_FALSE(property("Menu").isValid());
    EXPECT_EQ(property("XAyatanaLabel").toString(), QString());
    EXPECT_EQ(property("XAyatanaLabelGuide").toString(), QStringLiteral("00:00"));
    const SniIconPixmapList icon = iconPixmap();
    ASSERT_EQ(icon.size(), 2);
    EXPECT_EQ(icon[1].width, icon[0].width * 2);
    EXPECT_EQ(icon[0].bytes.size(), icon[0].width * icon[0].height * 4);
    EXPECT_EQ(toolTip().title, QStringLiteral("Tolvi"));
    EXPECT_EQ(toolTip().text, QString());

    ItemSignals heard;
    listen(heard);
    model->start();
    step();
    step();
    ASSERT_TRUE(PrivateTrayBus::waitFor([&] { return heard.labels.size() >= 3; }));
    EXPECT_EQ(heard.labels, (QStringList{"25:00|00:00", "24:59|00:00", "24:58|00:00"}));
    EXPECT_EQ(property("XAyatanaLabel").toString(), QStringLiteral("24:58"));
    EXPECT_EQ(toolTip().text, QStringLiteral("24:58"));
    // Half-second clock steps that leave the text alone send nothing.
    clock.advance(0.4);
    model->tick();
    spin(100);
    EXPECT_EQ(heard.labels.size(), 3);

    model->pause();
    ASSERT_TRUE(PrivateTrayBus::waitFor([&] { return heard.labels.size() == 4; }));
    EXPECT_EQ(heard.labels.last(), QStringLiteral("|00:00"));
    EXPECT_EQ(toolTip().text, QString());

    // Start over while running: the label empties again.
    model->start();
    step();
    model->reset();
    ASSERT_TRUE(
        PrivateTrayBus::waitFor([&] { return property("XAyatanaLabel").toString().isEmpty(); }));

    // A phase of 100 minutes or more widens the guide.
    model->configure(vorodudov::FocusPhase::focus, 110);
    EXPECT_EQ(property("XAyatanaLabelGuide").toString(), QStringLiteral("000:00"));
}

TEST_F(StatusItemBusTest, ThePictureMovesOnlyWhileFocusingWithMotion) {
    startTrayHost();
    {
        ReduceMotionSetting motion(false);
        makeItem();
        ItemSignals heard;
        listen(heard);
        const SniIconPixmapList still = iconPixmap();
        spin(400);
        EXPECT_EQ(heard.icons, 0) << "idle";

        // Over the bus the beat goes in steps of the item's frame step: the
        // wave wakes only for those frames, and a beat sends at most one
        // picture per step.
        EXPECT_EQ(wave.frameStep(), StatusNotifierItem::kFrameStep);
        model->start();
        const int perBeat = MenuBarWave::kFrameCount / StatusNotifierItem::kFrameStep;
        const int beatMs = MenuBarWave::kFrameCount * MenuBarWave::kIntervalMs;
        // Frame 0 is the mark at rest, as the still picture: it may send nothing.
        ASSERT_TRUE(PrivateTrayBus::waitFor(
            [&] { return heard.icons >= 1 && iconPixmap() != still; }, 2 * beatMs));
        const int before = heard.icons;
        spin(beatMs);
        EXPECT_GE(heard.icons - before, 1);
        EXPECT_LE(heard.icons - before, perBeat + 1);
        model->pause();
        spin(100);
        const int afterPause = heard.icons;
        EXPECT_EQ(iconPixmap(), still);
        spin(400);
        EXPECT_EQ(heard.icons, afterPause) << "paused";
        item.reset();
    }
    {
        ReduceMotionSetting reduce(true);
        wave.setActive(false);
        item = std::make_unique<StatusItem>(*model, *store, TrayActions{}, wave, bus.itemBus());
        ItemSignals heard;
        listen(heard);
        model->start();
        spin(400);
        EXPECT_EQ(heard.icons, 0) << "reduce motion";
    }
}

TEST_F(StatusItemBusTest, ActivateNearEachCornerOpensThePanelBesideThePoint) {
    startTrayHost();
    makeItem();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen->availableGeometry();
    const QPoint corners[] = {available.topLeft() + QPoint(3, 3),
                              available.topRight() + QPoint(-3, 3),
                              available.bottomLeft() + QPoint(3, -3),
                              available.bottomRight() + QPoint(-3, -3), QPoint(640, 12)};
    TrayPanel& panel = item->panel();
    for (const QPoint& at : corners) {
        SCOPED_TRACE(::testing::Message() << at.x() << "," << at.y());
        callItem("Activate", at.x(), at.y());
        ASSERT_TRUE(
            PrivateTrayBus::waitFor([&] { return panel.isVisible() && panel.isActiveWindow(); }));
        const QRect frame = panel.frameGeometry();
        EXPECT_TRUE(available.adjusted(7, 7, -7, -7).contains(frame))
            << frame.x() << "," << frame.y();
        // Next to the point: 8 below or 8 above it unless the edge pushed it in.
        const bool upper = at.y() < available.center().y();
        if (upper) {
            EXPECT_EQ(frame.top(), at.y() + 1 + TrayPanel::kGap);
        } else {
            EXPECT_EQ(frame.bottom(), at.y() - 1 - TrayPanel::kGap);
        }
        EXPECT_LE(std::abs(frame.center().x() - at.x()),
                  std::max(0, 150 - std::min(at.x(), available.right() - at.x())) + 10);

        // A second click on the item hides it.
        callItem("Activate", at.x(), at.y());
        ASSERT_TRUE(PrivateTrayBus::waitFor([&] { return !panel.isVisible(); }));
        spin(TrayPanel::kReopenGuardMs + 50);
    }

    // Escape, typed by the user into the focused panel.
    callItem("SecondaryActivate", 640, 12);
    ASSERT_TRUE(PrivateTrayBus::waitFor([&] { return panel.isActiveWindow(); }));
    // Kept out of taskbars and pagers, as the window manager holds it.
    const QString state =
        runProgram("xprop", {"-id", QString::number(panel.winId()), "_NET_WM_STATE"}).out;
    EXPECT_TRUE(state.contains("_NET_WM_STATE_SKIP_TASKBAR")) << state.toStdString();
    EXPECT_TRUE(state.contains("_NET_WM_STATE_SKIP_PAGER")) << state.toStdString();
    ASSERT_EQ(runProgram("xdotool", {"key", "Escape"}).exitCode, 0);
    EXPECT_TRUE(PrivateTrayBus::waitFor([&] { return !panel.isVisible(); }));
}

// Any caller on the bus may send any point: at the ends of the int range the
// panel still opens on a screen, on the side the point lies (no wrap-round).
TEST_F(StatusItemBusTest, PointsAtTheEndsOfTheIntRangeOpenThePanelOnAScreen) {
    startTrayHost();
    makeItem();
    TrayPanel& panel = item->panel();
    constexpr int lo = std::numeric_limits<int>::min();
    constexpr int hi = std::numeric_limits<int>::max();
    const QPoint points[] = {{lo, lo}, {hi, hi}, {lo, hi}, {hi, lo}};
    for (const char* method : {"Activate", "SecondaryActivate", "ContextMenu"}) {
        for (const QPoint& at : points) {
            SCOPED_TRACE(::testing::Message() << method << " " << at.x() << "," << at.y());
            callItem(method, at.x(), at.y());
            // Where the window manager has the frame once it is shown and placed.
            QRect frame, available;
            const bool shown = PrivateTrayBus::waitFor([&] {
                frame = panel.frameGeometry();
                const QScreen* screen = QGuiApplication::screenAt(frame.center());
                available = screen ? screen->availableGeometry() : QRect();
                return panel.isVisible() && panel.isActiveWindow() &&
                       available.adjusted(7, 7, -7, -7).contains(frame);
            });
            ASSERT_TRUE(shown) << panel.isVisible() << " at " << frame.x() << "," << frame.y();
            EXPECT_EQ(frame.center().x() > available.center().x(), at.x() == hi);
            EXPECT_EQ(frame.center().y() > available.center().y(), at.y() == hi);
            panel.hide();
            ASSERT_TRUE(PrivateTrayBus::waitFor([&] { return !panel.isVisible(); }));
            // Hiding the active panel counts as losing activation: the next
            // click is only heard once the guard against a double click is over.
            spin(TrayPanel::kReopenGuardMs + 50);
        }
    }
}

TEST_F(StatusItemBusTest, AnotherWindowTakingFocusHidesThePanelButThePhaseQuestionDoesNot) {
    startTrayHost();
    makeItem();
    TrayPanel& panel = item->panel();

    // The question asked while a focus phase is under way keeps the panel open.
    model->start();
    callItem("Activate", 640, 12);
    ASSERT_TRUE(PrivateTrayBus::waitFor([&] { return panel.isActiveWindow(); }));
    PhasePicker& picker = panel.content().phasePicker();
    QTest::mouseClick(&picker, Qt::LeftButton, {},
                      QPoint(picker.width() * 3 / 4, picker.height() / 2));
    ASSERT_TRUE(PrivateTrayBus::waitFor(
        [&] { return picker.questionOpen() && picker.question()->isActiveWindow(); }));
    spin(200);
    EXPECT_TRUE(panel.isVisible());
    picker.question()->reject();
    spin(200);

    // Any other window taking focus closes it.
    if (!panel.isActiveWindow()) panel.activateWindow();
    ASSERT_TRUE(PrivateTrayBus::waitFor([&] { return panel.isActiveWindow(); }));
    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    other.resize(200, 200);
    other.show();
    other.activateWindow();
    EXPECT_TRUE(PrivateTrayBus::waitFor([&] { return !panel.isVisible(); }));
    // The click that took the focus must not open it again at once.
    callItem("Activate", 640, 12);
    spin(50);
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(StatusItemBusTest, TheStoredFlagRemovesAndRestoresTheItemAtOnce) {
    startTrayHost();
    makeItem();
    const QString first = service();
    ASSERT_TRUE(
        PrivateTrayBus::waitFor([&] { return bus.registeredItems().join(' ').contains(first); }));
    callItem("Activate", 640, 12);
    ASSERT_TRUE(PrivateTrayBus::waitFor([&] { return item->panel().isVisible(); }));

    EXPECT_EQ(wave.frameStep(), StatusNotifierItem::kFrameStep);
    vorodudov::Setting<bool>(*store, keys::menuBarShown).set(false);
    EXPECT_FALSE(item->inTray());
    EXPECT_FALSE(item->panel().isVisible());
    // Nobody sees the beat: it wakes once a beat.
    EXPECT_EQ(wave.frameStep(), MenuBarWave::kFrameCount);
    EXPECT_FALSE(bus.hasOwner(first));
    EXPECT_TRUE(PrivateTrayBus::waitFor([&] { return bus.registeredItems().isEmpty(); }));

    vorodudov::Setting<bool>(*store, keys::menuBarShown).set(true);
    EXPECT_TRUE(item->inTray());
    EXPECT_TRUE(PrivateTrayBus::waitFor(
        [&] { return bus.registeredItems().join(' ').contains(service()); }));
}

TEST_F(StatusItemBusTest, FalseAtLaunchRegistersNothing) {
    startTrayHost();
    vorodudov::Setting<bool>(*store, keys::menuBarShown).set(false);
    makeItem();
    EXPECT_FALSE(item->inTray());
    spin(200);
    EXPECT_TRUE(bus.registeredItems().isEmpty());
}

TEST_F(StatusItemBusTest, WithoutAWatcherThereIsNoItemAndNothingIsStored) {
    makeItem();
    EXPECT_EQ(item->backend(), StatusItem::Backend::none);
    EXPECT_FALSE(item->inTray());
    EXPECT_FALSE(store->contains(QString::fromLatin1(keys::menuBarShown.name)));

    // A watcher and a tray that come later get the item.
    startTrayHost();
    ASSERT_TRUE(PrivateTrayBus::waitFor([&] { return item->inTray(); }));
    EXPECT_TRUE(PrivateTrayBus::waitFor(
        [&] { return bus.registeredItems().join(' ').contains(service()); }));
    EXPECT_FALSE(store->contains(QString::fromLatin1(keys::menuBarShown.name)));
}

TEST_F(StatusItemBusTest, ARestartedWatcherGetsTheItemAgain) {
    startTrayHost();
    makeItem();
    ASSERT_TRUE(PrivateTrayBus::waitFor([&] { return !bus.registeredItems().isEmpty(); }));
    bus.stopWatcher();
    startTrayHost();
    EXPECT_TRUE(PrivateTrayBus::waitFor([&] {
        return bus.registeredItems().join(' ').contains(service());
    })) << bus.registeredItems().join(' ').toStdString();
}

}  // namespace
}  // namespace tolvi::test

#include "StatusItemBusTest.moc"
