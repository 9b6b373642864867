// The tray panel's now-playing card as a screen reader reads it: over the
// desktop's accessibility bus, on the X server.
#include <gtest/gtest.h>

#include <QAccessible>

#include "Core/AppLanguage.h"
#include "Core/SoundGroup.h"
#include "Linux/Tray/TrayPanel.h"
#include "tests/Linux/Tray/TrayFixture.h"
#include "tests/support/AtSpiTree.h"
#include "tests/support/QtPrinters.h"

namespace tolvi::test {
namespace {

class LoopCardAccessibilityTest : public TrayFixture {
protected:
    void SetUp() override {
        AtSpiTree::start();
        TrayFixture::SetUp();
        ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000))
            << "accessibility did not come on";
    }
};

TEST_F(LoopCardAccessibilityTest, TheCardsTitleAndSubtitleAreReadOnTheBus) {
    auto model = build(QStringLiteral("none"), std::nullopt);
    TrayPanel panel(*model, {});
    panel.showBeside(QRect(600, 0, 24, 24));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    AtSpiTree tree;
    ASSERT_TRUE(tree.open()) << "no bridge of this process on the accessibility bus";

    const QStringList silent = tree.names();
    EXPECT_TRUE(silent.contains("No Sound")) << silent.join(", ").toStdString();
    EXPECT_TRUE(silent.contains("Choose a sound")) << silent.join(", ").toStdString();

    // A track with a composer: its title and the composer, as they change.
    model->selectGroup(vorodudov::SoundGroup::jazz, QStringLiteral("jazz_1"));
    const QStringList playing = tree.names();
    EXPECT_TRUE(playing.contains("Blue Hour")) << playing.join(", ").toStdString();
    EXPECT_TRUE(playing.contains("Ada Tester")) << playing.join(", ").toStdString();
    EXPECT_TRUE(playing.contains("Play Sound"));
    EXPECT_FALSE(playing.contains("No Sound"));

    // And in Korean, the texts the card resolves itself.
    model->selectGroup(vorodudov::SoundGroup::none, std::nullopt);
    model->setLanguage(vorodudov::AppLanguage::ko);
    QCoreApplication::processEvents();
    const QStringList korean = tree.names();
    EXPECT_TRUE(korean.contains(vorodudov::appText(QStringLiteral("No Sound"))))
        << korean.join(", ").toStdString();
    EXPECT_NE(vorodudov::appText(QStringLiteral("No Sound")), QStringLiteral("No Sound"));
}

}  // namespace
}  // namespace tolvi::test
