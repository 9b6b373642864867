#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <numbers>

#include "Core/AppLanguage.h"
#include "Core/DefaultsStore.h"
#include "Core/SoundGroup.h"
#include "Shared/Design/Appearance.h"
#include "Shared/Design/DezedEdire.h"
#include "Shared/Design/GlassIconButton.h"
#include "Shared/Design/PhasePicker.h"
#include "Shared/Design/Spring.h"
#include "Shared/Studio/FocusStudio.h"
#include "Shared/Studio/NativeDial.h"
#include "Shared/Studio/StartButton.h"
#include "Shared/Studio/TimerPanel.h"
#include "tests/Shared/Studio/DialProbe.h"
#include "tests/support/FontWarmUp.h"
#include "tests/support/SoundFixture.h"

namespace tolvi {
namespace {

using namespace vorodudov;
using test::near;

class PanelTest : public test::SoundFixture {
protected:
    std::unique_ptr<TolviModel> model;
    std::unique_ptr<TimerPanel> panel;

    void SetUp() override {
        SoundFixture::SetUp();
        test::warmUpFonts();
    }
    void TearDown() override {
        panel.reset();
        model.reset();
        SoundFixture::TearDown();
    }

    TimerPanel& makePanel(bool compact = false, QSize size = {900, 660}, bool dark = false,
                          const QString& loop = "jazz", std::optional<QString> track = "jazz_1") {
        panel.reset();
        model.reset();
        model = build(loop, track);
        panel = std::make_unique<TimerPanel>(*model, compact);
        panel->setPalette(Appearance::palette(dark));
        panel->resize(size);
        panel->show();
        return *panel;
    }

    void setLeft(std::int64_t seconds) {
        FocusSession s = model->session();
        s.duration = s.remaining = seconds;
        s.ends.reset();
        model->setSession(s);
    }

    QString timeText() const { return panel->timeLabel()->text(); }
    QString startTitle() const { return panel->startButton()->text(); }

