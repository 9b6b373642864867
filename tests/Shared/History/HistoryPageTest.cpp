#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

#include <QAccessible>
#include <QLabel>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

#include "Shared/History/AppChips.h"
#include "Shared/History/FlowStrip.h"
#include "Shared/History/HistoryEmptyState.h"
#include "Shared/History/LiveCard.h"
#include "Shared/History/RecordDetail.h"
#include "Shared/History/RecordingOffBanner.h"
#include "Shared/History/SpokenDuration.h"
#include "Shared/History/TodayOverview.h"
#include "Shared/Design/NativeSheet.h"
#include "tests/Shared/History/PageFixture.h"

using namespace tolvi;
using namespace tolvi::test;
using vorodudov::ActivityName;
using vorodudov::ActivitySpan;
using vorodudov::FocusPhase;
using vorodudov::FocusRecord;
using vorodudov::Instant;

namespace {

// The page's blocks, top to bottom, by what they are.
QStringList blockNames(const HistoryView& page) {
    QStringList out;
    for (QWidget* w : page.blocks()) {
        if (qobject_cast<TodayOverview*>(w))
            out << "overview";
        else if (qobject_cast<RecordingOffBanner*>(w))
            out << "banner";
        else if (qobject_cast<LiveCard*>(w))
            out << "live";
        else if (qobject_cast<HistoryEmptyState*>(w))
            out << "empty";
        else if (qobject_cast<RecordList*>(w))
            out << "days";
        else
            out << w->metaObject()->className();
    }
    return out;
}

// Collects the rectangles a widget is asked to paint.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    QRegion region;
};

// Lets springs and queued paints run for `ms`.
void settle(int ms = 400) {
    QTest::qWait(ms);
}

}  // namespace

class HistoryPage : public PageFixture {};

