// The tray panel and its now-playing card, drawn offscreen: what each timer
// state shows, the progress bar, the order of the footer's actions, and the
// card's table of sound states.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <limits>

#include "Core/AppLanguage.h"
#include "Core/SoundGroup.h"
#include "Linux/Tray/CountdownLabel.h"
#include "Linux/Tray/LoopCard.h"
#include "Linux/Tray/MenuBarContent.h"
#include "Linux/Tray/PaintedButton.h"
#include "Linux/Tray/PanelProgress.h"
#include "Linux/Tray/TrayPanel.h"
#include "Shared/Design/DezedEdire.h"
#include "Shared/Design/PhasePicker.h"
#include "Shared/Design/Spring.h"
#include "Shared/Design/SymbolReplace.h"
#include "Shared/Design/Theme.h"
#include "Shared/Sound/Artwork.h"
#include "Shared/Sound/CoverArt.h"
#include "Shared/Sound/SoundPane.h"
#include "tests/Linux/Icons/IconsFixture.h"
#include "tests/Linux/Tray/TrayFixture.h"
#include "tests/Shared/Sound/PaneFixture.h"
#include "tests/support/NotificationSteps.h"
#include "tests/support/QtPrinters.h"

namespace tolvi::test {
namespace {

using vorodudov::AppLanguage;
using vorodudov::FocusPhase;

// The panel's content on a window of the look's palette.
struct PanelOnBackdrop {
    PanelOnBackdrop(TolviModel& model, bool dark, TrayActions actions = {},
                    std::function<void()> close = {})
        : backdrop(dark, QSize(300, 320)) {
        content = new MenuBarContent(model, std::move(actions), std::move(close), &backdrop);
        content->setPalette(backdrop.palette());
        content->adjustSize();
        backdrop.resize(content->size());
        content->finishAnimations();
    }
    QImage grab() {
        content->finishAnimations();
        backdrop.layout();
        return backdrop.grabImage();
    }
    QPoint in(QWidget& w, QPoint local) { return w.mapTo(&backdrop, local); }

    Backdrop backdrop;
    MenuBarContent* content;
};

class TrayPanelTest : public TrayFixture {};

enum class State { untouchedFocus, untouchedBreak, running, pausedPartWay, pausedUntouched };

void enter(TolviModel& model, FakeClock& clock, State state) {
    switch (state) {
        case State::untouchedFocus:
            break;
        case State::untouchedBreak:
            model.configure(FocusPhase::rest);
            break;
        case State::running:
            model.start();
            clock.advance(61);
            model.tick();
            break;
        case State::pausedPartWay:
            model.start();
            clock.advance(61);
            model.tick();
            model.pause();
            break;
        case State::pausedUntouched:
            // Started and paused within the same second: nothing used, so untouched.
            model.start();
            model.pause();
            break;
    }
}

TEST_F(TrayPanelTest, EachTimerStateShowsItsTitleSymbolStartOverAndColours) {
    struct Row {
        State state;
        const char* name;
        const char* titleEn;  // "" : "Start " and the phase label
        const char* titleKo;
        const char* symbol;
        bool startOver;
        bool rest;
    };
    const Row rows[] = {
        {State::untouchedFocus, "untouched-focus", "", "", "play.fill", false, false},
        {State::untouchedBreak, "untouched-break", "", "", "play.fill", false, true},
        {State::running, "running", "Pause", "일시정지", "pause.fill", true, false},
        {State::pausedPartWay, "paused", "Resume", "계속하기", "play.fill", true, false},
        {State::pausedUntouched, "paused-untouched", "", "", "play.fill", false, false},
    };
    ReduceMotionSetting still(true);
    for (const Look& look : kLooks) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + look.suffix().toStdString());
            store->remove("native.session");
            auto model = makeModel();
            model->setLanguage(QLatin1String(look.language) == "ko" ? AppLanguage::ko
                                                                    : AppLanguage::en);
            enter(*model, clock, row.state);
            PanelOnBackdrop panel(*model, look.dark);
            MenuBarContent& c = *panel.content;

            const bool ko = QLatin1String(look.language) == "ko";
            const QString phase = model->session().phase.label();
            const QString start =
                ko ? phase + QStringLiteral(" 시작") : QStringLiteral("Start ") + phase;
            const QString want =
                *row.titleEn ? QString::fromUtf8(ko ? row.titleKo : row.titleEn) : start;
            EXPECT_EQ(c.primaryTitle(), want);
            EXPECT_EQ(c.primaryButton().accessibleName(), want);
            EXPECT_EQ(c.primarySymbol(), QLatin1String(row.symbol));
            EXPECT_EQ(!c.startOverButton().isHidden(), row.startOver);
            EXPECT_EQ(c.started(), row.startOver);

