#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "Core/SettingKeys.h"
#include "Linux/ScreenAccess/ScreenAccess.h"
#include "Linux/ScreenAccess/ScreenAccessView.h"
#include "Shared/Engine/ActivityRecorder.h"
#include "Shared/Settings/FormSwitch.h"
#include "Shared/Settings/SettingsForm.h"
#include "Shared/Design/Appearance.h"
#include "Shared/Design/Theme.h"
#include "tests/support/FakeScreenPermission.h"
#include "tests/support/FontWarmUp.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Shots.h"

using namespace tolvi;
using namespace tolvi::test;
using State = ScreenPermission::State;
namespace keys = vorodudov::keys;

namespace {

class ScreenAccessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { warmUpFonts(); }
    void SetUp() override { model = harness.makeModel(); }

    std::optional<bool> stored(const vorodudov::SettingKey<bool>& key) const {
        return harness.store->boolean(key.key());
    }

    ScreenAccessView::Services services() {
        ScreenAccessView::Services s;
        s.model = model.get();
        s.store = harness.store.get();
        s.permission = &permission;
        s.relaunch.releaseNames = [this] { events << "release"; };
        s.relaunch.start = [this] {
            events << "start";
            return true;
        };
        s.relaunch.quit = [this] { events << "quit"; };
        s.checkIntervalMs = 20;
        s.closeDelayMs = 50;
        return s;
    }

    ModelHarness harness;
    std::unique_ptr<TolviModel> model;
    FakeScreenPermission permission{State::askable};
    QStringList events;
};

}  // namespace