    void click(QAbstractButton* button) {
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    // Drags on the dial from 12 o'clock round by `degrees`, without releasing.
    void dragBy(double degrees) {
        NativeDial* dial = panel->dial();
        const double r = dial->width() / 2.0;
        const auto at = [&](double d) {
            const double a = d * std::numbers::pi / 180;
            return QPoint(int(std::lround(r + 0.8 * r * std::sin(a))),
                          int(std::lround(r - 0.8 * r * std::cos(a))));
        };
        QTest::mousePress(dial, Qt::LeftButton, {}, at(0));
        const double step = degrees > 0 ? 3 : -3;
        for (double d = step; std::abs(d) <= std::abs(degrees); d += step)
            QTest::mouseMove(dial, at(d));
    }
    void releaseDrag() {
        NativeDial* dial = panel->dial();
        QTest::mouseRelease(dial, Qt::LeftButton, {}, dial->rect().center());
    }

    // The names assistive technology reads for the panel's children, in order.
    QStringList accessibleNames() const {
        QStringList names;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(panel.get());
        for (int i = 0; i < a->childCount(); ++i) {
            QAccessibleInterface* child = a->child(i);
            if (!child || child->state().invisible) continue;
            names << child->text(QAccessible::Name);
        }
        return names;
    }
};

TEST_F(PanelTest, OneCentredColumnWideAndCompact) {
    struct Case {
        const char* name;
        bool compact;
        QSize size;
        int side;
        int timeSize;
        int pickerGap, dialGap, timeGap;
        int minimumStart;
    };
    const Case cases[] = {
        {"wide", false, {900, 660}, 280, 38, 22, 24, 28, 144},
        {"compact", true, {600, 660}, 260, 34, 16, 18, 24, 120},
        {"low", false, {600, 300}, 140, 38, 22, 24, 28, 144},
        {"narrow", true, {300, 700}, 260, 34, 16, 18, 24, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makePanel(c.compact, c.size);
        const int w = c.size.width();
        const QRect picker = panel->picker()->geometry();
        const QRect dial = panel->dial()->geometry();
        const QRect minus = panel->minusButton()->geometry();
        const QRect time = panel->timeLabel()->geometry();
        const QRect plus = panel->plusButton()->geometry();
        const QRect reset = panel->resetSlot();
        const QRect start = panel->startButton()->geometry();
        const QRect sound = panel->soundButton()->geometry();

        EXPECT_EQ(dial.size(), QSize(c.side, c.side));
        EXPECT_EQ(dial.top() - picker.bottom() - 1, c.pickerGap);
        EXPECT_EQ(minus.top() - dial.bottom() - 1, c.dialGap);
        EXPECT_EQ(start.top() - minus.bottom() - 1, c.timeGap);
        // The flexible gaps share the rest, 12 at least.
        const int top = picker.top(), bottom = c.size.height() - 1 - start.bottom();
        EXPECT_GE(top, 12);
        if (bottom >= 12) {
            EXPECT_NEAR(top, bottom, 1);
        }
        for (const QRect& r : {picker, dial, QRect(minus.topLeft(), plus.bottomRight()),
                               QRect(reset.topLeft(), sound.bottomRight())}) {
            EXPECT_NEAR(r.center().x(), w / 2, 1);
        }
        // The time row: 44, 16, 128 × 44, 16, 44; the control row 12 apart.
        EXPECT_EQ(time.size(), QSize(128, 44));
        EXPECT_EQ(time.left() - minus.right() - 1, 16);
        EXPECT_EQ(plus.left() - time.right() - 1, 16);
        EXPECT_EQ(minus.size(), QSize(44, 44));
        EXPECT_EQ(start.left() - reset.right() - 1, 12);
        EXPECT_EQ(sound.left() - start.right() - 1, 12);
        EXPECT_EQ(reset.size(), QSize(44, 44));
        EXPECT_EQ(start.height(), 44);
        EXPECT_GE(start.width(), c.minimumStart);
        EXPECT_EQ(panel->timeLabel()->font().pixelSize(), c.timeSize);
    }
}

TEST_F(PanelTest, FocusStudioFillsItsPageWithThePanel) {
    model = build("jazz", "jazz_1");
    FocusStudio page(*model, true);
    page.resize(700, 600);
    page.show();
    EXPECT_EQ(page.panel()->geometry(), QRect(0, 0, 700, 600));
    EXPECT_TRUE(page.panel()->compact());
    page.setCompact(false);
    EXPECT_EQ(page.panel()->dial()->width(), 280);
}

TEST_F(PanelTest, TitlesAndTheResetSlotFollowTheSession) {
    makePanel();
    QSignalSpy running(model.get(), &TolviModel::runningChanged);
    EXPECT_EQ(startTitle(), "Start Focus");
    EXPECT_EQ(panel->startButton()->symbol(), "play.fill");
    EXPECT_EQ(panel->resetButton(), nullptr);
    // Everything is read in the order it stands; the empty reset slot is not.
    EXPECT_EQ(accessibleNames(),
              (QStringList{"Timer Type", "Timer Dial", "5 Minutes Less", "Time left: 25 minutes",
                           "5 Minutes More", "Start Focus", "Play Sound"}));
    QAccessibleInterface* primary = QAccessible::queryAccessibleInterface(panel->startButton());
    EXPECT_EQ(primary->role(), QAccessible::Button);
    EXPECT_EQ(primary->text(QAccessible::Name), "Start Focus");

    click(panel->startButton());
    EXPECT_TRUE(model->session().running());
    EXPECT_EQ(startTitle(), "Pause");
    EXPECT_EQ(panel->startButton()->symbol(), "pause.fill");
    ASSERT_TRUE(panel->resetButton());
    EXPECT_EQ(panel->resetButton()->geometry(), panel->resetSlot());

    clock.advance(1);
    model->tick();
    click(panel->startButton());
    EXPECT_FALSE(model->session().running());
    EXPECT_EQ(startTitle(), "Resume");
    ASSERT_TRUE(panel->resetButton());
    // Read in the order they stand: reset before the start button.
    const QStringList names = accessibleNames();
    EXPECT_EQ(names.indexOf("Reset Timer") + 1, names.indexOf("Resume"))
        << names.join(", ").toStdString();

    click(panel->resetButton());
    EXPECT_EQ(model->session().remaining, model->session().duration);
    EXPECT_EQ(startTitle(), "Start Focus");
    EXPECT_EQ(panel->resetButton(), nullptr);
    EXPECT_EQ(running.count(), 2);

    model->configure(FocusPhase::rest);
    EXPECT_EQ(startTitle(), "Start Break");
    model->setLanguage(AppLanguage::ko);
    EXPECT_EQ(startTitle(), QString::fromUtf8("휴식 시작"));
    model->start();
    EXPECT_EQ(startTitle(), QString::fromUtf8("일시정지"));
    EXPECT_EQ(panel->resetButton()->accessibleName(), QString::fromUtf8("타이머 초기화"));
}

TEST_F(PanelTest, FiveMinuteButtonsAtTheirEdges) {
    struct Case {
        std::int64_t seconds;
        bool minus, plus;
        const char* press;  // "-", "+" or nothing
        std::int64_t after;
    };
    const Case cases[] = {
        {60, false, true, nullptr, 60},     {61, true, true, "-", 60},
        {360, true, true, "-", 60},         {7199, true, true, "+", 7200},
        {7200, true, false, nullptr, 7200}, {7000, true, true, "+", 7200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        makePanel();
        setLeft(c.seconds);
        EXPECT_EQ(panel->minusButton()->isEnabled(), c.minus);
        EXPECT_EQ(panel->plusButton()->isEnabled(), c.plus);
        if (c.press) {
            click(std::string(c.press) == "-" ? panel->minusButton() : panel->plusButton());
        }
        EXPECT_EQ(model->session().duration, c.after);
    }
    // From the time left at the press, not at the last clock step.
    makePanel();
    setLeft(600);
    model->start();
    clock.advance(10.3);
    click(panel->plusButton());
    EXPECT_EQ(model->session().duration, 590 + 300);
}

TEST_F(PanelTest, TheTimeTextFitsItsFrame) {
    makePanel();
    setLeft(7200);
    EXPECT_EQ(timeText(), "120:00");
    // 38 px is too wide for the 128 px frame; the largest whole size that fits.
    EXPECT_EQ(panel->timeLabel()->font().pixelSize(), 36);
    EXPECT_EQ(TimerPanel::timeFontSize("120:00", 38), 36);
    EXPECT_EQ(TimerPanel::timeFontSize("25:00", 38), 38);
    EXPECT_EQ(TimerPanel::timeFontSize("120:00", 34), 34);
    EXPECT_EQ(panel->timeLabel()->accessibleName(), "Time left: 120 minutes");
    setLeft(1499);
    EXPECT_EQ(timeText(), "24:59");
    EXPECT_EQ(panel->timeLabel()->font().pixelSize(), 38);
    EXPECT_EQ(panel->timeLabel()->accessibleName(), "Time left: 24 minutes, 59 seconds");
    model->setLanguage(AppLanguage::ko);
    EXPECT_EQ(panel->timeLabel()->accessibleName(), QString::fromUtf8("남은 시간: 24분 59초"));

    // A damaged stored length is clipped by the frame and never widens the row.
    const QRect plus = panel->plusButton()->geometry();
    setLeft(600000000);
    EXPECT_EQ(panel->timeLabel()->size(), QSize(128, 44));
    EXPECT_EQ(panel->plusButton()->geometry(), plus);
    EXPECT_EQ(panel->timeLabel()->font().pixelSize(), 38 * 3 / 4);
}

TEST_F(PanelTest, TheSoundButtonFollowsTrackAndPlayback) {
    makePanel(false, {900, 660}, false, "none", std::nullopt);
    GlassIconButton* sound = panel->soundButton();
    EXPECT_EQ(sound->accessibleName(), "Choose a Sound");
    EXPECT_EQ(sound->symbol(), "waveform");
    click(sound);
    EXPECT_TRUE(model->showLibrary());

    makePanel(false, {900, 660}, false, "jazz", "jazz_1");
    sound = panel->soundButton();
    EXPECT_EQ(sound->accessibleName(), "Play Sound");
    EXPECT_EQ(sound->symbol(), "speaker.slash");
    click(sound);
    EXPECT_TRUE(model->playing());
    EXPECT_EQ(sound->accessibleName(), "Pause Sound");
    EXPECT_EQ(sound->symbol(), "speaker.wave.2");
    click(sound);
    EXPECT_FALSE(model->playing());
    EXPECT_EQ(sound->accessibleName(), "Play Sound");
    // Choosing sound off leaves nothing to play.
    model->selectGroup(SoundGroup::none);
    EXPECT_EQ(sound->accessibleName(), "Choose a Sound");

    // A stream asked to play and still buffering already offers to pause.
    makePanel(false, {900, 660}, false, "lofi", "lofi_2");
    sound = panel->soundButton();
    click(sound);
    EXPECT_TRUE(model->streamRequested());
    EXPECT_FALSE(model->playing());
    EXPECT_EQ(sound->accessibleName(), "Pause Sound");
    click(sound);
    EXPECT_FALSE(model->streamRequested());
    EXPECT_EQ(sound->accessibleName(), "Play Sound");
}

TEST_F(PanelTest, ADragShowsItsPreviewButNotItsTitles) {
    makePanel();
    const FocusSession before = model->session();  // 25:00, never started
    dragBy(72);                                    // a fifth of the hour: 12 minutes more
    ASSERT_EQ(panel->preview(), 37 * 60);
    EXPECT_EQ(timeText(), "37:00");
    EXPECT_EQ(panel->timeLabel()->accessibleName(), "Time left: 37 minutes");
    EXPECT_EQ(startTitle(), "Start Focus");  // not "Resume"
    EXPECT_EQ(panel->resetButton(), nullptr);
    EXPECT_EQ(model->session(), before);
    // Dragged past two hours: the preview stops there and "5 Minutes More" follows it.
    QTest::mouseMove(panel->dial(), panel->dial()->rect().center() + QPoint(0, 90));
    for (int i = 0; i < 3; ++i) {
        QTest::mouseMove(panel->dial(), panel->dial()->rect().center() + QPoint(-90, 0));
        QTest::mouseMove(panel->dial(), panel->dial()->rect().center() + QPoint(0, -90));
        QTest::mouseMove(panel->dial(), panel->dial()->rect().center() + QPoint(90, 0));
        QTest::mouseMove(panel->dial(), panel->dial()->rect().center() + QPoint(0, 90));
    }
    EXPECT_EQ(panel->preview(), 7200);
    EXPECT_FALSE(panel->plusButton()->isEnabled());
    EXPECT_TRUE(panel->minusButton()->isEnabled());
    releaseDrag();
    EXPECT_EQ(panel->preview(), std::nullopt);
    EXPECT_EQ(model->session().duration, 7200);
    EXPECT_EQ(timeText(), "120:00");
}

TEST_F(PanelTest, HidingMidDragLeavesTheSessionAlone) {
    makePanel();
    const FocusSession before = model->session();
    dragBy(30);
    ASSERT_TRUE(panel->preview());
    ASSERT_TRUE(model->dialEditing());
    panel->hide();
    EXPECT_EQ(panel->preview(), std::nullopt);
    EXPECT_FALSE(model->dialEditing());
    EXPECT_FALSE(panel->dial()->dragging());
    EXPECT_EQ(model->session(), before);
    releaseDrag();
    EXPECT_EQ(model->session(), before);
    EXPECT_EQ(timeText(), "25:00");
}

TEST_F(PanelTest, APhaseSwitchCrossFadesTheAccents) {
    makePanel();
    StartButton* start = panel->startButton();
    EXPECT_EQ(start->accent(), DezedEdire::clay());
    EXPECT_EQ(panel->dial()->accentMix(), 0);
    // The spring is stepped by hand, so the test never waits on the wall clock.
    auto* spring = panel->findChild<Spring*>();
    ASSERT_TRUE(spring);
    EXPECT_EQ(spring->response(), 0.35);
    EXPECT_EQ(spring->damping(), 1.0);
    model->configure(FocusPhase::rest);
    EXPECT_TRUE(panel->dial()->rest());  // what the dial lays out follows the phase at once
    EXPECT_EQ(start->accent(), DezedEdire::clay());
    spring->setCurrentTime(spring->duration() / 5);
    const double mix = panel->dial()->accentMix();
    EXPECT_GT(mix, 0.05);
    EXPECT_LT(mix, 0.95);
    EXPECT_NE(start->accent(), DezedEdire::clay());
    EXPECT_NE(start->accent(), DezedEdire::forest());
    spring->setCurrentTime(spring->duration());
    EXPECT_EQ(start->accent(), DezedEdire::forest());
    EXPECT_EQ(panel->dial()->accentMix(), 1);
}

TEST_F(PanelTest, ShotsInBothSchemesAndLanguages) {
    for (const bool dark : {false, true}) {
        for (const char* language : {"en", "ko"}) {
            for (const bool compact : {false, true}) {
                SCOPED_TRACE(std::string(dark ? "dark " : "light ") + language +
                             (compact ? " compact" : ""));
                makePanel(compact, compact ? QSize(600, 620) : QSize(900, 660), dark);
                model->setLanguage(AppLanguage::fromRawValue(language).value());
                model->start();
                clock.advance(95);
                model->tick();
                const QColor background = panel->palette().color(QPalette::Window);
                QImage image = test::grab(*panel, background);
                test::saveShot(
                    image, QString("panel-%1-%2%3")
                               .arg(dark ? "dark" : "light", language, compact ? "-compact" : ""));
                EXPECT_EQ(timeText(), "23:25");
                // The primary capsule in the focus accent, at its middle height beside the label.
                const QRect start = panel->startButton()->geometry();
                EXPECT_TRUE(near(test::probe(image, start.left() + 10, start.center().y()),
                                 DezedEdire::clay(), 3));

                model->configure(FocusPhase::rest);
                // Every spring at its end, the phase picker's too, so the grab shows the break.
                for (Spring* spring : panel->findChildren<Spring*>()) spring->finishNow();
                ASSERT_EQ(panel->startButton()->accent(), DezedEdire::forest());
                image = test::grab(*panel, background);
                test::saveShot(
                    image, QString("panel-break-%1-%2%3")
                               .arg(dark ? "dark" : "light", language, compact ? "-compact" : ""));
                EXPECT_TRUE(near(test::probe(image, start.left() + 10, start.center().y()),
                                 DezedEdire::forest(), 3));
            }
        }
    }
}

}  // namespace
}  // namespace tolvi
