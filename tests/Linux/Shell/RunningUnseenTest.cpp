// With no tray item, closing the studio leaves Tolvi running with nothing on
// screen: the first time ever, a desktop notification (to a notification
// server on the test's bus) says so and how to come back; never again after.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include "Core/SettingKeys.h"
#include "Linux/Shell/DesktopNotice.h"
#include "tests/Linux/Shell/ShellFixture.h"
#include "tests/support/FakeNotificationServer.h"

using namespace tolvi;
using tolvi::test::FakeNotificationServer;
using tolvi::test::ShellFixture;

namespace {

// Stands in for the tray item: a way back while it shows in a tray.
class FakeTray : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool inTray MEMBER inTray)
public:
    bool inTray = true;
};

class RunningUnseen : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        server = FakeNotificationServer::start();
        ASSERT_TRUE(server->registered()) << "the notification name is taken on this bus";
    }
    void TearDown() override {
        ShellFixture::TearDown();
        server.reset();
    }

    void launchWith(std::function<std::unique_ptr<QObject>()> tray) {
        ZurozEdeZez::Services s = services();
        s.notify = [](const QString& title, const QString& body) {
            postDesktopNotice(title, body);
        };
        if (tray) s.makeTray = [tray](ZurozEdeZez&) { return tray(); };
        app = std::make_unique<ZurozEdeZez>(std::move(s));
        app->launch();
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->launched(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(studioWindow()));
    }
    void closeStudio() {
        QPointer<StudioWindow> studio = studioWindow();
        ASSERT_TRUE(studio);
        studio->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return studio.isNull(); }));
        // The notification, where one goes, is on its way by now.
        QTest::qWait(700);
    }
    void reopenStudio() {
        app->handle(LaunchRequest{});
        ASSERT_TRUE(studioWindow());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(studioWindow()));
    }
    bool told() {
        return vorodudov::Setting<bool>(*store, vorodudov::keys::runningUnseenTold).value();
    }

    std::unique_ptr<FakeNotificationServer> server;
};

TEST_F(RunningUnseen, TheFirstCloseWithoutATrayIsToldOnceAndNeverAgain) {
    launchWith(nullptr);
    closeStudio();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->notifications().size() == 1; }, 5000));
    const FakeNotificationServer::Notification n = server->notifications().constFirst();
    EXPECT_EQ(n.appName, "Tolvi");
    EXPECT_EQ(n.summary, "Tolvi is still running");
    EXPECT_EQ(n.body, "Open Tolvi again from your applications to bring its window back.");
    EXPECT_TRUE(told());

    reopenStudio();
    closeStudio();
    EXPECT_EQ(server->notifications().size(), 1);

    // Remembered across runs: a new launch on the same store says nothing.
    app.reset();
    model.reset();
    launchWith(nullptr);
    closeStudio();
    EXPECT_EQ(server->notifications().size(), 1);
}

TEST_F(RunningUnseen, ATrayItemOrAnotherWindowIsAWayBack) {
    // The tray item shows: nothing to say, and nothing remembered.
    FakeTray* tray = nullptr;
    launchWith([&] {
        auto made = std::make_unique<FakeTray>();
        tray = made.get();
        return std::unique_ptr<QObject>(std::move(made));
    });
    closeStudio();
    EXPECT_TRUE(server->notifications().isEmpty());
    EXPECT_FALSE(told());

    // Another window of Tolvi still shows (as the mini player does).
    tray->inTray = false;
    reopenStudio();
    QWidget other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    closeStudio();
    EXPECT_TRUE(server->notifications().isEmpty());
    EXPECT_FALSE(told());

    // In Korean once nothing is left.
    model->setLanguage(vorodudov::AppLanguage::ko);
    other.hide();
    reopenStudio();
    closeStudio();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->notifications().size() == 1; }, 5000));
    EXPECT_EQ(server->notifications().constFirst().summary,
              QString::fromUtf8("Tolvi가 계속 실행 중이에요"));
}

}  // namespace

#include "RunningUnseenTest.moc"
