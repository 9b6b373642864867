#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <thread>

#include "Linux/Platform/Portal/DesktopPortalSettings.h"
#include "Shared/Design/Appearance.h"
#include "Shared/Design/ReduceMotion.h"
#include "tests/support/FakePortalServer.h"

namespace tolvi {
namespace {

const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kGnome = QStringLiteral("org.gnome.desktop.interface");
const QString kKde = QStringLiteral("org.kde.kdeglobals.KDE");

// Each test's portal takes a name of its own, so the suite can run beside others.
class DesktopPortalSettingsTest : public ::testing::Test {
protected:
    QString service;
    std::unique_ptr<test::FakePortalServer> server;

    void SetUp() override {
        static int serial = 0;
        service = QStringLiteral("app.tolvi.test.Portal%1x%2")
                      .arg(QCoreApplication::applicationPid())
                      .arg(++serial);
    }
    void TearDown() override {
        Appearance::setPortal(nullptr);
        ReduceMotion::setPortal(nullptr);
        qunsetenv(ReduceMotion::environmentVariable);
    }
    test::FakePortalServer& startServer() {
        server = test::FakePortalServer::start(service);
        EXPECT_TRUE(server->registered());
        return *server;
    }
    std::unique_ptr<DesktopPortalSettings> client() {
        return std::make_unique<DesktopPortalSettings>(QDBusConnection::sessionBus(), service);
    }
};

TEST_F(DesktopPortalSettingsTest, ReadsWithReadOneAndRemembers) {
    startServer();
    server->set(kAppearance, "color-scheme", 1u, false);
    server->set(kGnome, "enable-animations", false, false);
    server->set(kKde, "AnimationDurationFactor", 0.5, false);
    auto portal = client();
    EXPECT_EQ(portal->read(kAppearance, "color-scheme"), QVariant(1u));
    EXPECT_EQ(portal->read(kGnome, "enable-animations"), QVariant(false));
    EXPECT_EQ(portal->read(kKde, "AnimationDurationFactor"), QVariant(0.5));
    EXPECT_EQ(portal->read(kGnome, "no-such-key"), std::nullopt);
    // Known answers, "none" included, are not asked again.
    EXPECT_EQ(portal->read(kAppearance, "color-scheme"), QVariant(1u));
    EXPECT_EQ(portal->read(kGnome, "no-such-key"), std::nullopt);
    EXPECT_EQ(server->calls(), QStringList({"ReadOne", "ReadOne", "ReadOne", "ReadOne"}));
}

TEST_F(DesktopPortalSettingsTest, AnOldPortalIsReadWithReadAndItsExtraVariantUnwrapped) {
    startServer();
    server->setReadOneSupported(false);
    server->set(kAppearance, "color-scheme", 2u, false);
    server->set(kGnome, "enable-animations", true, false);
    auto portal = client();
    const auto scheme = portal->read(kAppearance, "color-scheme");
    ASSERT_TRUE(scheme);
    EXPECT_EQ(scheme->typeId(), QMetaType::UInt);
    EXPECT_EQ(*scheme, QVariant(2u));
    EXPECT_EQ(portal->read(kGnome, "enable-animations"), QVariant(true));
    EXPECT_EQ(server->calls(), QStringList({"ReadOne", "Read", "Read"}));
}

TEST_F(DesktopPortalSettingsTest, FollowsSettingChanged) {
    startServer();
    server->set(kAppearance, "color-scheme", 0u, false);
    auto portal = client();
    ASSERT_EQ(portal->read(kAppearance, "color-scheme"), QVariant(0u));
    QSignalSpy changed(portal.get(), &PortalSettings::settingChanged);
    // Another program that sends the same signal is not the portal.
    auto impostor = test::FakePortalServer::start(service + "Other");
    impostor->set(kAppearance, "color-scheme", 2u);
    server->set(kAppearance, "color-scheme", 1u);
    ASSERT_TRUE(changed.wait(5000));
    QTest::qWait(50);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toString(), kAppearance);
    EXPECT_EQ(changed[0][1].toString(), "color-scheme");
    EXPECT_EQ(changed[0][2], QVariant(1u));
    // The new value is known without asking.
    const int calls = static_cast<int>(server->calls().size());
    EXPECT_EQ(portal->read(kAppearance, "color-scheme"), QVariant(1u));
    EXPECT_EQ(server->calls().size(), calls);
}

TEST_F(DesktopPortalSettingsTest, APortalThatStartsLaterIsAskedAgain) {
    auto portal = client();
    EXPECT_EQ(portal->read(kAppearance, "color-scheme"), std::nullopt);  // nobody there
    EXPECT_TRUE(portal->waits());
    QSignalSpy changed(portal.get(), &PortalSettings::settingChanged);
    startServer();
    server->set(kAppearance, "color-scheme", 1u, false);
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(changed[0][2], QVariant(1u));
    EXPECT_EQ(portal->read(kAppearance, "color-scheme"), QVariant(1u));
}

TEST_F(DesktopPortalSettingsTest, AHungPortalIsWaitedForOnceAndThenReadInTheBackground) {
    startServer();
    server->set(kAppearance, "color-scheme", 1u, false);
    server->set(kGnome, "enable-animations", false, false);
    server->holdReplies(true);
    auto portal = client();
    QSignalSpy changed(portal.get(), &PortalSettings::settingChanged);

    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(portal->read(kAppearance, "color-scheme"), std::nullopt);
    EXPECT_GE(waited.elapsed(), DesktopPortalSettings::kTimeoutMs - 20);
    EXPECT_LT(waited.elapsed(), 2000);
    EXPECT_FALSE(portal->waits());
    waited.restart();
    EXPECT_EQ(portal->read(kGnome, "enable-animations"), std::nullopt);
    EXPECT_LT(waited.elapsed(), 100);  // no second wait

    ASSERT_TRUE(QTest::qWaitFor([&] { return server->calls().size() >= 3; }, 5000));
    server->releaseReplies();
    EXPECT_TRUE(QTest::qWaitFor([&] { return changed.size() >= 2; }, 5000));
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(portal->read(kAppearance, "color-scheme"), QVariant(1u));
    EXPECT_EQ(portal->read(kGnome, "enable-animations"), QVariant(false));
}

// How the application starts: a slow portal never holds up the first
// window, which shows the stored or default appearance until the answer comes.
TEST_F(DesktopPortalSettingsTest, ReadingInTheBackgroundNeverWaitsAndAppliesTheLateAnswer) {
    startServer();
    server->set(kAppearance, "color-scheme", 1u, false);
    server->holdReplies(true);
    auto portal = client();
    portal->readInBackground();
    QElapsedTimer waited;
    waited.start();
    Appearance::setPortal(portal.get());
    Appearance::apply(QStringLiteral("system"));
    EXPECT_LT(waited.elapsed(), 100);
    EXPECT_FALSE(Appearance::isDark());

    QSignalSpy dark(&Appearance::instance(), &Appearance::darkChanged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server->calls().isEmpty(); }, 5000));
    server->releaseReplies();
    ASSERT_TRUE(dark.wait(5000));
    EXPECT_TRUE(Appearance::isDark());
    EXPECT_EQ(portal->read(kAppearance, "color-scheme"), QVariant(1u));
    EXPECT_EQ(server->calls(), QStringList({"ReadOne"}));
    Appearance::apply(QStringLiteral("light"));
}

