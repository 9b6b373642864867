// What the update banner shows when, and what it announces: on the desktop,
// where the AT-SPI bus is up and Qt sends accessibility events.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDBusConnection>
#include <QDBusMessage>

#include "Core/AppLanguage.h"
#include "tests/Linux/Updater/UpdateBannerFixture.h"
#include "tests/support/QtPrinters.h"

namespace tolvi {
namespace {

using Content = UpdateBanner::Content;
using test::alerts;

class UpdateBannerAnnouncementTest : public test::UpdateBannerFixture {
protected:
    void SetUp() override {
        // Starts the desktop's accessibility bus; Qt's bridge turns on when it
        // appears, acting as if a screen reader listened (it reads this
        // variable then, and the bus appears only now).
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
        test::UpdateBannerFixture::SetUp();
        ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000))
            << "accessibility did not come on";
    }
};

TEST_F(UpdateBannerAnnouncementTest, whatShowsAndWhatIsAnnounced) {
    struct Step {
        const char* what;
        std::function<void()> act;
        Content content;
        int alerts;
    };
    makeBanner();
    const Step steps[] = {
        {"idle", [] {}, Content::none, 0},
        {"a download during a phase shows the pill",
         [&] {
             model->start();
             updater->willDownloadUpdate();
         },
         Content::pill, 0},
        {"ready while the phase runs: hidden", [&] { ready(); }, Content::none, 0},
        {"the clock's steps change nothing",
         [&] {
             for (int i = 0; i < 3; ++i) emit model->sessionChanged();
         },
         Content::none, 0},
        {"paused: the prompt, announced once", [&] { model->pause(); }, Content::prompt, 1},
        {"more steps: no second announcement",
         [&] {
             for (int i = 0; i < 3; ++i) emit model->sessionChanged();
         },
         Content::prompt, 1},
        {"closed", [&] { QTest::mouseClick(banner->closeButton(), Qt::LeftButton); }, Content::none,
         1},
        {"dismissed stays hidden across start and stop",
         [&] {
             model->start();
             model->pause();
             model->reset();
         },
         Content::none, 1},
        {"a new ready update shows it again", [&] { ready(); }, Content::prompt, 2},
        {"a new download replaces the prompt, unannounced", [&] { updater->willDownloadUpdate(); },
         Content::pill, 2},
        {"and its failure leaves nothing", [&] { updater->failedToDownloadUpdate(); },
         Content::none, 2},
    };
    for (const Step& step : steps) {
        step.act();
        settle();
        EXPECT_EQ(banner->content(), step.content) << step.what;
        EXPECT_EQ(alerts().size(), step.alerts) << step.what;
        EXPECT_EQ(banner->pill()->isVisible(), step.content == Content::pill) << step.what;
        EXPECT_EQ(banner->prompt()->isVisible(), step.content == Content::prompt) << step.what;
        EXPECT_EQ(banner->isVisible(), step.content != Content::none) << step.what;
    }
    EXPECT_EQ(alerts().value(0), "Update ready.");
    // Neither control touched the state.
    EXPECT_EQ(updater->state(), AppUpdater::State::idle);
}

TEST_F(UpdateBannerAnnouncementTest, aPromptAlreadyDueShowsWithoutAnAnnouncement) {
    ready();
    makeBanner();
    EXPECT_EQ(banner->content(), Content::prompt);
    EXPECT_TRUE(banner->showsPrompt());
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(UpdateBannerAnnouncementTest, theAnnouncementSpeaksTheModelsLanguage) {
    model->setLanguage(vorodudov::AppLanguage::ko);
    makeBanner();
    model->start();
    ready();
    model->pause();
    settle();
    EXPECT_EQ(alerts(), QStringList{QString::fromUtf8("업데이트가 준비됐어요.")});
}

}  // namespace
}  // namespace tolvi
