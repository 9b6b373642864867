#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "Shared/Sound/LoopChips.h"
#include "tests/Shared/Sound/PaneFixture.h"
#include "tests/support/Shots.h"

namespace tolvi {
namespace {

using vorodudov::SoundGroup;

class LoopChipsTest : public test::PaneFixture {};

TEST_F(LoopChipsTest, TwentyTwoChipsEndingWithOffWhichAnUnknownGroupSelects) {
    const QList<SoundGroup> groups = LoopChips::groups();
    ASSERT_EQ(groups.size(), 23);  // 22 groups and the chip that turns the sound off
    EXPECT_EQ(groups.first(), SoundGroup::mix);
    EXPECT_EQ(groups.at(groups.size() - 2), SoundGroup::oceania);
    EXPECT_EQ(groups.last(), SoundGroup::none);

    auto model = build("jazz", std::nullopt);
    vorodudov::FocusSession session = model->session();
    session.loop = "nosuch";
    model->setSession(session);
    EXPECT_EQ(LoopChips::currentGroup(*model), SoundGroup::none);

    LoopChips chips(*model, {});
    EXPECT_TRUE(chips.chip(SoundGroup::none)->isCurrent());
    EXPECT_FALSE(chips.chip(SoundGroup::jazz)->isCurrent());
    EXPECT_EQ(chips.chip(SoundGroup::none)->text(), "Off");
    EXPECT_EQ(chips.chip(SoundGroup::none)->accessibleName(), SoundGroup(SoundGroup::none).label());

    model->setLanguage(vorodudov::AppLanguage::ko);
    EXPECT_EQ(chips.chip(SoundGroup::none)->text(), QString::fromUtf8("끄기"));
    EXPECT_EQ(chips.chip(SoundGroup::none)->accessibleName(), SoundGroup(SoundGroup::none).label());
    EXPECT_EQ(chips.accessibleName(), QString::fromUtf8("사운드 선택"));
}

TEST_F(LoopChipsTest, APressSelectsItsGroupThroughTheModelEvenWhenCurrent) {
    auto model = build("jazz", QString("jazz_2"));
    LoopChips chips(*model, {});
    present(chips, {380, 30});

    QSignalSpy changed(model.get(), &TolviModel::sessionChanged);
    QTest::mouseClick(chips.chip(SoundGroup::jazz), Qt::LeftButton);
    EXPECT_GE(changed.count(), 1);  // the model was asked, and stored the session
    EXPECT_EQ(model->session().loop, "jazz");
    EXPECT_EQ(sessionTrack(*model), "jazz_2");  // a repeated choice keeps the track

    QTest::mouseClick(chips.chip(SoundGroup::rain), Qt::LeftButton);
    EXPECT_EQ(model->session().loop, "rain");
    EXPECT_EQ(sessionTrack(*model), "rain_1");
    EXPECT_TRUE(chips.chip(SoundGroup::rain)->isCurrent());
    EXPECT_FALSE(chips.chip(SoundGroup::jazz)->isCurrent());

    // Space and Enter press a focused chip too.
    chips.chip(SoundGroup::japan)->setFocus();
    QTest::keyClick(chips.chip(SoundGroup::japan), Qt::Key_Return);
    EXPECT_EQ(model->session().loop, "japan");
    QTest::keyClick(chips.chip(SoundGroup::none), Qt::Key_Space);
    EXPECT_EQ(model->session().loop, "none");
}

TEST_F(LoopChipsTest, TheCurrentChipIsCentredAtOnceThenFollowedOnASpring) {
    struct Case {
        const char* loop;
        SoundGroup group;
    };
    for (const Case c : {Case{"mix", SoundGroup::mix}, Case{"jazz", SoundGroup::jazz},
                         Case{"none", SoundGroup::none}}) {
        SCOPED_TRACE(c.loop);
        auto model = build(c.loop, std::nullopt);
        LoopChips chips(*model, {});
        present(chips, {380, 30});
        const QWidget* strip = chips.strip();
        const QRect chip = chips.chip(c.group)->geometry();
        EXPECT_EQ(chips.scrollsStarted(), 0);
        EXPECT_FALSE(chips.scrolling());
        EXPECT_DOUBLE_EQ(chips.offset(), chips.centredOffset(c.group));
        if (c.group == SoundGroup::mix) {
            EXPECT_EQ(chips.offset(), 0);  // clamped at the start
            EXPECT_EQ(chip.left(), 18);
        } else if (c.group == SoundGroup::none) {
            EXPECT_EQ(chip.right() + 1 + 18, strip->width());  // clamped at the end
        } else {
            EXPECT_NEAR(chip.center().x(), strip->width() / 2, 1);
        }
    }

    auto model = build("jazz", std::nullopt);
    LoopChips chips(*model, {});
    present(chips, {380, 30});
    model->selectGroup(SoundGroup::europe);
    EXPECT_EQ(chips.scrollsStarted(), 1);
    EXPECT_TRUE(chips.scrolling());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chips.scrolling(); }, 3000));
    EXPECT_EQ(chips.scrollsStarted(), 1);
    EXPECT_NEAR(chips.chip(SoundGroup::europe)->geometry().center().x(), chips.strip()->width() / 2,
                1);

    // The wheel scrolls sideways.
    const qreal before = chips.offset();
    QWheelEvent wheel(QPointF(100, 15), chips.strip()->mapToGlobal(QPointF(100, 15)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(chips.strip(), &wheel);
    EXPECT_LT(chips.offset(), before);
}

TEST_F(LoopChipsTest, TheCloseButtonComesOnlyWithACloseActionAndEscapePressesIt) {
    auto model = build("jazz", std::nullopt);
    {
        LoopChips chips(*model, {});
        present(chips, {380, 30});
        EXPECT_EQ(chips.closeButton(), nullptr);
        EXPECT_EQ(chips.strip()->width(), 380);
    }
    int closed = 0;
    LoopChips chips(*model, [&] { ++closed; });
    present(chips, {380, 30});
    ASSERT_NE(chips.closeButton(), nullptr);
    EXPECT_EQ(chips.closeButton()->geometry(), QRect(380 - 16 - 30, 0, 30, 30));
    EXPECT_EQ(chips.strip()->width(), 380 - 16 - 30 - 8);
    EXPECT_EQ(chips.closeButton()->accessibleName(), "Close");

    chips.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&chips));
    QTest::keyClick(&chips, Qt::Key_Escape);
    EXPECT_EQ(closed, 1);
    QTest::mouseClick(chips.closeButton(), Qt::LeftButton);
    EXPECT_EQ(closed, 2);
}