TEST_F(ScreenAccessTest, ResumeAfterRelaunchByPendingMarkAndPermission) {
    struct Case {
        const char* what;
        bool pending;
        State state;
        bool details;
        const char* notice;
    };
    const Case cases[] = {
        {"no mark", false, State::granted, false, ""},
        {"granted", true, State::granted, true,
         "Screen Recording is on. Tolvi now records what's on screen too."},
        {"still askable", true, State::askable, false,
         "Screen Recording is still off. You can turn it on again in Settings."},
        {"unavailable", true, State::unavailable, false,
         "Screen Recording is still off. You can turn it on again in Settings."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness.store->remove(keys::details.key());
        model = harness.makeModel();
        if (c.pending)
            harness.store->setBoolean(keys::detailsPending.key(), true);
        else
            harness.store->remove(keys::detailsPending.key());
        permission.current = c.state;
        ScreenAccess::resumeAfterRelaunch(*model, *harness.store, permission);
        EXPECT_EQ(model->detailsEnabled(), c.details);
        EXPECT_EQ(stored(keys::details), c.details ? std::optional<bool>(true) : std::nullopt);
        // The mark is gone either way, so the notice comes once.
        EXPECT_FALSE(harness.store->contains(keys::detailsPending.key()));
        EXPECT_EQ(model->notice(), QString::fromUtf8(c.notice));
    }
}

TEST_F(ScreenAccessTest, RelaunchStoresStopsReleasesStartsThenQuitsLater) {
    harness.store->remove(keys::session.key());
    model = harness.makeModel([](TolviModel::Services& s) { s.runClock = true; });
    ASSERT_TRUE(model->clockRunning());
    model->start();
    for (bool starts : {true, false}) {
        SCOPED_TRACE(starts ? "started" : "start failed");
        events.clear();
        harness.store->remove(keys::detailsPending.key());
        harness.store->remove(keys::session.key());
        ScreenAccess::Relaunch how;
        how.releaseNames = [&] {
            // Everything is on disk and the clock still before the names go.
            events << "release";
            EXPECT_EQ(stored(keys::detailsPending), std::optional<bool>(true));
            EXPECT_TRUE(harness.store->contains(keys::session.key()));
            EXPECT_FALSE(model->clockRunning());
        };
        how.start = [&] {
            events << "start";
            return starts;
        };
        how.quit = [&] { events << "quit"; };
        ScreenAccess::relaunch(*model, *harness.store, how);
        EXPECT_EQ(events, QStringList({"release", "start"}));
        QCoreApplication::processEvents();
        EXPECT_EQ(events, QStringList({"release", "start", "quit"}));
    }
}

TEST_F(ScreenAccessTest, RequestMarksAskedAndPendingThenAsks) {
    ScreenAccess::request(*harness.store, permission);
    EXPECT_EQ(stored(keys::screenAccessAsked), std::optional<bool>(true));
    EXPECT_EQ(stored(keys::detailsPending), std::optional<bool>(true));
    EXPECT_EQ(permission.requests, 1);
    ScreenAccess::enableDetails(*model, *harness.store);
    EXPECT_FALSE(harness.store->contains(keys::detailsPending.key()));
    EXPECT_TRUE(model->detailsEnabled());
    EXPECT_EQ(stored(keys::details), std::optional<bool>(true));
}

// Turned on during a running focus phase, details reach the running record
// from the next clock steps: the recorder is told at once.
TEST_F(ScreenAccessTest, DetailsTurnedOnDuringAPhaseAreReadFromTheNextSteps) {
    harness.workspace.setFront(FakeWorkspace::app("Editor"));
    harness.capture.setWindow("Editor", "notes.txt");
    harness.recognizer.answerWith({"First line"});
    model->start();
    const auto steps = [&](int count) {
        for (int i = 0; i < count; ++i) {
            harness.clock.advance(0.5);
            model->tick();
            for (int n = 0; n < 3; ++n) QCoreApplication::processEvents();
        }
    };
    steps(4);
    ASSERT_TRUE(model->activityRecorder().current());
    EXPECT_TRUE(model->activityRecorder().current()->evidence.isEmpty());

    ScreenAccess::enableDetails(*model, *harness.store);
    steps(4);
    ASSERT_TRUE(model->activityRecorder().current());
    EXPECT_EQ(model->activityRecorder().current()->evidence,
              QStringList{QString::fromUtf8("notes.txt · First line")});
}

TEST_F(ScreenAccessTest, SheetStepsByAskedAndGranted) {
    struct Case {
        bool asked, granted;
        bool step1Done, step2Done;
        bool openPrimary, reopenPrimary;
        bool openDefault, reopenDefault;
        bool reopenEnabled;
    };
    const Case cases[] = {
        {false, false, false, false, true, false, true, false, true},
        {true, false, true, false, false, true, false, true, true},
        {false, true, true, true, false, false, true, false, false},
        {true, true, true, true, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "asked " << c.asked << " granted " << c.granted);
        permission.current = c.granted ? State::granted : State::askable;
        ScreenAccessView sheet(c.asked, c.granted, services(), nullptr);
        sheet.setAttribute(Qt::WA_DeleteOnClose, false);
        EXPECT_EQ(sheet.width(), ScreenAccessView::kWidth);
        EXPECT_EQ(sheet.allowStep()->done(), c.step1Done);
        EXPECT_EQ(sheet.reopenStep()->done(), c.step2Done);
        AccessButton* open = sheet.allowStep()->button();
        AccessButton* reopen = sheet.reopenStep()->button();
        EXPECT_EQ(open->primary(), c.openPrimary);
        EXPECT_EQ(reopen->primary(), c.reopenPrimary);
        EXPECT_EQ(open->isDefault(), c.openDefault);
        EXPECT_EQ(reopen->isDefault(), c.reopenDefault);
        EXPECT_EQ(reopen->isEnabled(), c.reopenEnabled);
        for (QPushButton* b : {static_cast<QPushButton*>(open), static_cast<QPushButton*>(reopen),
                               sheet.notNowButton()}) {
            EXPECT_FALSE(b->autoDefault());
        }
        EXPECT_FALSE(sheet.notNowButton()->isDefault());
        EXPECT_EQ(sheet.allowStep()->marker()->accessibleName(),
                  c.step1Done ? QStringLiteral("Step 1, done") : QStringLiteral("Step 1"));
        // Opened granted: nothing to watch, so it never closes by itself.
        if (c.granted) {
            QTest::qWait(80);
            EXPECT_TRUE(model->notice().isEmpty());
        }
    }
}

TEST_F(ScreenAccessTest, AGrantFinishesTheFlowOnceAndClosesTheSheet) {
    ScreenAccessView::Services s = services();
    s.closeDelayMs = 900;
    auto* sheet = new ScreenAccessView(false, false, s, nullptr);
    QPointer<ScreenAccessView> alive(sheet);
    QSignalSpy notices(model.get(), &TolviModel::noticeChanged);
    sheet->present();
    // Open Settings: asked, pending, the desktop asked.
    sheet->allowStep()->button()->click();
    EXPECT_TRUE(sheet->asked());
    EXPECT_EQ(permission.requests, 1);
    EXPECT_EQ(stored(keys::detailsPending), std::optional<bool>(true));
    EXPECT_TRUE(sheet->reopenStep()->button()->isDefault());

    QTest::qWait(60);
    EXPECT_TRUE(alive);
    permission.current = State::granted;
    QElapsedTimer since;
    since.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->granted(); }, 2000));
    // The activation check finds it granted again: nothing more happens.
    sheet->check();
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(notices.count(), 1);
    EXPECT_EQ(model->notice(),
              QStringLiteral("Screen Recording is on. Tolvi now records what's on screen too."));
    EXPECT_TRUE(model->detailsEnabled());
    EXPECT_FALSE(harness.store->contains(keys::detailsPending.key()));
    EXPECT_TRUE(sheet->reopenStep()->done());
    EXPECT_FALSE(sheet->reopenStep()->button()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alive || !alive->isVisible(); }, 3000));
    EXPECT_GE(since.elapsed(), 880);
    EXPECT_EQ(notices.count(), 1);
}

