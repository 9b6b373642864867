#include <gtest/gtest.h>

#include <QAccessible>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include "Core/AppLanguage.h"
#include "Core/DefaultsStore.h"
#include "Shared/Design/Appearance.h"
#include "Shared/Design/CapsuleSegments.h"
#include "Shared/Design/DezedEdire.h"
#include "Shared/Design/PhasePicker.h"
#include "Shared/Design/ReduceMotion.h"
#include "tests/support/FontWarmUp.h"
#include "tests/support/ModelFixture.h"
#include "tests/support/Shots.h"

namespace tolvi {
namespace {

using vorodudov::FocusPhase;

class PhasePickerTest : public test::ModelFixture {
protected:
    std::unique_ptr<TolviModel> model;
    std::unique_ptr<PhasePicker> picker;

    void SetUp() override {
        ModelFixture::SetUp();
        test::warmUpFonts();
        model = makeModel();
    }
    void TearDown() override {
        picker.reset();
        model.reset();
        qunsetenv(ReduceMotion::environmentVariable);
        ReduceMotion::setPortal(nullptr);
        ModelFixture::TearDown();
    }

    // A new model; the picker on the old one goes first.
    void freshModel() {
        picker.reset();
        model.reset();
        store->remove("native.session");
        model = makeModel();
    }
    PhasePicker& makePicker(bool dark = false) {
        picker = std::make_unique<PhasePicker>(*model);
        picker->setPalette(Appearance::palette(dark));
        picker->resize(picker->sizeHint());
        picker->show();
        return *picker;
    }
    void press(FocusPhase phase) {
        QAbstractButton* segment = picker->segment(phase == FocusPhase::focus ? 0 : 1);
        QTest::mouseClick(segment, Qt::LeftButton, {}, segment->rect().center());
    }
    // A focus phase started and paused after a minute.
    void partlyUsedFocus() {
        model->start();
        clock.advance(60);
        model->tick();
        model->pause();
    }
};

TEST_F(PhasePickerTest, PressRulesAndTheQuestion) {
    enum class Expect { configure, question, nothing };
    struct Case {
        const char* name;
        FocusPhase phase;
        bool running;
        bool partlyUsed;
        FocusPhase target;
        bool recording;
        Expect expect;
        bool runsAfter;  // after a switch (at once, or by "Start …")
    };
    const Case cases[] = {
        {"running break to focus", FocusPhase::rest, true, false, FocusPhase::focus, true,
         Expect::configure, true},
        {"idle break to focus", FocusPhase::rest, false, false, FocusPhase::focus, true,
         Expect::configure, false},
        {"fresh focus to break", FocusPhase::focus, false, false, FocusPhase::rest, true,
         Expect::configure, false},
        {"running focus, recording", FocusPhase::focus, true, false, FocusPhase::rest, true,
         Expect::question, true},
        {"running focus, no recording", FocusPhase::focus, true, false, FocusPhase::rest, false,
         Expect::question, true},
        {"paused focus part-way", FocusPhase::focus, false, true, FocusPhase::rest, true,
         Expect::question, false},
        {"focus on focus", FocusPhase::focus, true, false, FocusPhase::focus, true, Expect::nothing,
         true},
        {"break on break", FocusPhase::rest, false, false, FocusPhase::rest, true, Expect::nothing,
         false},
    };
    for (const Case& c : cases) {
        for (const bool start : {true, false}) {  // the two answers of the question
            if (c.expect != Expect::question && !start) continue;
            SCOPED_TRACE(std::string(c.name) + (start ? " / Start" : " / Keep Focusing"));
            freshModel();
            model->setRecordingEnabled(c.recording);
            model->configure(c.phase);
            if (c.partlyUsed) partlyUsedFocus();
            if (c.running) model->start();
            makePicker();
            QSignalSpy open(picker.get(), &PhasePicker::questionOpenChanged);
            const auto before = model->session();

            press(c.target);
            switch (c.expect) {
                case Expect::nothing:
                    EXPECT_FALSE(picker->questionOpen());
                    EXPECT_EQ(model->session().encode(), before.encode());
                    break;
                case Expect::configure:
                    EXPECT_FALSE(picker->questionOpen());
                    EXPECT_EQ(model->session().phase, c.target);
                    EXPECT_EQ(model->session().running(), c.runsAfter);
                    break;
                case Expect::question: {
                    ASSERT_TRUE(picker->questionOpen());
                    ASSERT_EQ(open.count(), 1);
                    QMessageBox* box = picker->question();
                    EXPECT_TRUE(box->isVisible());
                    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
                    EXPECT_EQ(box->text(), "End this focus session?");
                    EXPECT_EQ(
                        box->informativeText(),
                        c.recording ? "The time you've focused so far stays in History." : "");
                    QStringList buttons;
                    for (QAbstractButton* b : box->buttons()) buttons << b->text();
                    EXPECT_TRUE(buttons.contains("Start Break")) << buttons.join("|").toStdString();
                    EXPECT_TRUE(buttons.contains("Keep Focusing"));
                    EXPECT_EQ(model->session().encode(), before.encode());  // nothing yet

                    if (start) {
                        for (QAbstractButton* b : box->buttons())
                            if (b->text() == "Start Break") b->click();
                        EXPECT_EQ(model->session().phase, FocusPhase::rest);
                        // Paused part-way, the break does not start although
                        // the button says "Start Break".
                        EXPECT_EQ(model->session().running(), c.runsAfter);
                    } else {
                        QTest::keyClick(box, Qt::Key_Escape);
                        EXPECT_EQ(model->session().encode(), before.encode());
                    }
                    EXPECT_FALSE(picker->questionOpen());
                    EXPECT_EQ(open.count(), 2);
                    break;
                }
            }
        }
    }
}

TEST_F(PhasePickerTest, AStaleQuestionClosesAsKeepFocusing) {
    struct Case {
        const char* name;
        std::function<void()> change;
        FocusPhase phaseAfter;
    };
    const Case cases[] = {
        // The focus phase ended by itself and the break began: "Start Break"
        // would now reset the break that just started.
        {"phase ended",
         [&] {
             clock.advance(25 * 60 + 1);
             model->tick();
         },
         FocusPhase::rest},
        {"reset", [&] { model->reset(); }, FocusPhase::focus},
        {"switched elsewhere", [&] { model->configure(FocusPhase::rest); }, FocusPhase::rest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshModel();
        model->start();
        makePicker();
        press(FocusPhase::rest);
        ASSERT_TRUE(picker->questionOpen());
        QPointer<QMessageBox> box = picker->question();
        QSignalSpy open(picker.get(), &PhasePicker::questionOpenChanged);
        c.change();
        EXPECT_FALSE(picker->questionOpen());
        ASSERT_EQ(open.count(), 1);
        EXPECT_FALSE(open[0][0].toBool());
        EXPECT_TRUE(!box || !box->isVisible());
        EXPECT_EQ(model->session().phase, c.phaseAfter);
    }
    // A tick of a focus phase still under way leaves the question open.
    freshModel();
    model->start();
    makePicker();
    press(FocusPhase::rest);
    clock.advance(30);
    model->tick();
    EXPECT_TRUE(picker->questionOpen());
}

TEST_F(PhasePickerTest, SelectionSlidesOnASpringAndStandsStillUnderReduceMotion) {
    makePicker();
    CapsuleSegments* segments = picker.get();
    EXPECT_EQ(segments->selectionPosition(), 0);
    const QRectF from = segments->selectionRect();
    model->configure(FocusPhase::rest);
    EXPECT_EQ(segments->selected(), 1);
    EXPECT_LT(segments->selectionPosition(), 0.5);  // still on its way
    EXPECT_TRUE(QTest::qWaitFor([&] { return segments->selectionPosition() == 1.0; }, 2000));
    EXPECT_EQ(segments->selectionPosition(), 1.0);
    EXPECT_EQ(segments->selectionRect(), QRectF(segments->segmentRect(1)));
    EXPECT_NE(segments->selectionRect(), from);

    qputenv(ReduceMotion::environmentVariable, "1");
    ReduceMotion::setPortal(nullptr);
    model->configure(FocusPhase::focus);
    EXPECT_EQ(segments->selectionPosition(), 0.0);
}

TEST_F(PhasePickerTest, LooksInLightAndDarkEnglishAndKorean) {
    struct Case {
        const char* language;
        bool dark;
        FocusPhase phase;
    };
    const Case cases[] = {
        {"en", false, FocusPhase::focus},
        {"en", true, FocusPhase::focus},
        {"ko", false, FocusPhase::rest},
        {"ko", true, FocusPhase::rest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.dark ? " dark" : " light"));
        store->setText(vorodudov::AppLanguage::key, c.language);
        freshModel();
        model->configure(c.phase);
        makePicker(c.dark);
        const QPalette pal = Appearance::palette(c.dark);
        const QColor window = pal.color(QPalette::Window);
        const QImage shot = test::grab(*picker, window, 2);
        test::saveShot(
            shot, QString("design-phase-picker-%1-%2").arg(c.language, c.dark ? "dark" : "light"));
        CapsuleSegments* segments = picker.get();
        EXPECT_EQ(picker->size(), QSize(segments->sizeHint()));
        EXPECT_EQ(picker->height(), 28 + 2 * 3);

        const int selected = c.phase == FocusPhase::focus ? 0 : 1;
        const QColor accent = selected == 0 ? DezedEdire::clay() : DezedEdire::forest();
        const QRect on = segments->segmentRect(selected);
        const QRect off = segments->segmentRect(1 - selected);
        // The selected capsule: white in light, the accent in dark (probed in
        // its padding, clear of the text).
        const QColor capsule = test::pixel(shot, on.left() + 8, on.center().y());
        const QColor expected = c.dark ? accent : QColor(Qt::white);
        EXPECT_NEAR(capsule.red(), expected.red(), 2);
        EXPECT_NEAR(capsule.green(), expected.green(), 2);
        EXPECT_NEAR(capsule.blue(), expected.blue(), 2);
        // The unselected segment has no capsule: the 6 % backdrop.
        const QColor bare = test::pixel(shot, off.left() + 8, off.center().y());
        const int backdrop = c.dark ? qRound(window.red() + (255 - window.red()) * 0.06)
                                    : qRound(window.red() * 0.94);
        EXPECT_NEAR(bare.red(), backdrop, 2);

        // Text: the ink furthest from the capsule's colour is the label's colour.
        auto inkIn = [&](const QRect& r, const QColor& base) {
            QColor best = base;
            int bestDistance = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left() + 14; x <= r.right() - 14; ++x) {
                    const QColor p = test::pixel(shot, x, y);
                    const int d = std::abs(p.red() - base.red()) +
                                  std::abs(p.green() - base.green()) +
                                  std::abs(p.blue() - base.blue());
                    if (d > bestDistance) {
                        bestDistance = d;
                        best = p;
                    }
                }
            return best;
        };
        const QColor label = inkIn(on, capsule);
        const QColor wantLabel = c.dark ? QColor(Qt::white) : accent;
        EXPECT_NEAR(label.red(), wantLabel.red(), 40);
        EXPECT_NEAR(label.green(), wantLabel.green(), 40);
        EXPECT_NEAR(label.blue(), wantLabel.blue(), 40);
        // The other label in the secondary colour: half way to the text colour.
        const QColor other = inkIn(off, bare);
        const int half =
            c.dark ? qRound(bare.red() + (255 - bare.red()) * 0.5) : qRound(bare.red() * 0.5);
        EXPECT_NEAR(other.red(), half, 30);

        // Accessibility: a group of two radio buttons, the selected one checked.
        QAccessibleInterface* group = QAccessible::queryAccessibleInterface(segments);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->role(), QAccessible::Grouping);
        const bool ko = QString(c.language) == "ko";
        EXPECT_EQ(group->text(QAccessible::Name),
                  ko ? QString::fromUtf8("타이머 종류") : "Timer Type");
        ASSERT_EQ(group->childCount(), 2);
        const QStringList names =
            ko ? QStringList{QString::fromUtf8("집중"), QString::fromUtf8("휴식")}
               : QStringList{"Focus", "Break"};
        for (int i = 0; i < 2; ++i) {
            QAccessibleInterface* segment = group->child(i);
            ASSERT_NE(segment, nullptr);
            EXPECT_EQ(segment->role(), QAccessible::RadioButton);
            EXPECT_EQ(segment->text(QAccessible::Name), names[i]);
            EXPECT_EQ(segment->state().checked, i == selected) << i;
        }
    }
}

TEST_F(PhasePickerTest, KoreanQuestionAndTheWholeCapsuleTakesClicks) {
    store->setText(vorodudov::AppLanguage::key, "ko");
    freshModel();
    model->start();
    makePicker();
    // The margin beyond the break segment's right end still belongs to it.
    QTest::mouseClick(picker.get(), Qt::LeftButton, {},
                      QPoint(picker->width() - 1, picker->height() - 1));
    ASSERT_TRUE(picker->questionOpen());
    QMessageBox* box = picker->question();
    EXPECT_EQ(box->text(), QString::fromUtf8("이번 집중을 끝낼까요?"));
    EXPECT_EQ(box->informativeText(), QString::fromUtf8("지금까지 집중한 시간은 기록에 남아요."));
    QStringList buttons;
    for (QAbstractButton* b : box->buttons()) buttons << b->text();
    EXPECT_TRUE(buttons.contains(QString::fromUtf8("휴식 시작")));
    EXPECT_TRUE(buttons.contains(QString::fromUtf8("계속 집중하기")));
    QImage shot(box->size(), QImage::Format_ARGB32_Premultiplied);
    box->render(&shot);
    test::saveShot(shot, "design-phase-question-ko");
}

}  // namespace
}  // namespace tolvi