            const QImage shot = panel.grab();
            saveShot(shot, QStringLiteral("tray-panel-%1%2").arg(row.name, look.suffix()));
            const QColor accent = row.rest ? DezedEdire::forest() : DezedEdire::clay();
            const QColor fill = row.rest ? DezedEdire::sage() : DezedEdire::sand();
            // The capsule's leading end, clear of its title.
            const QPoint capsule = panel.in(c.primaryButton(), QPoint(10, 19));
            EXPECT_TRUE(near(pixel(shot, capsule.x(), capsule.y()), accent));
            if (c.progressBar().fillWidth() >= 4) {
                const QPoint bar = panel.in(c.progressBar(), QPoint(2, 2));
                EXPECT_TRUE(near(pixel(shot, bar.x(), bar.y()), fill, 6));
            }
            // Start over's circle: primary at 7 % over the window, or the window alone.
            const QPoint circle = panel.in(c.startOverButton(), QPoint(6, 19));
            const QColor window = lookPalette(look.dark).color(QPalette::Window);
            const QColor behind = row.startOver
                                      ? blend(window, Theme::primary(lookPalette(look.dark)), 0.07)
                                      : pixel(shot, circle.x(), circle.y());
            if (row.startOver) EXPECT_TRUE(near(pixel(shot, circle.x(), circle.y()), behind, 4));
        }
    }
}

TEST_F(TrayPanelTest, StartOverReturnsToUntouchedAndTheButtonLeavesWithAFade) {
    ReduceMotionSetting moving(false);
    auto model = makeModel();
    model->start();
    clock.advance(30);
    model->tick();
    PanelOnBackdrop panel(*model, false);
    PaintedButton& startOver = panel.content->startOverButton();
    ASSERT_FALSE(startOver.isHidden());

    startOver.click();
    EXPECT_EQ(panel.content->primaryTitle(), QStringLiteral("Start Focus"));
    // Still there while it fades and shrinks, then gone.
    EXPECT_FALSE(startOver.isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(startOver.isHidden(), 3000);
    EXPECT_NEAR(startOver.scale(), 0.6, 0.05);
}

TEST_F(TrayPanelTest, ProgressFillAndPercentAreClamped) {
    struct Row {
        double progress;
        qreal width;
        const char* text;
    };
    const Row rows[] = {{-0.5, 0, "0%"},  {0, 0, "0%"},       {0.125, 33, "13%"},
                        {1, 264, "100%"}, {1.5, 264, "100%"}, {std::nan(""), 0, "0%"}};
    PanelProgress bar;
    bar.resize(264, 4);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.progress);
        bar.setProgress(row.progress);
        EXPECT_DOUBLE_EQ(bar.fillWidth(), row.width);
        EXPECT_EQ(bar.valueText(), QLatin1String(row.text));
    }

    // Through assistive technology: one element "Progress" with the value.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&bar);
    ASSERT_NE(element, nullptr);
    bar.setProgress(0.125);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Progress"));
    EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("13%"));
    EXPECT_EQ(element->childCount(), 0);
}

TEST_F(TrayPanelTest, AStoredZeroLengthPhaseShowsAFiniteProgress) {
    vorodudov::FocusSession broken;
    broken.duration = 0;
    broken.remaining = 0;
    store->setData("native.session", broken.encode());
    auto model = makeModel();
    PanelOnBackdrop panel(*model, false);
    const PanelProgress& bar = panel.content->progressBar();
    EXPECT_TRUE(std::isfinite(bar.fillWidth()));
    EXPECT_GE(bar.fillWidth(), 0);
    EXPECT_LE(bar.fillWidth(), bar.width());
    EXPECT_TRUE(bar.valueText() == "0%" || bar.valueText() == "100%")
        << bar.valueText().toStdString();
}

