#include <gtest/gtest.h>

#include <QTest>

#include "Core/Setting.h"
#include "Core/SettingKeys.h"
#include "Shared/Sound/Artwork.h"
#include "Shared/Sound/FittedText.h"
#include "Shared/Sound/PlayerBlock.h"
#include "Shared/Sound/PlayerButton.h"
#include "Shared/Sound/ScrubBar.h"
#include "Shared/Sound/SoundPane.h"
#include "Shared/Sound/TrackProgress.h"
#include "Shared/Design/Spring.h"
#include "tests/Shared/Sound/PaneFixture.h"
#include "tests/support/Shots.h"

namespace tolvi {
namespace {

using vorodudov::SoundGroup;

TEST(Transport, ButtonsFollowTheGroupTheTrackCountAndTheSound) {
    enum Kind { off, unknown, ambient, mix, music };
    struct Case {
        Kind kind;
        int tracks;
        bool sounding;
    };
    for (Kind kind : {off, unknown, ambient, mix, music}) {
        for (int tracks : {0, 1, 3}) {
            for (bool sounding : {false, true}) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << tracks
                                                << " tracks, sounding " << sounding);
                std::optional<SoundGroup> group;
                if (kind == off) group = SoundGroup::none;
                if (kind == ambient) group = SoundGroup::rain;
                if (kind == mix) group = SoundGroup::mix;
                if (kind == music) group = SoundGroup::baroque;
                const bool shuffled = kind == mix;
                const TransportState t =
                    TransportState::of(group, tracks, sounding, shuffled, /*repeatOne*/ true);
                const bool offered = kind == mix || kind == music;
                EXPECT_EQ(t.shuffleShown, offered);
                EXPECT_EQ(t.shuffleEnabled, kind == music);  // the mix always shuffles
                EXPECT_EQ(t.shuffleActive, shuffled);
                EXPECT_EQ(t.repeatShown, offered);
                EXPECT_EQ(t.repeatEnabled, offered);
                EXPECT_TRUE(t.repeatActive);
                EXPECT_EQ(t.previousEnabled, tracks >= 2);
                EXPECT_EQ(t.nextEnabled, tracks >= 2);
                EXPECT_EQ(t.sounding, sounding);
                EXPECT_EQ(t.progressShown, kind != ambient);
                EXPECT_EQ(t.topSpacing, kind == ambient ? 16 : 4);
            }
        }
    }
}

class PlayerBlockTest : public test::PaneFixture {
protected:
    std::unique_ptr<SoundPane> pane(TolviModel& model) {
        auto view = std::make_unique<SoundPane>(model);
        present(*view, {380, 620});
        return view;
    }
};

TEST_F(PlayerBlockTest, SubtitlesCountTracksInEachLanguage) {
    auto model = build("jazz", std::nullopt);
    const auto label = [](SoundGroup::Case g) { return SoundGroup(g).label(); };
    EXPECT_EQ(SoundPaneState::subtitleOf(SoundGroup::jazz, 4),
              label(SoundGroup::jazz) + " · 4 tracks");
    EXPECT_EQ(SoundPaneState::subtitleOf(SoundGroup::japan, 1),
              label(SoundGroup::japan) + " · 1 track");
    EXPECT_EQ(SoundPaneState::subtitleOf(SoundGroup::none, 0),
              label(SoundGroup::none) + " · 0 tracks");
    EXPECT_EQ(SoundPaneState::subtitleOf(SoundGroup::waves, 1),
              label(SoundGroup::waves) + " · Repeating");
    model->setLanguage(vorodudov::AppLanguage::ko);
    EXPECT_EQ(SoundPaneState::subtitleOf(SoundGroup::jazz, 4),
              label(SoundGroup::jazz) + QString::fromUtf8(" · 4곡"));
    EXPECT_EQ(SoundPaneState::subtitleOf(SoundGroup::waves, 1),
              label(SoundGroup::waves) + QString::fromUtf8(" · 반복 재생"));
}

