// The library sheet over the studio window under a real window manager: asked
// for while the studio is closed (the mini player's and the tray card's
// "Choose a Sound"), it lands where it does over an open studio.
#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>
#include <QWindow>

#include "tests/Linux/Shell/ShellFixture.h"

using namespace tolvi;
using tolvi::test::ShellFixture;

namespace {

class SheetPlacement : public ShellFixture {
protected:
    // Where the library sheet lies against the studio window, once both are on screen.
    QPoint libraryOffset() {
        StudioWindow* studio = studioWindow();
        EXPECT_TRUE(studio && QTest::qWaitForWindowExposed(studio));
        QDialog* library = studio ? studio->view()->library() : nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return library = studio->view()->library(); }, 5000));
        if (!library) return {};
        EXPECT_TRUE(QTest::qWaitForWindowExposed(library));
        // The window manager has framed both: their decorations are known.
        const auto framed = [](QWidget* w) {
            return w->frameGeometry().top() < w->geometry().top();
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return framed(studio) && framed(library); }, 5000));
        // And its last word on where they are: the offset holds still.
        QPoint offset;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QPoint now =
                    library->frameGeometry().center() - studio->frameGeometry().center();
                const bool still = now == offset;
                offset = now;
                if (!still) QTest::qWait(100);
                return still;
            },
            5000));
        return offset;
    }
    void closeLibraryAndStudio() {
        model->setShowLibrary(false);
        app->windows().dismiss(ZurozEdeZez::studioId);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !studioWindow(); }, 5000));
    }
};

TEST_F(SheetPlacement, ChosenWhileTheStudioIsClosedItLandsAsOverAnOpenOne) {
    launch();
    ASSERT_TRUE(bringToFront(studioWindow()));
    model->setShowLibrary(true);
    const QPoint open = libraryOffset();
    // Centred over the studio, below its title: as Qt centres a dialog.
    EXPECT_LE(std::abs(open.x()), 2) << open.x();
    closeLibraryAndStudio();

    // The tray card's "Choose": the studio comes up, then the library is asked for.
    app->openStudioFromTray();
    model->setShowLibrary(true);
    const QPoint fromTray = libraryOffset();
    EXPECT_LE((fromTray - open).manhattanLength(), 2) << fromTray.x() << "," << fromTray.y();
    closeLibraryAndStudio();

    // The mini player's: it opens the studio through the shell's action, then asks.
    app->openMiniPlayer();
    app->windows().dismiss(ZurozEdeZez::studioId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !studioWindow(); }, 5000));
    app->windows().open(ZurozEdeZez::studioId);
    model->setShowLibrary(true);
    const QPoint fromMiniPlayer = libraryOffset();
    EXPECT_LE((fromMiniPlayer - open).manhattanLength(), 2)
        << fromMiniPlayer.x() << "," << fromMiniPlayer.y();
    model->setShowLibrary(false);
}

}  // namespace