TEST_F(TrayPanelTest, FooterActionsRunInOrder) {
    QStringList calls;
    const auto log = [&calls](const char* what) { return [&calls, what] { calls << what; }; };
    TrayActions actions{log("openStudio"),     log("closeMiniPlayer"),
                        log("openMiniPlayer"), log("openSettings"),
                        log("quit"),           log("persist")};
    struct Row {
        const char* button;
        QStringList order;
    };
    const Row rows[] = {
        {"Open Tolvi", {"closePanel", "closeMiniPlayer", "persist", "openStudio"}},
        {"Open Mini Player", {"closePanel", "openMiniPlayer"}},
        {"Settings", {"closePanel", "openSettings"}},
        {"Quit", {"quit"}},
    };
    auto model = makeModel();
    PanelOnBackdrop panel(*model, false, actions, log("closePanel"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        calls.clear();
        PaintedButton* button = nullptr;
        for (auto* b : panel.content->findChildren<PaintedButton*>()) {
            if (b->accessibleName() == QLatin1String(row.button)) button = b;
        }
        ASSERT_NE(button, nullptr);
        button->click();
        EXPECT_EQ(calls, row.order);
    }
    EXPECT_EQ(panel.content->quitButton().toolTip(), QStringLiteral("Quit Tolvi"));
    EXPECT_EQ(panel.content->miniPlayerButton().toolTip(), QStringLiteral("Open Mini Player"));
}

TEST_F(TrayPanelTest, PrimaryButtonStartsAndPauses) {
    auto model = makeModel();
    PanelOnBackdrop panel(*model, false);
    panel.content->primaryButton().click();
    EXPECT_TRUE(model->session().running());
    EXPECT_EQ(panel.content->primaryTitle(), QStringLiteral("Pause"));
    panel.content->primaryButton().click();
    EXPECT_FALSE(model->session().running());
}

TEST_F(TrayPanelTest, PlacementKeepsThePanelBesideThePointAndOnTheScreen) {
    const QRect screen(0, 0, 1280, 1024);
    const QRect available(0, 0, 1280, 1000);  // a bar along the bottom
    const QSize size(300, 400);
    struct Row {
        QPoint point;
        QPoint want;
    };
    const Row rows[] = {
        {{640, 10}, {490, 19}},      // upper half: centred, 8 below
        {{640, 1010}, {490, 592}},   // lower half: 8 above, kept above the bar
        {{5, 5}, {8, 14}},           // top left: pushed in from the edge
        {{1275, 5}, {972, 14}},      // top right
        {{5, 1020}, {8, 592}},       // bottom left, inside the available area
        {{1275, 1020}, {972, 592}},  // bottom right
        {{640, 300}, {490, 309}},    // a bar away from the edge, still below
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.point.x() << "," << row.point.y());
        const QPoint at =
            TrayPanel::placement(QRect(row.point, QSize(1, 1)), size, screen, available);
        EXPECT_EQ(at, row.want);
        const QRect placed(at, size);
        EXPECT_TRUE(available.adjusted(8, 8, -8, -8).contains(placed));
    }
    // An item rectangle: below its bottom edge, centred on it.
    EXPECT_EQ(TrayPanel::placement(QRect(100, 0, 24, 24), size, screen, available), QPoint(8, 32));
    // Points at the ends of the int range do not wrap round to the other side.
    constexpr int lo = std::numeric_limits<int>::min();
    constexpr int hi = std::numeric_limits<int>::max();
    EXPECT_EQ(TrayPanel::placement(QRect(QPoint(lo, lo), QPoint(lo, lo)), size, screen, available),
              QPoint(8, 8));
    EXPECT_EQ(TrayPanel::placement(QRect(QPoint(hi, hi), QPoint(hi, hi)), size, screen, available),
              QPoint(972, 592));
}

TEST_F(TrayPanelTest, AChangedDigitSlidesUnlessMotionIsReduced) {
    for (const bool reduce : {false, true}) {
        ReduceMotionSetting setting(reduce);
        CountdownLabel label;
        label.resize(300, 70);
        label.setText(QStringLiteral("24:59"));
        EXPECT_FALSE(label.sliding());
        label.setText(QStringLiteral("24:58"));
        EXPECT_EQ(label.sliding(), !reduce);
        if (!reduce) QTRY_VERIFY_WITH_TIMEOUT(!label.sliding(), 2000);
    }
}

TEST_F(TrayPanelTest, TheContentIsBuiltAfreshWhenTheLanguageChanges) {
    auto model = makeModel();
    TrayPanel panel(*model, {});
    // Marked, not compared by address: a new content may take the old one's memory.
    QPointer<MenuBarContent> before = &panel.content();
    before->setProperty("builtFor", "en");
    model->setLanguage(AppLanguage::ko);
    EXPECT_FALSE(panel.content().property("builtFor").isValid());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(before.isNull());
    EXPECT_EQ(panel.content().openStudioButton().accessibleName(), QStringLiteral("Tolvi 열기"));
    EXPECT_EQ(panel.content().quitButton().accessibleName(), QStringLiteral("종료"));

    // Open, it stays open through the change: a moment without content would
    // shrink it to nothing, and a panel that loses activation hides.
    panel.show();
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    model->setLanguage(AppLanguage::en);
    QTest::qWait(50);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.content().isVisible());
    EXPECT_TRUE(panel.content().live());
    EXPECT_EQ(panel.content().quitButton().accessibleName(), QStringLiteral("Quit"));
}