TEST_F(HistoryPage, EachStateShowsItsBlocks) {
    const FocusRecord today = finished("today", local(2025, 1, 6, 9, 0), 20);
    struct Case {
        const char* what;
        QList<FocusRecord> records;
        std::function<void(HistoryPage&)> act;
        QStringList blocks;
    };
    const Case cases[] = {
        {"nothing yet", {}, [](HistoryPage&) {}, {"overview", "empty"}},
        {"recording off",
         {},
         [](HistoryPage& t) { t.model->setRecordingEnabled(false); },
         {"overview", "banner", "empty"}},
        {"live without records",
         {},
         [](HistoryPage& t) { t.recordLive(FocusRecord("live", t.clock.now())); },
         {"overview", "live"}},
        {"records only", {today}, [](HistoryPage&) {}, {"overview", "days"}},
        {"recording off hides the live record",
         {today},
         [](HistoryPage& t) {
             t.recordLive(FocusRecord("live", t.clock.now()));
             t.model->setRecordingEnabled(false);
         },
         {"overview", "banner", "days"}},
        {"paused",
         {today},
         [](HistoryPage& t) {
             t.model->start();
             t.model->pause();
             t.model->activityRecorder().setCurrent(FocusRecord("kept", t.clock.now()));
         },
         {"overview", "days"}},
        {"break",
         {today},
         [](HistoryPage& t) {
             t.model->configure(FocusPhase::rest);
             t.model->start();
             t.model->activityRecorder().setCurrent(FocusRecord("stray", t.clock.now()));
         },
         {"overview", "days"}},
        {"running focus with nothing written yet",
         {today},
         [](HistoryPage& t) {
             t.model->start();
             t.model->activityRecorder().setCurrent(std::nullopt);
         },
         {"overview", "days"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.records);
        c.act(*this);
        EXPECT_EQ(blockNames(*page), c.blocks);
        // The column: at most 620 wide, centred, 16 from the top, blocks 28 apart.
        const QList<QWidget*> blocks = page->blocks();
        const int viewport = page->scrollArea()->viewport()->width();
        EXPECT_EQ(blocks.first()->width(), std::min(620, viewport - 40));
        EXPECT_EQ(blocks.first()->x(), (viewport - blocks.first()->width()) / 2);
        EXPECT_EQ(blocks.first()->y(), HistoryView::kTopPadding);
        for (qsizetype i = 1; i < blocks.size(); ++i)
            EXPECT_EQ(blocks[i]->y(), blocks[i - 1]->geometry().bottom() + 1 + 28);
        EXPECT_EQ(page->scrollArea()->widget()->height(),
                  blocks.last()->geometry().bottom() + 1 + HistoryView::kBottomPadding);
        page.reset();
        model.reset();
    }
}

TEST_F(HistoryPage, TheColumnStaysCentredAndThinInAWideWindow) {
    open({finished("a", local(2025, 1, 6, 9, 0), 5)});
    page->resize(960, 640);
    QApplication::processEvents();
    const int viewport = page->scrollArea()->viewport()->width();
    for (QWidget* block : page->blocks()) {
        EXPECT_EQ(block->width(), 620);
        EXPECT_EQ(block->x(), (viewport - 620) / 2);
    }
    EXPECT_EQ(page->scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    page->resize(360, 640);
    QApplication::processEvents();
    EXPECT_EQ(page->blocks().first()->width(), page->scrollArea()->viewport()->width() - 40);
}

TEST_F(HistoryPage, CardsOpenTheirRecordAndTheSheetKeepsItsCopy) {
    open({finished("late", local(2025, 1, 6, 14, 0), 20),
          finished("early", local(2025, 1, 6, 9, 0), 10)});
    ASSERT_EQ(list().rowCount(), 3);  // one header, two cards
    const int early = list().cardRow(1);
    ASSERT_EQ(list().record(early).id, "early");

    // The padding is part of the button.
    const QRectF card = list().rowRect(early);
    QTest::mouseClick(&list(), Qt::LeftButton, {}, QPoint(6, int(card.center().y())));
    ASSERT_TRUE(page->selected());
    EXPECT_EQ(page->selected()->id, "early");
    NativeSheet* sheet = page->detailSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->size(), QSize(760, 640));
    EXPECT_EQ(sheet->windowTitle(), "Focus Record");
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    ASSERT_NE(page->detail(), nullptr);
    EXPECT_EQ(page->detail()->record().id, "early");
    const QString header = page->detail()->header()->spokenText();

    // A record handed over meanwhile changes the page, not the sheet.
    FocusRecord changed = finished("early", local(2025, 1, 6, 9, 0), 45, "Browser");
    model->handOver(changed);
    model->handOver(finished("new", local(2025, 1, 6, 17, 0), 5));
    EXPECT_EQ(list().rowCount(), 4);
    EXPECT_EQ(page->detailSheet(), sheet);
    EXPECT_EQ(page->detail()->record().apps, (QMap<QString, double>{{"Editor", 600}}));
    EXPECT_EQ(page->detail()->header()->spokenText(), header);

    // Escape closes it and clears the selection.
    QTest::keyClick(sheet, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(page->selected());
    EXPECT_EQ(page->detailSheet(), nullptr);

    // Another card opens the other record.
    const int newest = list().cardRow(0);
    ASSERT_EQ(list().record(newest).id, "new");
    QTest::mouseClick(&list(), Qt::LeftButton, {}, list().rowRect(newest).center().toPoint());
    ASSERT_TRUE(page->selected());
    EXPECT_EQ(page->detail()->record().id, "new");

    // Leaving the page for the focus page ends the detail.
    page->hide();
    QApplication::processEvents();
    EXPECT_FALSE(page->selected());
    EXPECT_EQ(page->detailSheet(), nullptr);
}

TEST_F(HistoryPage, AClickEndsWhereItBeganAndOnlyOnTheCard) {
    open({finished("a", local(2025, 1, 6, 14, 0), 20), finished("b", local(2025, 1, 6, 9, 0), 10)});
    const QRectF first = list().rowRect(list().cardRow(0));
    const QRectF second = list().rowRect(list().cardRow(1));
    // Pressed on one card, released on the other: nothing opens.
    QTest::mousePress(&list(), Qt::LeftButton, {}, first.center().toPoint());
    QTest::mouseRelease(&list(), Qt::LeftButton, {}, second.center().toPoint());
    EXPECT_FALSE(page->selected());
    // The corner outside the rounded shape, and the day header, are not the button.
    QTest::mouseClick(&list(), Qt::LeftButton, {}, first.topLeft().toPoint() + QPoint(1, 1));
    QTest::mouseClick(&list(), Qt::LeftButton, {}, list().rowRect(0).center().toPoint());
    EXPECT_FALSE(page->selected());
}

TEST_F(HistoryPage, OpenSettingsReachesTheWindowsAndChangesNothing) {
    open();
    model->setRecordingEnabled(false);
    ASSERT_NE(page->banner(), nullptr);
    EXPECT_EQ(page->banner()->settingsButton()->text(), "Open Settings");
    page->banner()->settingsButton()->click();
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_FALSE(model->recordingEnabled());
    model->setRecordingEnabled(true);
    EXPECT_EQ(page->banner(), nullptr);
}

TEST_F(HistoryPage, HoverFillsOnlyTheCardUnderThePointer) {
    open({finished("a", local(2025, 1, 6, 14, 0), 20), finished("b", local(2025, 1, 6, 12, 0), 10),
          finished("c", local(2025, 1, 6, 9, 0), 10)});
    settle(50);
    PaintLog log(&list());
    const int row = list().cardRow(1);
    const QRectF card = list().rowRect(row);
    moveMouse(&list(), card.center());
    EXPECT_EQ(list().hoveredRow(), row);
    // The fill's spring runs on the wall clock; a loaded machine takes longer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list().hoverLevel(row) > 0.99; }, 5000));
    EXPECT_FALSE(log.region.isEmpty());
    EXPECT_TRUE(QRegion(card.toAlignedRect()).contains(log.region.boundingRect()))
        << "painted beyond the card";
    EXPECT_EQ(list().paintedRows(), 1);

    // Leaving fades it back; the header is no card.
    moveMouse(&list(), list().rowRect(0).center());
    EXPECT_EQ(list().hoveredRow(), -1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list().hoverLevel(row) < 0.01; }, 5000));
}

