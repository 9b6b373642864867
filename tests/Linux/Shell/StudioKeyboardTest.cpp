// The studio window with the keyboard alone, on the X server under openbox:
// where the keyboard starts in a new window, where Tab goes from there, and
// where it starts in the library sheet that Ctrl+L opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QToolButton>

#include "Core/SoundGroup.h"
#include "Shared/Design/CapsuleSegments.h"
#include "Shared/Sound/LoopChips.h"
#include "Shared/Sound/SoundPane.h"
#include "Shared/Studio/StudioView.h"
#include "tests/Linux/Shell/ShellFixture.h"
#include "tests/support/RunProgram.h"

using namespace tolvi;
using tolvi::test::ShellFixture;

namespace {

class StudioKeyboard : public ShellFixture {};

TEST_F(StudioKeyboard, TheWindowStartsOnThePagePickerAndEnterKeepsItOpen) {
    launch();
    StudioWindow* studio = studioWindow();
    ASSERT_TRUE(bringToFront(studio));
    CapsuleSegments* picker = studio->view()->pagePicker();
    EXPECT_EQ(QApplication::focusWidget(), picker->segment(picker->selected()));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    QCoreApplication::processEvents();
    EXPECT_EQ(miniPlayerShows, 0);
    ASSERT_TRUE(studioWindow());
    EXPECT_TRUE(studioWindow()->isVisible());
}

TEST_F(StudioKeyboard, TabGoesFromThePagesToTheBarsButtons) {
    launch();
    StudioWindow* studio = studioWindow();
    ASSERT_TRUE(bringToFront(studio));
    CapsuleSegments* picker = studio->view()->pagePicker();
    // Tab goes on from the pages to the bar's buttons, as the bar reads.
    for (int i = 0; i < 4 && picker->isAncestorOf(QApplication::focusWidget()); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto* next = qobject_cast<QToolButton*>(QApplication::focusWidget());
    ASSERT_TRUE(next) << QApplication::focusWidget()->metaObject()->className();
    EXPECT_EQ(next->defaultAction(), studio->view()->openMiniPlayerAction());
}

// The library opens on the chosen sound's chip, in view, whichever it is: the
// first, one in the middle, or the last before sound off (far out of view
// when the strip starts at the first chip).
// The window manager gives the sheet the keyboard (a sheet counts as active
// while its window is, so that is not what is waited for).
TEST_F(StudioKeyboard, TheLibraryStartsOnTheChosenChipInView) {
    launch();
    StudioWindow* studio = studioWindow();
    ASSERT_TRUE(bringToFront(studio));
    const QList<vorodudov::SoundGroup> groups = LoopChips::groups();
    ASSERT_GT(groups.size(), 4);
    for (const vorodudov::SoundGroup group :
         {groups.at(groups.size() - 2), groups.at(groups.size() / 2), groups.constFirst()}) {
        SCOPED_TRACE(group.rawValue().toStdString());
        model->selectGroup(group);
        // A real key press: the window manager gives a new window the
        // keyboard only after a recent input event of the user's.
        ASSERT_TRUE(bringToFront(studio));
        tolvi::test::runProgram("xdotool", {"key", "--clearmodifiers", "ctrl+l"});
        QDialog* library = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (library = studio->view()->library()); }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == library; }));
        LoopChips* chips = library->findChild<SoundPane*>()->chips();
        QWidget* chip = chips->chip(group);
        ASSERT_TRUE(chip);
        EXPECT_EQ(QApplication::focusWidget(), chip)
            << QApplication::focusWidget()->metaObject()->className() << " in "
            << QApplication::focusWidget()->window()->metaObject()->className();
        // Wholly on screen within the strip, once any scroll has run.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !chips->scrolling(); }, 3000));
        const QRect onStrip(chip->mapTo(chips->strip(), QPoint(0, 0)), chip->size());
        EXPECT_TRUE(chips->strip()->rect().contains(onStrip))
            << onStrip.x() << " in " << chips->strip()->width();

        tolvi::test::runProgram("xdotool", {"key", "--clearmodifiers", "Escape"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !studio->view()->library(); }));
    }
}

}  // namespace