TEST_F(PlayerBlockTest, PlayWhileAStreamLoadsPausesIt) {
    auto model = build("jazz", QString("jazz_4"));
    auto view = pane(*model);
    PlayPauseButton* play = view->player()->playButton();
    EXPECT_FALSE(play->pauses());
    EXPECT_EQ(play->accessibleName(), "Play");
    EXPECT_TRUE(play->toolTip().isEmpty());

    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(model->streamRequested());
    ASSERT_FALSE(model->playing());
    EXPECT_TRUE(play->pauses());
    EXPECT_EQ(play->symbol(), "pause.fill");
    EXPECT_EQ(play->accessibleName(), "Pause");

    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_FALSE(model->streamRequested());
    ASSERT_NE(players.stream(), nullptr);
    EXPECT_EQ(players.stream()->pauseCalls, 1);
    EXPECT_EQ(play->accessibleName(), "Play");
}

TEST_F(PlayerBlockTest, TheVolumeIsStoredWhenTheDragEnds) {
    auto model = build("jazz", QString("jazz_1"));
    auto view = pane(*model);
    ScrubBar* bar = view->player()->volumeBar();
    const double before = model->session().volume;
    const QByteArray stored = storedSessionData();
    const QRectF track = bar->trackRect();
    const int y = bar->height() / 2;

    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(int(track.left() + track.width() * 0.2), y));
    QTest::mouseMove(bar, QPoint(int(track.left() + track.width() * 0.8), y));
    EXPECT_EQ(model->session().volume, before);
    EXPECT_EQ(storedSessionData(), stored);
    QTest::mouseRelease(bar, Qt::LeftButton, {},
                        QPoint(int(track.left() + track.width() * 0.8), y));
    EXPECT_NEAR(model->session().volume, 0.8, 0.02);
    EXPECT_NEAR(storedSession()->volume, 0.8, 0.02);
    EXPECT_NEAR(bar->value(), model->session().volume, 1e-9);
}

TEST_F(PlayerBlockTest, ControlsCallTheModelAndTheQueueButtonOnlyTheFlag) {
    auto model = build("jazz", QString("jazz_1"));
    auto view = pane(*model);
    PlayerBlock* block = view->player();
    vorodudov::Setting<bool> flag(*store, vorodudov::keys::queueVisible);

    const QByteArray stored = storedSessionData();
    EXPECT_EQ(block->queueButton()->accessibleName(), "Show Queue");
    QTest::mouseClick(block->queueButton(), Qt::LeftButton);
    EXPECT_TRUE(flag.value());
    EXPECT_EQ(storedSessionData(), stored);
    EXPECT_EQ(block->queueButton()->accessibleName(), "Show Cover");
    EXPECT_TRUE(block->queueButton()->active());

    QTest::mouseClick(block->shuffleButton(), Qt::LeftButton);
    EXPECT_TRUE(model->session().shuffle);
    EXPECT_EQ(block->shuffleButton()->accessibleValue(), "On");
    QTest::mouseClick(block->repeatButton(), Qt::LeftButton);
    EXPECT_TRUE(model->repeatOne());
    EXPECT_EQ(block->repeatButton()->accessibleValue(), "On");
    QTest::mouseClick(block->nextButton(), Qt::LeftButton);
    EXPECT_NE(sessionTrack(*model), "jazz_1");
}