TEST_F(HistoryPage, KeysMoveTheFocusRingAndOpen) {
    open({finished("a", local(2025, 1, 6, 14, 0), 20), finished("b", local(2025, 1, 5, 9, 0), 10)});
    list().setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(list().focusRow(), list().cardRow(0));
    // Down skips the next day's header.
    QTest::keyClick(&list(), Qt::Key_Down);
    EXPECT_EQ(list().focusRow(), list().cardRow(1));
    QTest::keyClick(&list(), Qt::Key_Down);
    EXPECT_EQ(list().focusRow(), list().cardRow(1));
    QTest::keyClick(&list(), Qt::Key_Return);
    ASSERT_TRUE(page->selected());
    EXPECT_EQ(page->selected()->id, "b");
    QTest::keyClick(page->detailSheet(), Qt::Key_Escape);
    QApplication::processEvents();
    QTest::keyClick(&list(), Qt::Key_Up);
    QTest::keyClick(&list(), Qt::Key_Space);
    ASSERT_TRUE(page->selected());
    EXPECT_EQ(page->selected()->id, "a");
}

TEST_F(HistoryPage, AClockPassingMidnightMakesTodayYesterday) {
    clock.set(local(2025, 1, 6, 23, 59, 59));
    open({finished("evening", local(2025, 1, 6, 21, 0), 30)});
    EXPECT_EQ(list().title(0), "Today");
    EXPECT_EQ(page->overview()->headline()->countText(), "Focused 1 time today");
    clock.advance(2);
    model->tick();
    EXPECT_EQ(list().title(0), "Yesterday");
    EXPECT_EQ(page->overview()->headline()->countText(), "No focus sessions yet today");
    EXPECT_EQ(page->overview()->headline()->minutesText(), "0");
    EXPECT_EQ(page->overview()->strip(), nullptr);
}