TEST_F(LoopChipsTest, OneGroupForAssistiveTechnologyWithNamedSelectableChips) {
    auto model = build("rain", std::nullopt);
    LoopChips chips(*model, [] {});
    present(chips, {380, 30});
    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(&chips);
    EXPECT_EQ(strip->role(), QAccessible::Grouping);
    EXPECT_EQ(strip->text(QAccessible::Name), "Choose a Sound");

    int buttons = 0;
    for (QAccessibleInterface* a : descendants(strip)) {
        if (a->role() != QAccessible::Button) continue;
        ++buttons;
        const QString name = a->text(QAccessible::Name);
        EXPECT_EQ(a->state().selected, name == SoundGroup(SoundGroup::rain).label())
            << name.toStdString();
    }
    EXPECT_EQ(buttons, 23 + 1);  // the chips and the close button
    EXPECT_NE(named(strip, "Sound off"), nullptr);
    EXPECT_EQ(named(strip, "Off"), nullptr);
}

TEST_F(LoopChipsTest, TheCurrentChipIsWhiteAndTheStripFadesAtItsEnds) {
    auto model = build("jazz", std::nullopt);
    LoopChips chips(*model, {});
    present(chips, {380, 30});
    const QColor backdrop(30, 30, 32);
    const QImage shot = test::grab(chips, backdrop, 2);
    test::saveShot(shot, "sound-chips-jazz");
    const QRect jazz = chips.chip(SoundGroup::jazz)->geometry();
    // A spot of the capsule beside the text: white on the current chip.
    EXPECT_EQ(test::pixel(shot, jazz.left() + 4, 15), QColor(Qt::white));
    // Another chip's capsule: white at 16 % over the backdrop.
    const QRect lofi = chips.chip(SoundGroup::lofi)->geometry();
    const QColor other = test::pixel(shot, lofi.left() + 4, 15);
    EXPECT_NEAR(other.red(), 30 + (255 - 30) * 0.16, 3);
    // At the very ends the chips fade into the backdrop.
    const QColor end = test::pixel(shot, 379.5, 15);
    EXPECT_NEAR(end.red(), backdrop.red(), 2);
    EXPECT_NEAR(end.blue(), backdrop.blue(), 2);
}

}  // namespace
}  // namespace tolvi
