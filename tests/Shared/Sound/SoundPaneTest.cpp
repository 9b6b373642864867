#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include "Core/MusicLibrary.h"
#include "Core/Setting.h"
#include "Core/SettingKeys.h"
#include "Shared/Sound/Artwork.h"
#include "Shared/Sound/FittedText.h"
#include "Shared/Sound/LoopChips.h"
#include "Shared/Sound/PlayerBlock.h"
#include "Shared/Sound/PlayerButton.h"
#include "Shared/Sound/SoundButton.h"
#include "Shared/Sound/SoundPane.h"
#include "Shared/Sound/TrackQueue.h"
#include "Shared/Design/Appearance.h"
#include "tests/Shared/Sound/PaneFixture.h"
#include "tests/support/Shots.h"

namespace tolvi {
namespace {

using Area = SoundPaneState::Area;
using Offline = SoundPaneState::Offline;
using vorodudov::SoundGroup;

class SoundPaneTest : public test::PaneFixture {
protected:
    void TearDown() override {
        Appearance::apply(QStringLiteral("light"));
        PaneFixture::TearDown();
    }
    vorodudov::Setting<bool> queueFlag() { return {*store, vorodudov::keys::queueVisible}; }
};

TEST_F(SoundPaneTest, StateFollowsGroupPlaylistFlagAndStoredFiles) {
    struct Case {
        const char* name;
        const char* loop;
        std::optional<QString> track;
        bool flag;
        Area area;
        Offline offline;
        bool menu;
        QString coverKey;
    };
    const Case cases[] = {
        {"sound off", "none", std::nullopt, true, Area::empty, Offline::none, false, "cma-93234"},
        {"unknown group", "nosuch", std::nullopt, false, Area::empty, Offline::none, false,
         "cma-93234"},
        {"shipped jazz, cover", "jazz", QString("jazz_1"), false, Area::cover, Offline::available,
         false, "jazz_a"},
        {"streamed jazz, queue", "jazz", QString("jazz_4"), true, Area::queue, Offline::none, false,
         "cma-93234"},
        {"mix on a shipped track", "mix", QString("jazz_2"), false, Area::cover, Offline::available,
         false, "jazz_a"},
        {"mix on a stored track", "mix", QString("lofi_1"), false, Area::cover, Offline::mixNote,
         false, "cma-93234"},
        {"classical with stored audio", "baroque", QString("baroque_1"), false, Area::cover,
         Offline::none, true, "baroque_1"},
        {"classical with only a cover", "renaissance", QString("renaissance_1"), true, Area::queue,
         Offline::none, true, "renaissance_1"},
        {"folk, shipped only", "japan", QString("japan_1"), false, Area::cover, Offline::available,
         false, "cma-93234"},
        {"folk, empty", "china", std::nullopt, false, Area::cover, Offline::none, false,
         "cma-93234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = build("jazz", std::nullopt);
        vorodudov::FocusSession session = model->session();
        session.loop = c.loop;
        session.trackID = c.track;
        model->setSession(session);
        const SoundPaneState s = SoundPaneState::of(*model, c.flag);
        EXPECT_EQ(s.area, c.area);
        EXPECT_EQ(s.offline, c.offline);
        EXPECT_EQ(s.downloadMenu, c.menu);
        EXPECT_EQ(s.coverKey, c.coverKey);
        EXPECT_EQ(s.playerShown, c.area != Area::empty);
    }
}

TEST_F(SoundPaneTest, AClockStepChangesNothingWhenTheStateIsTheSame) {
    auto model = build("jazz", QString("jazz_1"));
    SoundPane pane(*model);
    present(pane, {380, 620});
    const int changes = pane.changes();
    const int blockChanges = pane.player()->changes();
    for (int i = 0; i < 5; ++i) {
        clock.advance(0.5);
        model->tick();
    }
    EXPECT_EQ(pane.changes(), changes);
    EXPECT_EQ(pane.player()->changes(), blockChanges);
    model->selectTrack(model->playlist().at(2));
    EXPECT_EQ(pane.changes(), changes + 1);
}

TEST_F(SoundPaneTest, TwoPanesShareTheQueueFlagAlsoAfterANewModel) {
    auto model = build("jazz", QString("jazz_1"));
    SoundPane side(*model);
    bool closed = false;
    SoundPane sheet(*model, [&] { closed = true; });
    present(side, {380, 620});
    present(sheet, {400, 620});
    EXPECT_EQ(side.state().area, Area::cover);

    QTest::mouseClick(sheet.player()->queueButton(), Qt::LeftButton);
    EXPECT_TRUE(queueFlag().value());
    EXPECT_EQ(side.state().area, Area::queue);
    EXPECT_EQ(sheet.state().area, Area::queue);
    ASSERT_TRUE(QTest::qWaitFor([&] { return side.queueAmount() == 1; }, 3000));
    EXPECT_TRUE(side.cover()->isHidden());
    EXPECT_FALSE(side.queue()->isHidden());

    // Sound off empties the area without touching the flag; music brings the queue back.
    model->selectGroup(SoundGroup::none);
    EXPECT_TRUE(side.queue()->isHidden());
    EXPECT_TRUE(side.cover()->isHidden());
    EXPECT_FALSE(side.silence()->isHidden());
    EXPECT_TRUE(queueFlag().value());
    model->selectGroup(SoundGroup::jazz);
    EXPECT_FALSE(side.queue()->isHidden());

    auto again = build("jazz", QString("jazz_1"));
    SoundPane later(*again);
    present(later, {380, 620});
    EXPECT_EQ(later.state().area, Area::queue);
    EXPECT_FALSE(closed);
}

TEST_F(SoundPaneTest, RemoveDownloadDeletesTheFilesAndTheMenuGoes) {
    auto model = build("baroque", QString("baroque_1"));
    SoundPane pane(*model);
    present(pane, {380, 620});
    ASSERT_FALSE(pane.downloadRow()->isHidden());
    EXPECT_EQ(pane.downloadButton()->accessibleName(), "Download Options");
    ASSERT_EQ(pane.downloadMenu()->actions().size(), 1);
    QAction* remove = pane.downloadMenu()->actions().first();
    EXPECT_EQ(remove->text(), "Remove Download");

    const QStringList before = QDir(musicFolder()).entryList(QDir::Files);
    remove->trigger();
    EXPECT_TRUE(pane.downloadRow()->isHidden());
    EXPECT_TRUE(model->music().available().isEmpty() ||
                !model->music().available().contains("audio/raraza/baroque/one.m4a"));
    const QStringList after = QDir(musicFolder()).entryList(QDir::Files);
    EXPECT_EQ(before.size() - after.size(), 2);  // the audio and the cover
}

TEST_F(SoundPaneTest, ANewCoverCrossFadesTheSameCoverStays) {
    auto model = build("jazz", QString("jazz_1"));
    SoundPane pane(*model);
    present(pane, {380, 620});
    CoverArt& cover = pane.cover()->art();
    EXPECT_EQ(cover.coverName(), "jazz_a");
    model->selectTrack(model->playlist().at(1));  // jazz_2, the same cover
    EXPECT_EQ(cover.fadeAmount(), 1);
    EXPECT_EQ(pane.backdrop().fadeAmount(), 1);
    model->selectTrack(model->playlist().at(2));  // jazz_3, another cover
    EXPECT_LT(cover.fadeAmount(), 1);
    EXPECT_LT(pane.backdrop().fadeAmount(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return cover.fadeAmount() == 1; }, 3000));
    EXPECT_EQ(cover.coverName(), "jazz_b");
}

TEST_F(SoundPaneTest, TitlesAreShownAsTheyAre) {
    auto model = build("japan", QString("japan_2"));
    SoundPane pane(*model);
    present(pane, {380, 620});
    FittedText* title = pane.player()->title();
    EXPECT_EQ(title->text(), "<i>x</i>");
    // Set as plain text: wider than a lone "x" would be.
    const FittedText::Laid laid = title->laid();
    EXPECT_EQ(laid.lines, QStringList{"<i>x</i>"});

    // A long title shrinks before it is cut, and takes two lines at most.
    const FittedText::Laid longer = title->layOut(QString("Nocturne ").repeated(12), 300);
    EXPECT_EQ(longer.lines.size(), 2);
    EXPECT_EQ(longer.pixelSize, 19);  // 85 % of 22, rounded up to a whole pixel
    EXPECT_TRUE(longer.elided);
    const FittedText::Laid shorter = title->layOut("Nocturne in E flat major, Opus 9", 300);
    EXPECT_FALSE(shorter.elided);
    EXPECT_LE(shorter.lines.size(), 2);
}

TEST_F(SoundPaneTest, EscapeClosesTheSheet) {
    auto model = build("jazz", QString("jazz_1"));
    int closed = 0;
    SoundPane sheet(*model, [&] { ++closed; });
    present(sheet, {400, 620});
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(sheet.closeButton()->accessibleName(), "Close");

    SoundPane side(*model);
    EXPECT_EQ(side.closeButton(), nullptr);
}

TEST_F(SoundPaneTest, WhiteOnDarkInBothAppearancesAndLanguages) {
    struct Shot {
        const char* loop;
        std::optional<QString> track;
        bool queue;
    };
    const Shot shots[] = {{"jazz", QString("jazz_1"), false},
                          {"jazz", QString("jazz_4"), false},
                          {"jazz", QString("jazz_2"), true},
                          {"rain", QString("rain_1"), false},
                          {"none", std::nullopt, false}};
    motion(false);
    for (const char* language : {"en", "ko"}) {
        for (const Shot& s : shots) {
            SCOPED_TRACE(std::string(language) + " " + s.loop + (s.queue ? " queue" : ""));
            queueFlag().set(s.queue);
            auto model = build(s.loop, s.track);
            model->setLanguage(*vorodudov::AppLanguage::fromRawValue(language));
            QImage grabs[2];
            for (bool dark : {false, true}) {
                Appearance::apply(dark ? QStringLiteral("dark") : QStringLiteral("light"));
                SoundPane pane(*model, [] {});
                present(pane, {400, 620});
                grabs[dark] = test::grab(pane, Qt::magenta);
                test::saveShot(grabs[dark], QString("sound-pane-%1-%2%3-%4")
                                                    .arg(s.loop, s.track.value_or("none"),
                                                         s.queue ? "-queue" : "", language) +
                                                (dark ? "-dark" : "-light"));
            }
            // The same dark pixels whatever the appearance.
            EXPECT_EQ(grabs[0], grabs[1]);
            const QImage& shot = grabs[0];
            // Nothing of the window shows through; the top is dark, white text is white.
            EXPECT_NE(test::pixel(shot, 5, 300), QColor(Qt::magenta));
            EXPECT_LT(test::pixel(shot, 200, 610).lightness(), 90);

            SoundPane pane(*model, [] {});
            present(pane, {400, 620});
            const SoundGroup group = LoopChips::currentGroup(*model);
            const QRect chip = pane.chips()->chip(group)->geometry().translated(
                pane.chips()->strip()->mapTo(&pane, QPoint(0, 0)));
            EXPECT_EQ(test::pixel(shot, chip.left() + 5, chip.center().y()), QColor(Qt::white));
            if (s.track == QString("jazz_4") && !s.queue) {
                // No cover, no preview: the cover is sand at 30 % over the backdrop.
                const QRect cover = pane.cover()->geometry().translated(
                    pane.cover()->parentWidget()->mapTo(&pane, QPoint(0, 0)));
                const QColor sand = test::pixel(shot, cover.center().x(), cover.center().y());
                EXPECT_GT(sand.red(), sand.blue());
            }
        }
    }
    queueFlag().set(false);
}

TEST_F(SoundPaneTest, AssistiveTechnologySeesNamesValuesAndNoHiddenParts) {
    auto model = build("rain", QString("rain_1"));
    SoundPane pane(*model, [] {});
    present(pane, {380, 620});
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&pane);
    const QStringList seen = names(a);
    EXPECT_TRUE(seen.contains("Choose a Sound"));
    EXPECT_TRUE(seen.contains("Close"));
    EXPECT_TRUE(seen.contains("Available Offline"));
    EXPECT_TRUE(seen.contains("Play"));
    EXPECT_TRUE(seen.contains("Volume"));
    // The painted title reads as text.
    QAccessibleInterface* title = named(a, model->currentTrack()->title);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->role(), QAccessible::StaticText);
    EXPECT_FALSE(seen.contains("Shuffle"));  // an ambience never shuffles
    EXPECT_FALSE(seen.contains("Repeat One"));
    EXPECT_FALSE(seen.contains("No Sound"));
    EXPECT_FALSE(seen.contains("Download Options"));
    for (QAccessibleInterface* child : descendants(a)) {
        EXPECT_NE(child->object(), pane.cover()) << "the artwork is hidden";
    }

    model->selectGroup(SoundGroup::japan);
    const QStringList music = names(a);
    EXPECT_TRUE(music.contains("Shuffle"));
    EXPECT_EQ(named(a, "Shuffle")->text(QAccessible::Value), "Off");
    model->setShuffle(true);
    EXPECT_EQ(named(a, "Shuffle")->text(QAccessible::Value), "On");
    model->selectGroup(SoundGroup::none);
    EXPECT_TRUE(names(a).contains("No Sound"));
    EXPECT_FALSE(names(a).contains("Play"));
}

}  // namespace
}  // namespace tolvi