TEST_F(HistoryPage, TheOverviewSumsTodayOnly) {
    FocusRecord mixed = finished("mixed", local(2025, 1, 6, 9, 0), 0);
    mixed.credit("Browser", local(2025, 1, 6, 9, 0), local(2025, 1, 6, 9, 10));
    mixed.credit(ActivityName::unobserved, local(2025, 1, 6, 9, 10), local(2025, 1, 6, 9, 11));
    open({finished("a", local(2025, 1, 6, 14, 0), 10), mixed,
          finished("yesterday", local(2025, 1, 5, 23, 50), 30)});
    TodayOverview* overview = page->overview();
    EXPECT_EQ(overview->headline()->minutesText(), "21");
    EXPECT_EQ(overview->headline()->unitText(), "min");
    EXPECT_EQ(overview->headline()->countText(), "Focused 2 times today");
    ASSERT_NE(overview->strip(), nullptr);
    EXPECT_EQ(overview->strip()->height(), 10);
    // The strip holds unobserved time; the chips do not.
    EXPECT_EQ(overview->strip()->segments().size(), 3);
    ASSERT_NE(overview->chips(), nullptr);
    EXPECT_EQ(overview->chips()->chips().size(), 2);

    // Only unobserved time today: the gray strip and no chips.
    page.reset();
    model.reset();
    FocusRecord away = finished("away", local(2025, 1, 6, 9, 0), 0);
    away.credit(ActivityName::unobserved, local(2025, 1, 6, 9, 0), local(2025, 1, 6, 9, 30));
    open({away});
    ASSERT_NE(page->overview()->strip(), nullptr);
    EXPECT_EQ(page->overview()->chips(), nullptr);
}

TEST_F(HistoryPage, TheLiveCardFollowsTheRecorder) {
    struct Case {
        const char* what;
        std::function<FocusRecord(Instant)> make;
        QString duration;
        bool placeholder;
        bool chips;
    };
    const Case cases[] = {
        {"nothing credited yet", [](Instant t) { return FocusRecord("live", t); }, "0 sec", true,
         false},
        {"only unobserved time",
         [](Instant t) {
             FocusRecord r("live", t);
             r.credit(ActivityName::unobserved, t, t + 90);
             return r;
         },
         "1 min", false, false},
        {"applications",
         [](Instant t) {
             FocusRecord r("live", t);
             r.credit("Editor", t, t + 200);
             r.credit("Browser", t + 200, t + 230);
             return r;
         },
         "3 min", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        recordLive(c.make(clock.now()));
        LiveCard* card = page->liveCard();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->titleLabel()->text(), "Recording Now");
        EXPECT_EQ(card->durationLabel()->text(), c.duration);
        EXPECT_EQ(card->placeholder() != nullptr, c.placeholder);
        if (c.placeholder)
            EXPECT_EQ(card->placeholder()->text(), "Your path between apps will appear here.");
        EXPECT_EQ(card->strip() != nullptr, !c.placeholder);
        EXPECT_EQ(card->chips() != nullptr, c.chips);
        page.reset();
        model.reset();
    }
}

TEST_F(HistoryPage, ALiveUpdateRepaintsOnlyTheCardUnlessColoursMove) {
    open({finished("a", local(2025, 1, 6, 14, 0), 20, "Editor")});
    const Instant t = clock.now();
    FocusRecord live("live", t);
    live.credit("Editor", t, t + 5);
    recordLive(live);
    LiveCard* card = page->liveCard();
    ASSERT_NE(card, nullptr);
    const AppPalette before = page->pagePalette();
    settle(50);

    PaintLog listLog(&list());
    PaintLog overviewLog(page->overview());
    live.credit("Editor", t + 5, t + 65);
    model->activityRecorder().setCurrent(live);
    settle(50);
    EXPECT_EQ(page->liveCard(), card);
    EXPECT_EQ(card->durationLabel()->text(), "1 min");
    EXPECT_EQ(page->pagePalette(), before);
    EXPECT_TRUE(listLog.region.isEmpty());
    EXPECT_TRUE(overviewLog.region.isEmpty());

    // A new application that outgrows the others moves the colours: all repaint.
    live.credit("Browser", t + 65, t + 4000);
    model->activityRecorder().setCurrent(live);
    settle(50);
    EXPECT_FALSE(page->pagePalette() == before);
    EXPECT_EQ(page->pagePalette()["Browser"], AppPalette({"Browser"})["Browser"]);
    EXPECT_FALSE(listLog.region.isEmpty());
    ASSERT_NE(card->chips(), nullptr);
    EXPECT_EQ(card->chips()->chips().size(), 2);

    // The phase ends: the card goes, the record comes as a card of its day.
    model->pause();
    EXPECT_EQ(page->liveCard(), nullptr);
}