// Hidden, the panel follows none of the clock's steps (no text set, no digit
// sliding); shown, it is up to date at once, nothing animating what changed
// unseen; hidden again, it stops following. A new content after a change of
// language starts hidden too.
TEST_F(TrayPanelTest, HiddenItSkipsTheClockAndShownItIsUpToDateAtOnce) {
    ReduceMotionSetting motion(false);
    auto model = makeModel();
    TrayPanel panel(*model, {});
    MenuBarContent* content = &panel.content();
    EXPECT_FALSE(content->live());
    const QString untouched = content->timeLabel().text();
    model->start();
    for (int i = 0; i < 3; ++i) {
        clock.advance(1);
        model->tick();
    }
    model->reset();
    model->configure(FocusPhase::rest);  // a phase change while hidden
    EXPECT_EQ(content->timeLabel().text(), untouched);
    EXPECT_FALSE(content->timeLabel().sliding());

    panel.show();
    EXPECT_TRUE(content->live());
    EXPECT_EQ(content->timeLabel().text(), model->timeText());
    EXPECT_FALSE(content->timeLabel().sliding());
    EXPECT_EQ(content->primaryTitle(), QStringLiteral("Start Break"));
    EXPECT_EQ(content->accent(), DezedEdire::forest());
    EXPECT_EQ(content->progressBar().valueText(), QStringLiteral("0%"));

    // Shown, a step of the clock shows and slides.
    model->start();
    clock.advance(1);
    model->tick();
    EXPECT_EQ(content->timeLabel().text(), model->timeText());
    EXPECT_TRUE(content->timeLabel().sliding());

    panel.hide();
    EXPECT_FALSE(content->live());
    const QString shown = content->timeLabel().text();
    clock.advance(5);
    model->tick();
    EXPECT_EQ(content->timeLabel().text(), shown);

    model->setLanguage(AppLanguage::ko);
    EXPECT_FALSE(panel.content().live());
}

// After a launch nothing restores a running phase's notification but the
// activate step, which opening the panel runs.
TEST_F(TrayPanelTest, OpeningThePanelSchedulesTheRunningPhasesNotificationAgain) {
    auto service = std::make_shared<FakeNotificationService>();
    storeRunningFocus(*store, clock.now());
    clock.advance(60);
    auto model = makeModel([&](TolviModel::Services& s) { s.notifications = service; });
    allowNotifications(*service);
    ASSERT_TRUE(model->session().running());
    ASSERT_TRUE(service->added.empty()) << "a launch schedules nothing by itself";

    TrayPanel panel(*model, {});
    panel.showBeside(QRect(600, 0, 24, 24));
    allowNotifications(*service);
    ASSERT_EQ(service->added.size(), 1u);
    EXPECT_EQ(service->added.front().end(), *model->session().ends);
    EXPECT_EQ(service->added.front().phase(), FocusPhase::focus);
    EXPECT_TRUE(model->notificationsAllowed());
}

// ---- the now-playing card ----

struct CardRow {
    const char* name;
    const char* loop;
    std::optional<QString> track;
    bool onlyStreams;
    const char* title;
    const char* subtitle;
    bool next;
    bool play;
    bool choose;
    std::optional<QColor> cover;  // none: no track, gradient
};

class LoopCardTest : public TrayFixture {
protected:
    QImage grabCard(LoopCard& card, const QString& name) {
        Backdrop backdrop(false, QSize(264, 64));
        card.setParent(&backdrop);
        card.setGeometry(0, 0, 264, 64);
        const QImage shot = backdrop.grabImage();
        card.setParent(nullptr);
        saveShot(shot, name);
        return shot;
    }
};

