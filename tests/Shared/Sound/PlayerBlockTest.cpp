#include <gtest/gtest.h>

#include <QTest>

#include "Core/Setting.h"
#include "Core/SettingKeys.h"
#include "Shared/Sound/FittedText.h"
#include "Shared/Sound/PlayerBlock.h"
#include "Shared/Sound/PlayerButton.h"
#include "Shared/Sound/ScrubBar.h"
#include "Shared/Sound/SoundPane.h"
#include "Shared/Sound/TrackProgress.h"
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

}  // namespace
}  // namespace tolvi