TEST_F(HistoryPage, ThePulseRunsOnlyWhileTheCardIsShown) {
    open();
    recordLive(FocusRecord("live", clock.now()));
    ASSERT_NE(page->liveCard(), nullptr);
    PulseDot* dot = page->liveCard()->dot();
    EXPECT_TRUE(dot->pulsing());
    page->setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    EXPECT_FALSE(dot->pulsing());
    page->setWindowState(Qt::WindowNoState);
    page->show();
    QApplication::processEvents();
    EXPECT_TRUE(dot->pulsing());
    page->hide();
    EXPECT_FALSE(dot->pulsing());
}

TEST_F(HistoryPage, CardsShowTheirRecordsTimeAndNotes) {
    const Instant nine = local(2025, 1, 6, 9, 0);
    // Without a time line: the totals end to end, the end is start plus total.
    FocusRecord totals("totals", nine);
    totals.apps = {{"Editor", 1500}, {"Browser", 600}};
    // The time line runs longer than what was credited.
    FocusRecord gap = finished("gap", local(2025, 1, 6, 11, 0), 10);
    gap.flow->append({"Editor", local(2025, 1, 6, 11, 30), local(2025, 1, 6, 11, 40)});
    FocusRecord empty("empty", local(2025, 1, 6, 13, 0));
    FocusRecord noted = finished("noted", local(2025, 1, 6, 15, 0), 5);
    noted.titles = QList<vorodudov::TitleSighting>{{"<b>x</b>", 4}};
    open({noted, empty, gap, totals});

    struct Case {
        const char* id;
        const char* range;
        const char* total;
        bool segments;
        bool chips;
        bool note;
    };
    for (const Case& c : {
             Case{"totals", "9:00\u202FAM – 9:35\u202FAM", "35 min", true, true, false},
             Case{"gap", "11:00\u202FAM – 11:40\u202FAM", "10 min", true, true, false},
             Case{"empty", "1:00\u202FPM – 1:00\u202FPM", "0 sec", false, false, false},
             Case{"noted", "3:00\u202FPM – 3:05\u202FPM", "5 min", true, true, true},
         }) {
        SCOPED_TRACE(c.id);
        int row = -1;
        for (int i = 0; i < list().rowCount(); ++i) {
            if (list().row(i).kind == RecordList::Row::card && list().record(i).id == c.id) row = i;
        }
        ASSERT_GE(row, 0);
        const RecordCard::Texts t = RecordCard::texts(list().record(row), pageZone());
        EXPECT_EQ(t.start + " " + t.dash + " " + t.end, QString::fromUtf8(c.range));
        EXPECT_EQ(t.total, c.total);
        const RecordCard::Shape& shape = list().shape(row);
        EXPECT_EQ(shape.segments, c.segments);
        EXPECT_EQ(shape.chips, c.chips);
        EXPECT_EQ(!shape.note.isEmpty(), c.note);
        EXPECT_EQ(list().row(row).noteLines, c.note ? 1 : 0);
    }
    // The note's tags are text.
    EXPECT_TRUE(RecordCard::noteText(noted.note(), 500).first().contains("<b>x</b>"));
}

TEST_F(HistoryPage, ALongNoteTakesTwoLinesCutAtTheEnd) {
    const QString note = QString("word ").repeated(200).trimmed();
    const QStringList lines = RecordCard::noteText(note, 300);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
    EXPECT_EQ(RecordCard::noteLines(note, 300), 2);
    EXPECT_EQ(RecordCard::noteLines("short", 300), 1);
    EXPECT_EQ(RecordCard::noteLines("a\nb", 300), 2);
    EXPECT_EQ(RecordCard::noteText("a\nb", 300), (QStringList{"a", "b"}));
    EXPECT_EQ(RecordCard::noteLines("", 300), 0);
    // A card grows by one line for the second.
    RecordCard::Shape shape{true, true, note};
    EXPECT_GT(RecordCard::height(shape, 2), RecordCard::height(shape, 1));
}