TEST_F(PlayerBlockTest, WhatEachKindOfGroupShows) {
    struct Case {
        const char* loop;
        const char* track;
        bool progress;
        bool shuffleShown;
        bool shuffleEnabled;
        bool repeatShown;
        bool previousEnabled;
        QString composer;
    };
    const Case cases[] = {
        {"rain", "rain_1", false, false, false, false, false, {}},
        {"mix", "jazz_1", true, true, false, true, true, "Ada Quill"},
        {"japan", "japan_1", true, true, true, true, true, {}},
        {"baroque", "baroque_1", true, true, true, true, false, "J. Example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loop);
        auto model = build(c.loop, QString(c.track));
        auto view = pane(*model);
        PlayerBlock* block = view->player();
        EXPECT_EQ(!block->progress()->isHidden() && !block->progress()->parentWidget()->isHidden(),
                  c.progress);
        // Playing, the position is read only where it is shown: an ambience's
        // hidden position must not wake the process four times a second.
        model->playAudio();
        EXPECT_EQ(block->progress()->ticking(), c.progress);
        model->pauseAudio();
        EXPECT_EQ(!block->shuffleButton()->isHidden(), c.shuffleShown);
        EXPECT_EQ(block->shuffleButton()->isEnabled(), c.shuffleEnabled);
        EXPECT_EQ(!block->repeatButton()->isHidden(), c.repeatShown);
        EXPECT_EQ(block->previousButton()->isEnabled(), c.previousEnabled);
        EXPECT_EQ(block->nextButton()->isEnabled(), c.previousEnabled);
        EXPECT_TRUE(block->playButton()->isEnabled());
        EXPECT_EQ(block->composer()->isHidden(), c.composer.isEmpty());
        EXPECT_EQ(block->composer()->text(), c.composer);
        // A hidden button keeps its place: the transport row does not shift.
        EXPECT_EQ(block->previousButton()->geometry().center().x() +
                      block->nextButton()->geometry().center().x(),
                  2 * block->playButton()->geometry().center().x());

        // Hidden buttons are absent for assistive technology; Shuffle has a value.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(block);
        QAccessibleInterface* shuffle = named(a, "Shuffle");
        EXPECT_EQ(shuffle != nullptr, c.shuffleShown);
        EXPECT_EQ(named(a, "Repeat One") != nullptr, c.repeatShown);
        if (shuffle)
            EXPECT_EQ(shuffle->text(QAccessible::Value),
                      c.shuffleShown && !c.shuffleEnabled ? "On" : "Off");
        EXPECT_NE(named(a, "Play"), nullptr);
        EXPECT_NE(named(a, "Volume"), nullptr);
    }
}

TEST_F(PlayerBlockTest, AFocusRingShowsOnlyWhenTheKeyboardBringsFocus) {
    auto model = build("jazz", QString("jazz_1"));
    auto view = pane(*model);
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    PlayerButton* next = view->player()->nextButton();
    const QColor backdrop(30, 30, 32);
    // The ring's top, where no symbol is drawn.
    const QPointF ringTop(next->width() / 2.0, 4.75);
    const QColor idle = test::pixel(test::grab(*next, backdrop, 2), ringTop.x(), ringTop.y());

    // Focus handed over by the window, or by a click, draws no ring.
    next->setFocus(Qt::ActiveWindowFocusReason);
    ASSERT_TRUE(next->hasFocus());
    EXPECT_FALSE(next->showsFocus());
    EXPECT_EQ(test::pixel(test::grab(*next, backdrop, 2), ringTop.x(), ringTop.y()), idle);

    // Tab from the button before it: the ring shows, and Enter acts.
    view->player()->playButton()->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(view->player()->playButton(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), next);
    EXPECT_TRUE(next->showsFocus());
    const QColor ring = test::pixel(test::grab(*next, backdrop, 2), ringTop.x(), ringTop.y());
    EXPECT_GT(ring.red(), idle.red() + 60);
    QTest::keyClick(next, Qt::Key_Return);
    EXPECT_EQ(sessionTrack(*model), "jazz_2");
}

// The queue button stands 8 px above the texts beside it, drawn whole with
// its focus ring and taking clicks there too; the rest of that strip is the
// cover area's.
TEST_F(PlayerBlockTest, TheQueueButtonStandsHigherWholeWithItsRingAndActsAtItsTop) {
    auto model = build("jazz", QString("jazz_1"));
    auto view = pane(*model);
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    PlayerBlock* block = view->player();
    PlayerButton* queue = block->queueButton();
    const auto inPane = [&](QWidget* w) { return w->mapTo(view.get(), QPoint(0, 0)); };
    EXPECT_EQ(inPane(queue).y(), inPane(block->subtitle()).y() - PlayerBlock::kQueueLift);
    EXPECT_EQ(inPane(queue).x() + queue->width(), view->width() - 12);
    EXPECT_TRUE(block->rect().contains(queue->geometry()));
    // The texts sit where they would without the lift: right under the cover area.
    QWidget* coverArea = view->cover()->parentWidget();
    EXPECT_EQ(inPane(block->subtitle()).y(), inPane(coverArea).y() + coverArea->height());

    // Reached by Tab: the ring is whole, in a picture of the block and of the pane.
    queue->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(queue->showsFocus());
    const QColor backdrop(30, 30, 32);
    const QImage shot = test::grab(*block, backdrop, 2);
    test::saveShot(shot, "sound-player-block-queue-focus");
    const QPoint at = queue->geometry().topLeft();
    const qreal middle = at.x() + queue->width() / 2.0;
    for (const QPointF ring :
         {QPointF(middle, at.y() + 4.75), QPointF(middle, at.y() + queue->height() - 4.75),
          QPointF(at.x() + 4.75, at.y() + queue->height() / 2.0)}) {
        EXPECT_GT(test::pixel(shot, ring.x(), ring.y()).red(), backdrop.red() + 60)
            << ring.x() << "," << ring.y();
    }
    const QImage paneShot = test::grab(*view, backdrop, 2);
    test::saveShot(paneShot, "sound-pane-queue-focus");
    const QPoint top = inPane(queue);
    EXPECT_GT(test::pixel(paneShot, top.x() + queue->width() / 2.0, top.y() + 4.75).red(),
              test::pixel(paneShot, top.x() + queue->width() / 2.0, top.y() + 1).red() + 40);

    // A click in its top 8 px, as the window system delivers it, acts.
    vorodudov::Setting<bool> flag(*store, vorodudov::keys::queueVisible);
    const QPoint high = top + QPoint(queue->width() / 2, 3);
    EXPECT_EQ(view->childAt(high), queue);
    QTest::mouseClick(view->windowHandle(), Qt::LeftButton, {}, high);
    EXPECT_TRUE(flag.value());
    // Beside the button the strip belongs to what lies under it, not to the block.
    QWidget* beside = view->childAt(QPoint(60, top.y() + 3));
    EXPECT_TRUE(beside == nullptr || !block->isAncestorOf(beside))
        << beside->metaObject()->className();
    EXPECT_NE(beside, block);
}

// How much dark ink the play button shows: its symbol, however drawn.
double ink(PlayPauseButton& button) {
    const QImage shot = test::grab(button, QColor(30, 30, 32));
    double sum = 0;
    const QPoint centre = button.rect().center();
    for (int y = centre.y() - 12; y <= centre.y() + 12; ++y) {
        for (int x = centre.x() - 12; x <= centre.x() + 12; ++x)
            sum += 255 - qGray(shot.pixel(x, y));
    }
    return sum;
}

// Play and pause replace each other: the old symbol shrinks and fades out as
// the new one grows in, on a spring; with motion reduced, at once.
TEST_F(PlayerBlockTest, ThePlaySymbolIsReplacedStepByStepOrAtOnceWithMotionReduced) {
    auto model = build("jazz", QString("jazz_1"));
    auto view = pane(*model);
    PlayPauseButton* play = view->player()->playButton();
    const QImage playing = test::grab(*play, QColor(30, 30, 32));
    const double playInk = ink(*play);

    model->playAudio();
    ASSERT_TRUE(play->pauses());
    Spring* spring = play->replaceSpring();
    ASSERT_EQ(spring->state(), QAbstractAnimation::Running);
    spring->pause();
    // The first step still shows play; then both fade through a lighter middle.
    spring->setCurrentTime(0);
    EXPECT_EQ(test::grab(*play, QColor(30, 30, 32)), playing);
    double lightest = playInk;
    for (int ms = 0; ms <= spring->duration(); ms += 10) {
        spring->setCurrentTime(ms);
        const qreal amount = play->replaceAmount();
        if (amount > 0.45 && amount < 0.55) lightest = std::min(lightest, ink(*play));
    }
    spring->setCurrentTime(spring->duration());
    EXPECT_EQ(play->replaceAmount(), 1);
    const double pauseInk = ink(*play);
    EXPECT_LT(lightest, 0.5 * std::min(playInk, pauseInk)) << "no step between the symbols";
    const QImage pausing = test::grab(*play, QColor(30, 30, 32));
    EXPECT_NE(pausing, playing);

    // Motion reduced: the new symbol stands there at once.
    motion(false);
    model->pauseAudio();
    EXPECT_FALSE(play->pauses());
    EXPECT_EQ(play->replaceAmount(), 1);
    EXPECT_EQ(test::grab(*play, QColor(30, 30, 32)), playing);
}

}  // namespace
}  // namespace tolvi
