// The phase-end notice as a screen reader hears it: a listener on the
// desktop's accessibility bus (libatspi, as screen readers use it) hears the
// banner's alert come to show with the notice's text, once per text.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QProcess>
#include <QTest>

#include "Core/AppLanguage.h"
#include "Shared/Design/NoticeBanner.h"
#include "Shared/Studio/StudioView.h"
#include "tests/support/AtSpiTree.h"
#include "tests/support/FontWarmUp.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/QtPrinters.h"

using namespace tolvi;

namespace {

// The listener's process; what it heard, line by line.
class AlertListener {
public:
    bool start() {
        // Debian's Python, where python3-gi and the Atspi bindings are.
        process_.setProgram(QStringLiteral("/usr/bin/python3"));
        process_.setArguments({QStringLiteral(TOLVI_ATSPI_ALERTS)});
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (!process_.waitForStarted(5000)) return false;
        if (!QTest::qWaitFor([&] { return read().contains("ready"); }, 15000)) return false;
        heard_.clear();
        // The bridge learns of the new listener from the registry's signal.
        QTest::qWait(1000);
        return true;
    }
    ~AlertListener() {
        process_.kill();
        process_.waitForFinished(3000);
    }
    // Every line heard so far.
    QStringList read() {
        while (process_.canReadLine()) {
            heard_ << QString::fromUtf8(process_.readLine()).chopped(1);
        }
        return heard_;
    }
    bool hears(const QString& text, int ms = 10000) {
        return QTest::qWaitFor([&] { return read().contains(text); }, ms);
    }

private:
    QProcess process_;
    QStringList heard_;
};

class NoticeAnnouncementTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::AtSpiTree::start();
        test::warmUpFonts();
        ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000))
            << "accessibility did not come on";
    }

    std::unique_ptr<StudioView> showView(TolviModel& model) {
        StudioView::Services services;
        services.store = harness.store.get();
        services.noticeClock = [this] { return noticeClock; };
        auto view = std::make_unique<StudioView>(model, services);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }

    // A focus phase of the default plan runs to its end.
    void endFocusPhase(TolviModel& model) {
        model.start();
        harness.clock.advance(25 * 60 + 1);
        model.tick();
    }

    test::ModelHarness harness;
    double noticeClock = 1000;
};

TEST_F(NoticeAnnouncementTest, ThePhaseEndIsHeardInEnglishAndKorean) {
    struct Case {
        vorodudov::AppLanguage language;
        const char* opening;
    };
    const Case cases[] = {
        {vorodudov::AppLanguage::en, "Nicely done. Next up: "},
        {vorodudov::AppLanguage::ko, "잘했어요. 다음은 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opening);
        auto model = harness.makeModel();
        model->setLanguage(c.language);
        auto view = showView(*model);
        AlertListener listener;
        ASSERT_TRUE(listener.start()) << "no AT-SPI listener (python3-gi, gir1.2-atspi-2.0)";

        endFocusPhase(*model);
        const QString notice = model->notice();
        ASSERT_TRUE(notice.startsWith(QString::fromUtf8(c.opening))) << notice.toStdString();
        EXPECT_TRUE(listener.hears(notice)) << listener.read().join(" | ").toStdString();

        // Another text while the banner shows is heard too; the same again is not.
        model->setNotice(QStringLiteral("Second"));
        EXPECT_TRUE(listener.hears(QStringLiteral("Second")))
            << listener.read().join(" | ").toStdString();
        model->setNotice(QStringLiteral("Second"));
        QTest::qWait(500);
        EXPECT_EQ(listener.read(), (QStringList{notice, QStringLiteral("Second")}));
    }
}

// A notice set while the window was closed is heard once when it opens.
TEST_F(NoticeAnnouncementTest, ANoticeWaitingForTheWindowIsHeardOnceItShows) {
    auto model = harness.makeModel();
    StudioView::Services services;
    services.store = harness.store.get();
    services.noticeClock = [this] { return noticeClock; };
    StudioView view(*model, services);
    AlertListener listener;
    ASSERT_TRUE(listener.start()) << "no AT-SPI listener (python3-gi, gir1.2-atspi-2.0)";
    endFocusPhase(*model);
    QTest::qWait(500);
    EXPECT_TRUE(listener.read().isEmpty());

    view.show();
    const QString notice = QStringLiteral("Nicely done. Next up: Break.");
    EXPECT_TRUE(listener.hears(notice));
    QTest::qWait(500);
    EXPECT_EQ(listener.read(), QStringList{notice});
}

}  // namespace