TEST_F(LoopCardTest, EachSoundStateShowsItsTextsButtonsAndBackground) {
    const CardRow rows[] = {
        {"none", "none", std::nullopt, false, "No Sound", "Choose a sound", false, false, true, {}},
        {"mix-nothing-playable",
         "mix",
         std::nullopt,
         true,
         "No Sound",
         "Choose a sound",
         false,
         false,
         true,
         {}},
        {"ambience", "waves", QStringLiteral("waves_1"), false, "Evening Tide", "Waves", false,
         true, false, TrayFixture::kGreen},
        {"composer", "jazz", QStringLiteral("jazz_1"), false, "Blue Hour", "Ada Tester", true, true,
         false, TrayFixture::kBlue},
        {"no-composer", "jazz", QStringLiteral("jazz_2"), false, "Second Line", "Jazz", true, true,
         false, TrayFixture::kGreen},
        {"stored-group-unknown",
         "nosuch",
         std::nullopt,
         false,
         "No Sound",
         "Choose a sound",
         false,
         false,
         true,
         {}},
    };
    for (const CardRow& row : rows) {
        SCOPED_TRACE(row.name);
        auto model = build(QLatin1String(row.loop), row.track, row.onlyStreams);
        LoopCard card(*model, {});
        card.resize(264, 64);
        ASSERT_TRUE(settleCovers());
        EXPECT_EQ(card.title(), QString::fromUtf8(row.title));
        EXPECT_EQ(card.subtitle(), QString::fromUtf8(row.subtitle));
        EXPECT_EQ(!card.nextButton()->isHidden(), row.next);
        EXPECT_EQ(!card.playButton()->isHidden(), row.play);
        EXPECT_EQ(!card.chooseButton()->isHidden(), row.choose);
        const QImage shot = grabCard(card, QStringLiteral("tray-card-%1").arg(row.name));
        // Above the buttons, three quarters along: black at 36.25 % over the background.
        const QColor at = pixel(shot, 198, 4);
        if (!row.cover) {
            // Clay fading to dark grey: warm on the leading side.
            const QColor lead = pixel(shot, 30, 32);
            EXPECT_GT(lead.red(), lead.blue() + 15);
        } else if (row.cover->isValid()) {
            EXPECT_TRUE(near(at, blend(*row.cover, Qt::black, 0.3625), 8));
        }
    }
}

TEST_F(LoopCardTest, ATrackWithoutAnyPictureShowsTheSandFill) {
    auto model = build(QStringLiteral("lofi"), QStringLiteral("lofi_1"));
    LoopCard card(*model, {});
    ASSERT_TRUE(settleCovers());
    EXPECT_TRUE(card.cover().isNull());
    const QImage shot = grabCard(card, QStringLiteral("tray-card-sand"));
    QColor sand = blend(Qt::white, DezedEdire::sand(), 0.3);
    EXPECT_TRUE(near(pixel(shot, 198, 4), blend(sand, Qt::black, 0.3625), 8));
}

TEST_F(LoopCardTest, ABufferingStreamShowsPauseAndPressingItPauses) {
    auto model = build(QStringLiteral("lofi"), QStringLiteral("lofi_1"));
    LoopCard card(*model, {});
    EXPECT_EQ(card.playSymbol(), QStringLiteral("play.fill"));
    EXPECT_EQ(card.playButton()->accessibleName(), QStringLiteral("Play Sound"));
    card.playButton()->click();
    ASSERT_TRUE(model->streamRequested());
    ASSERT_FALSE(model->playing());
    EXPECT_EQ(card.playSymbol(), QStringLiteral("pause.fill"));
    EXPECT_EQ(card.playButton()->accessibleName(), QStringLiteral("Pause Sound"));
    EXPECT_EQ(card.playButton()->toolTip(), QStringLiteral("Pause Sound"));
    card.playButton()->click();
    EXPECT_FALSE(model->streamRequested());
    EXPECT_EQ(card.playSymbol(), QStringLiteral("play.fill"));
}

// The card's play symbol changes with the one replace transition of every
// symbol, the player block's included; with motion reduced, at once.
TEST_F(LoopCardTest, ThePlaySymbolChangesWithTheSharedReplaceTransition) {
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "motion reduced" : "motion on");
        ReduceMotionSetting motion(reduce);
        auto model = build(QStringLiteral("lofi"), QStringLiteral("lofi_1"));
        LoopCard card(*model, {});
        SymbolReplace* replace = card.playReplace();
        // The first state shows as it is.
        EXPECT_EQ(replace->amount(), 1);
        EXPECT_NE(replace->spring()->state(), QAbstractAnimation::Running);

        card.playButton()->click();
        ASSERT_EQ(card.playSymbol(), QStringLiteral("pause.fill"));
        if (reduce) {
            EXPECT_EQ(replace->amount(), 1);
            EXPECT_NE(replace->spring()->state(), QAbstractAnimation::Running);
        } else {
            ASSERT_EQ(replace->spring()->state(), QAbstractAnimation::Running);
            EXPECT_EQ(replace->spring()->response(), SymbolReplace::kResponse);
            EXPECT_LT(replace->amount(), 1);
            replace->spring()->setCurrentTime(replace->spring()->duration());
            EXPECT_EQ(replace->amount(), 1);
        }
    }
}