TEST_F(HistoryPage, EveryRowIsAnElementToAssistiveTechnology) {
    open({finished("a", local(2025, 1, 6, 9, 5), 35), finished("b", local(2025, 1, 5, 9, 0), 0)});
    QAccessibleInterface* listIface = QAccessible::queryAccessibleInterface(&list());
    ASSERT_NE(listIface, nullptr);
    ASSERT_EQ(listIface->childCount(), 4);

    QAccessibleInterface* header = listIface->child(0);
    EXPECT_EQ(header->role(), QAccessible::Heading);
    EXPECT_EQ(header->text(QAccessible::Name), "Today, 1 session · 35 min");
    EXPECT_EQ(listIface->child(2)->text(QAccessible::Name), "Yesterday, 1 session · 0 min");

    QAccessibleInterface* card = listIface->child(1);
    EXPECT_EQ(card->role(), QAccessible::Button);
    EXPECT_EQ(card->text(QAccessible::Name),
              QString::fromUtf8("9:05\u202FAM – 9:40\u202FAM, 35 min, Editor 35 min"));
    EXPECT_EQ(card->text(QAccessible::Description), "Shows the detailed activity flow");
    EXPECT_EQ(listIface->child(3)->text(QAccessible::Name),
              QString::fromUtf8("9:00\u202FAM – 9:00\u202FAM, 0 sec, No activity recorded"));
    EXPECT_EQ(listIface->indexOfChild(card), 1);
    EXPECT_EQ(card->parent(), listIface);
    const QRect onScreen = card->rect();
    EXPECT_EQ(listIface->childAt(onScreen.center().x(), onScreen.center().y()), card);

    // Pressing the element opens the record, as a click does.
    QAccessibleActionInterface* action = card->actionInterface();
    ASSERT_NE(action, nullptr);
    action->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(page->selected());
    EXPECT_EQ(page->selected()->id, "a");

    // The overview's line is one element, its strip one with its times.
    QAccessibleInterface* headline =
        QAccessible::queryAccessibleInterface(page->overview()->headline());
    EXPECT_EQ(headline->text(QAccessible::Name), "35 min, Focused 1 time today");
    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(page->overview()->strip());
    EXPECT_EQ(strip->text(QAccessible::Name), "Today's Time by App");
    EXPECT_EQ(strip->text(QAccessible::Value), "Editor 35 min");
}

TEST_F(HistoryPage, KoreanTexts) {
    store(
        {finished("a", local(2025, 1, 6, 9, 5), 35), finished("old", local(2025, 1, 3, 9, 0), 1)});
    ModelHarness::store->setText(vorodudov::AppLanguage::key, "ko");
    model = makeModel();
    page = std::make_unique<HistoryView>(*model);
    page->setTimeZone(pageZone());
    page->resize(700, 640);
    page->show();
    model->setRecordingEnabled(false);
    EXPECT_EQ(list().title(0), QString::fromUtf8("오늘"));
    EXPECT_EQ(list().counts(0), QString::fromUtf8("세션 1회 · 35분"));
    EXPECT_EQ(list().title(2), QString::fromUtf8("1월 3일 금요일"));
    EXPECT_EQ(page->overview()->headline()->countText(), QString::fromUtf8("오늘 1번 집중했어요"));
    EXPECT_EQ(page->banner()->settingsButton()->text(), QString::fromUtf8("설정 열기"));
    EXPECT_EQ(RecordCard::texts(list().record(1), pageZone()).start,
              QString::fromUtf8("오전 9:05"));

    // A change of language rewrites the page.
    model->setLanguage(vorodudov::AppLanguage::en);
    EXPECT_EQ(list().title(0), "Today");
    EXPECT_EQ(page->banner()->settingsButton()->text(), "Open Settings");
}

// The stored records are decoded after the page may already show: it shows
// them when they arrive.
TEST_F(HistoryPage, RecordsThatArriveAfterThePageAreShown) {
    store({finished("a", local(2025, 1, 6, 9, 0), 20), finished("b", local(2025, 1, 5, 9, 0), 30)});
    model = makeLoadingModel();
    page = std::make_unique<HistoryView>(*model, [] {});
    page->setTimeZone(pageZone());
    page->resize(700, 640);
    page->show();
    ASSERT_FALSE(model->recordsLoaded());
    EXPECT_EQ(blockNames(*page), (QStringList{"overview", "empty"}));
    QSignalSpy arrived(model.get(), &TolviModel::recordsChanged);
    ASSERT_TRUE(arrived.wait(5000));
    QApplication::processEvents();
    EXPECT_EQ(blockNames(*page), (QStringList{"overview", "days"}));
    EXPECT_GT(list().rowCount(), 2);
}