// The answer that came while the first window was being built (the main
// thread busy, its event loop not yet running) is in that window's first frame.
TEST_F(DesktopPortalSettingsTest, AnAnswerThatHasArrivedIsTakenBeforeTheEventLoopRuns) {
    startServer();
    server->set(kAppearance, "color-scheme", 1u, false);
    auto portal = client();
    portal->readInBackground();
    Appearance::setPortal(portal.get());
    Appearance::apply(QStringLiteral("system"));
    EXPECT_FALSE(Appearance::isDark());
    QSignalSpy dark(&Appearance::instance(), &Appearance::darkChanged);

    // No event is processed here: the reply is received by the bus's own thread.
    QElapsedTimer waited;
    waited.start();
    while (!Appearance::isDark() && waited.elapsed() < 5000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        portal->takeArrivedAnswers();
    }
    EXPECT_TRUE(Appearance::isDark());
    EXPECT_EQ(dark.count(), 1);
    // When the event loop runs, the same answer is not news.
    QTest::qWait(200);
    EXPECT_EQ(dark.count(), 1);
    EXPECT_EQ(server->calls(), QStringList({"ReadOne"}));
    Appearance::apply(QStringLiteral("light"));
}

TEST_F(DesktopPortalSettingsTest, AppearanceAndReduceMotionFollowThePortalOnTheBus) {
    startServer();
    server->set(kAppearance, "color-scheme", 2u, false);
    server->set(kGnome, "enable-animations", true, false);
    auto portal = client();
    Appearance::setPortal(portal.get());
    ReduceMotion::setPortal(portal.get());
    Appearance::apply(QStringLiteral("system"));
    EXPECT_FALSE(Appearance::isDark());
    EXPECT_FALSE(ReduceMotion::enabled());

    QSignalSpy dark(&Appearance::instance(), &Appearance::darkChanged);
    server->set(kAppearance, "color-scheme", 1u);
    ASSERT_TRUE(dark.wait(5000));
    EXPECT_TRUE(Appearance::isDark());

    QSignalSpy motion(&ReduceMotion::instance(), &ReduceMotion::changed);
    server->set(kGnome, "enable-animations", false);
    ASSERT_TRUE(motion.wait(5000));
    EXPECT_TRUE(ReduceMotion::enabled());
    server->set(kGnome, "enable-animations", true);
    ASSERT_TRUE(motion.wait(5000));
    EXPECT_FALSE(ReduceMotion::enabled());

    // The environment wins over the desktop.
    qputenv(ReduceMotion::environmentVariable, "1");
    server->set(kGnome, "enable-animations", false);
    ASSERT_TRUE(motion.wait(5000));
    server->set(kGnome, "enable-animations", true);
    QTest::qWait(200);
    EXPECT_TRUE(ReduceMotion::enabled());
    qputenv(ReduceMotion::environmentVariable, "0");
    server->set(kGnome, "enable-animations", false);
    ASSERT_TRUE(motion.wait(5000));
    EXPECT_FALSE(ReduceMotion::enabled());
    Appearance::apply(QStringLiteral("light"));
}

}  // namespace
}  // namespace tolvi