TEST_F(ScreenAccessTest, NotNowAndEscapeDropThePendingMarkOnly) {
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Not Now");
        auto* sheet = new ScreenAccessView(false, false, services(), nullptr);
        QPointer<ScreenAccessView> alive(sheet);
        sheet->present();
        sheet->allowStep()->button()->click();
        ASSERT_EQ(stored(keys::detailsPending), std::optional<bool>(true));
        if (escape)
            QTest::keyClick(sheet, Qt::Key_Escape);
        else
            sheet->notNowButton()->click();
        EXPECT_FALSE(harness.store->contains(keys::detailsPending.key()));
        EXPECT_EQ(stored(keys::screenAccessAsked), std::optional<bool>(true));
        EXPECT_FALSE(model->detailsEnabled());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(alive);
    }
}

TEST_F(ScreenAccessTest, ReturnPressesOnlyTheStepToTake) {
    auto* sheet = new ScreenAccessView(false, false, services(), nullptr);
    QPointer<ScreenAccessView> alive(sheet);
    sheet->present();
    // Even with "Not Now" focused, Return takes step 1...
    sheet->notNowButton()->setFocus();
    QTest::keyClick(sheet->notNowButton(), Qt::Key_Return);
    ASSERT_TRUE(alive);
    EXPECT_TRUE(sheet->asked());
    EXPECT_EQ(permission.requests, 1);
    // ...then step 2: the relaunch.
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_EQ(events, QStringList({"release", "start"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(events, QStringList({"release", "start", "quit"}));
    delete sheet;
}

// The form with the real sheet: an askable permission opens it over the form;
// a grant closes it, details turn on and the warning is gone.
TEST_F(ScreenAccessTest, FormOpensTheSheetAndAGrantClosesIt) {
    SettingsForm::Services fs;
    fs.store = harness.store.get();
    fs.screenPermission = &permission;
    fs.askScreenAccess = ScreenAccessView::presenter(services());
    QWidget window;
    window.resize(460, 640);
    auto* form = new SettingsForm(*model, fs, &window);
    form->resize(460, 640);
    window.show();
    QTest::mouseClick(form->detailsSwitch(), Qt::LeftButton);
    ASSERT_TRUE(form->sheetOpen());
    auto* sheet = window.findChild<ScreenAccessView*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(form->detailsSwitch()->isChecked());
    permission.current = State::granted;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->sheetOpen(); }, 3000));
    EXPECT_TRUE(form->detailsSwitch()->isChecked());
    EXPECT_EQ(form->screenState(), State::granted);
    EXPECT_FALSE(form->screenWarningRow()->isVisibleTo(form));
}

TEST_F(ScreenAccessTest, SheetLooksInBothLanguagesAndPalettes) {
    const struct {
        const char* language;
        bool dark;
    } looks[] = {{"en", false}, {"en", true}, {"ko", false}, {"ko", true}};
    for (const auto& look : looks) {
        SCOPED_TRACE(std::string(look.language) + (look.dark ? " dark" : " light"));
        harness.store->setText(vorodudov::AppLanguage::key, look.language);
        Appearance::apply(look.dark ? QStringLiteral("dark") : QStringLiteral("light"));
        ScreenAccessView sheet(true, false, services(), nullptr);
        sheet.setAttribute(Qt::WA_DeleteOnClose, false);
        sheet.show();
        QCoreApplication::processEvents();
        const QImage image = grab(sheet, Theme::textBackground(sheet.palette()))
                                 .convertToFormat(QImage::Format_ARGB32);
        saveShot(
            image,
            QStringLiteral("screen-access-%1-%2").arg(look.language, look.dark ? "dark" : "light"));
        EXPECT_EQ(image.width(), 540);
        const QColor background = pixel(image, 3, image.height() - 3);
        EXPECT_EQ(background.lightness() < 80, look.dark);
        // Step 1 is done: its marker is sand with a white check.
        QWidget* marker = sheet.allowStep()->marker();
        const QPoint centre = marker->mapTo(&sheet, marker->rect().center());
        const QColor ring = pixel(image, centre.x() - 11, centre.y());
        EXPECT_LT(
            std::abs(ring.red() - 204) + std::abs(ring.green() - 150) + std::abs(ring.blue() - 116),
            30)
            << ring.name().toStdString();
        // "Reopen" is the primary button: clay.
        QWidget* reopen = sheet.reopenStep()->button();
        const QPoint edge = reopen->mapTo(&sheet, QPoint(8, reopen->height() / 2));
        const QColor clay = pixel(image, edge.x(), edge.y());
        EXPECT_LT(
            std::abs(clay.red() - 172) + std::abs(clay.green() - 112) + std::abs(clay.blue() - 80),
            30)
            << clay.name().toStdString();
    }
    harness.store->setText(vorodudov::AppLanguage::key, "en");
    Appearance::apply(QStringLiteral("light"));
}