TEST_F(LoopCardTest, NextWhilePausedChangesTitleSubtitleAndCoverWithoutSound) {
    auto model = build(QStringLiteral("jazz"), QStringLiteral("jazz_1"));
    LoopCard card(*model, {});
    ASSERT_TRUE(settleCovers());
    const QImage before = card.cover();
    card.nextButton()->click();
    ASSERT_TRUE(settleCovers());
    EXPECT_EQ(card.title(), QStringLiteral("Second Line"));
    EXPECT_EQ(card.subtitle(), QStringLiteral("Jazz"));
    EXPECT_NE(card.cover().pixelColor(30, 30), before.pixelColor(30, 30));
    EXPECT_FALSE(model->playing());
    EXPECT_FALSE(model->streamRequested());
    EXPECT_TRUE(players.localRequests.isEmpty());
    EXPECT_TRUE(players.streamRequests.isEmpty());
}

// The card's cover is the sound pane's: found, trimmed and fetched alike.
class CardCoverTest : public PaneFixture {};

TEST_F(CardCoverTest, TheCardShowsThePanesCoverForAFramedCoverAndAStoreOnlyOne) {
    // jazz_1's cover in a 3 px white frame, which the shared lookup cuts away;
    // jazz_4 has no cover of its own here: the default one, only on the store.
    const QColor blue(0x20, 0x3C, 0xA9);
    QImage framed(200, 200, QImage::Format_RGB32);
    framed.fill(Qt::white);
    QPainter(&framed).fillRect(3, 3, 194, 194, blue);
    shipCover("jazz_a", encode(framed, "JPG"));
    serveThumbnail("cma-93234", jpeg(kRemote));
    writeStore();

    const struct {
        const char* track;
        QColor colour;
        CoverSource source;
    } cases[] = {{"jazz_1", blue, CoverSource::bundle}, {"jazz_4", kRemote, CoverSource::remote}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.track);
        auto model = build("jazz", QString(c.track));
        SoundPane pane(*model);
        present(pane, {380, 620});
        LoopCard card(*model, {});
        card.resize(264, 64);
        CoverArt& shared = pane.cover()->art();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !card.art().loading() && !shared.loading() && CoverCache::pending() == 0;
            },
            10000));
        EXPECT_EQ(shared.source(), c.source);
        EXPECT_EQ(card.art().source(), c.source);
        EXPECT_EQ(card.cover(), shared.picture());

        // What shows at the card's leading edge is the picture, not its frame,
        // under the shade (black at 70 % there).
        Backdrop backdrop(false, QSize(264, 64));
        card.setParent(&backdrop);
        card.setGeometry(0, 0, 264, 64);
        const QImage shot = backdrop.grabImage();
        card.setParent(nullptr);
        saveShot(shot, QStringLiteral("tray-card-cover-%1").arg(c.track));
        const qreal shade = 0.70 - 0.45 * 2 / 263.0;
        EXPECT_TRUE(near(pixel(shot, 2, 32), blend(c.colour, Qt::black, shade), 10));
    }
    EXPECT_EQ(objectRequests().size(), 2) << "the pane and the card asked once each";
}

TEST_F(LoopCardTest, ChooseClosesThePanelOpensTheStudioThenAsksForTheLibrary) {
    auto model = build(QStringLiteral("none"), std::nullopt);
    QStringList calls;
    TrayActions actions;
    actions.openStudio = [&] {
        calls << (model->showLibrary() ? "openStudio+library" : "openStudio");
    };
    actions.persist = [&] { calls << "persist"; };
    PanelOnBackdrop panel(*model, false, actions, [&] { calls << "closePanel"; });
    QObject::connect(model.get(), &TolviModel::showLibraryChanged, [&] { calls << "showLibrary"; });
    panel.content->loopCard().chooseButton()->click();
    EXPECT_EQ(calls, (QStringList{"closePanel", "persist", "openStudio", "showLibrary"}));
    EXPECT_TRUE(model->showLibrary());
}

}  // namespace
}  // namespace tolvi::test
