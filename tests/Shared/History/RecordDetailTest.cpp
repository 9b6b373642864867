#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>
#include <QTextCursor>

#include "Shared/History/AppTotals.h"
#include "Shared/History/FlowTimeline.h"
#include "Shared/History/RecordDetail.h"
#include "Shared/Design/Appearance.h"
#include "tests/Shared/History/PageFixture.h"
#include "tests/Shared/History/ViewFixture.h"

using namespace tolvi;
using namespace tolvi::test;
using vorodudov::ActivityName;
using vorodudov::ActivitySpan;
using vorodudov::FocusRecord;
using vorodudov::Instant;

namespace {

const Instant nine = local(2025, 1, 6, 9, 0);

// A detail 760 wide, as the sheet holds it, shown.
struct Shown {
    explicit Shown(const FocusRecord& record, AppPalette palette = {})
        : detail(record, std::move(palette), pageZone()) {
        detail.setPalette(Appearance::palette(false));
        detail.resize(760, 580);
        detail.show();
        QApplication::processEvents();
    }
    RecordDetail detail;
};

QStringList titles(const RecordDetail& d) {
    QStringList out;
    for (SectionTitle* t : d.sectionTitles()) out << t->text();
    return out;
}

FocusRecord working() {
    FocusRecord r("work", nine);
    r.credit("Editor", nine, nine + 600);
    r.credit("Browser", nine + 600, nine + 660);
    r.credit(ActivityName::unobserved, nine + 660, nine + 700);
    r.credit("Editor", nine + 700, nine + 1000);
    return r;
}

void move(QWidget* w, QPointF at) {
    QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

}  // namespace

class RecordDetailView : public ViewTest {
protected:
    void SetUp() override { language.emplace("en"); }
    void TearDown() override { language.reset(); }
    std::optional<LanguageScope> language;
};

TEST_F(RecordDetailView, HeaderAndSectionsByWhatTheRecordHolds) {
    // Nothing at all: the header alone, no strip, no applications.
    {
        Shown shown(FocusRecord("bare", nine));
        RecordDetailHeader* h = shown.detail.header();
        EXPECT_EQ(h->dateText(), "Monday, Jan 6");
        EXPECT_EQ(h->startText(), "9:00\u202FAM");
        EXPECT_EQ(h->endText(), "9:00\u202FAM");
        EXPECT_EQ(h->summaryText(), "0 sec focus · 0 apps");
        EXPECT_FALSE(h->hasStrip());
        EXPECT_TRUE(titles(shown.detail).isEmpty());
    }
    // Totals stored without a time line: no flow section; the header strip
    // lays the totals end to end from the start.
    {
        FocusRecord old("old", nine);
        old.apps = {{"Editor", 1500}, {ActivityName::unobserved, 60}, {"Tolvi", 30}};
        Shown shown(old);
        RecordDetailHeader* h = shown.detail.header();
        EXPECT_EQ(h->summaryText(), "26 min focus · 2 apps");
        EXPECT_EQ(h->endText(), "9:26\u202FAM");
        EXPECT_TRUE(h->hasStrip());
        EXPECT_EQ(h->stripRect().height(), 6);
        EXPECT_EQ(titles(shown.detail), QStringList{"Time in Apps"});
        EXPECT_EQ(shown.detail.timeline(), nullptr);
    }
    // Note, time line, totals and lines: every section, in order.
    {
        FocusRecord full = working();
        full.titles = QList<vorodudov::TitleSighting>{{"Quarterly report", 5}};
        full.evidence = {"First line", "Second line"};
        Shown shown(full);
        EXPECT_EQ(titles(shown.detail),
                  (QStringList{"Summary", "Activity Flow", "Time in Apps", "Read from Screen"}));
        EXPECT_EQ(shown.detail.header()->summaryText(), "16 min focus · 2 apps");
        EXPECT_EQ(shown.detail.evidenceRows().size(), 2);
        ASSERT_NE(shown.detail.timeline(), nullptr);
        EXPECT_EQ(shown.detail.timeline()->labelWidth(), 148);
        for (SectionTitle* t : shown.detail.sectionTitles()) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(t);
            EXPECT_EQ(a->role(), QAccessible::Heading);
            EXPECT_EQ(a->text(QAccessible::Name), t->text());
        }
        QAccessibleInterface* header = QAccessible::queryAccessibleInterface(shown.detail.header());
        EXPECT_EQ(
            header->text(QAccessible::Name),
            QString::fromUtf8("Monday, Jan 6, 9:00\u202FAM – 9:16\u202FAM, 16 min focus · "
                              "2 apps, Editor 15 min, Browser 1 min, Unobserved time 40 sec"));
        EXPECT_EQ(header->childCount(), 0);
    }
}

TEST_F(RecordDetailView, TimeInAppsRanksAndScalesTheBars) {
    FocusRecord r("r", nine);
    r.apps = {{"Editor", 3600}, {"Mail", 5}, {ActivityName::unobserved, 1800}};
    Shown shown(r);
    AppTotals* totals = shown.detail.totals();
    ASSERT_NE(totals, nullptr);
    ASSERT_EQ(totals->entries().size(), 3);
    EXPECT_EQ(totals->entries()[1].key, ActivityName::unobserved);
    const qreal full = totals->barRect(0).width();
    EXPECT_NEAR(totals->barRect(1).width(), full / 2, 0.01);
    EXPECT_EQ(totals->barRect(2).width(), AppTotals::kMinimumBar);
    EXPECT_EQ(totals->barRect(0).right(),
              totals->width() - AppTotals::kSpacing - totals->durationWidth());
    EXPECT_EQ(totals->height(), 3 * 20 + 2 * 10);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(totals);
    ASSERT_EQ(a->childCount(), 3);
    EXPECT_EQ(a->child(0)->text(QAccessible::Name), "Editor, 60 min");
    EXPECT_EQ(a->child(1)->text(QAccessible::Name), "Unobserved time, 30 min");
    EXPECT_EQ(a->child(2)->text(QAccessible::Name), "Mail, 5 sec");

    // Unobserved time is named in the quieter secondary colour, an
    // application in the primary one: its strongest ink stands out less.
    const QImage picture = totals->grab().toImage();
    const QColor ground = totals->palette().color(QPalette::Window);
    const auto ink = [&](int row) {
        const QRectF name(AppTotals::kIconSize + AppTotals::kSpacing, totals->rowRect(row).top(),
                          AppTotals::kNameWidth, AppTotals::kRowHeight);
        int strongest = 0;
        for (int y = int(name.top()); y < int(name.bottom()); ++y) {
            for (int x = int(name.left()); x < int(name.right()); ++x) {
                strongest = std::max(
                    strongest, std::abs(qGray(picture.pixel(x, y)) - qGray(ground.rgb())));
            }
        }
        return strongest;
    };
    EXPECT_GT(ink(0), 100);
    EXPECT_LT(ink(1), ink(0) * 3 / 4) << ink(1) << " against " << ink(0);
}

TEST_F(RecordDetailView, SummaryAndScreenLinesAreSelectedAndCopied) {
    FocusRecord r = working();
    r.titles = QList<vorodudov::TitleSighting>{{"<b>x</b>", 5}};
    r.evidence = {"<b>x</b> and more text that keeps going for a while", "Second"};
    Shown shown(r);
    ASSERT_NE(shown.detail.summary(), nullptr);
    EXPECT_TRUE(shown.detail.summary()->toPlainText().contains("<b>x</b>"));

    QLabel* line = shown.detail.evidenceRows().first()->label();
    EXPECT_EQ(line->textFormat(), Qt::PlainText);
    EXPECT_TRUE(line->wordWrap());
    line->setFocus();
    line->setSelection(0, 8);
    QTest::keyClick(line, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "<b>x</b>");

    SelectableText* summary = shown.detail.summary();
    summary->setFocus();
    QTextCursor all(summary->document());
    all.select(QTextCursor::Document);
    summary->setTextCursor(all);
    QTest::keyClick(summary, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), r.note());

    // The dot sits 4 above the first baseline.
    EvidenceRow* row = shown.detail.evidenceRows().first();
    EXPECT_EQ(row->dotRect().bottom(), QFontMetricsF(line->font()).ascent() - 4);
    // A long line wraps rather than being cut.
    EXPECT_GT(row->heightForWidth(200), row->heightForWidth(700));
}

TEST_F(RecordDetailView, TheTimelineSelectsWhatThePointerMeetsAndKeepsIt) {
    Shown shown(working(), AppPalette({"Editor", "Browser"}));
    FlowTimeline* tl = shown.detail.timeline();
    ASSERT_NE(tl, nullptr);
    ASSERT_EQ(tl->laneList().size(), 3);
    EXPECT_EQ(tl->appsText(), "2 apps");
    EXPECT_EQ(tl->height(), int(34 + 24 + 1 + 3 * 40 + 2 + 12 + 32));
    EXPECT_EQ(tl->trackLeft(), 160);
    EXPECT_EQ(tl->trackWidth(), tl->width() - 160 - 14);
    EXPECT_FALSE(tl->selected());
    EXPECT_EQ(tl->readoutName(), "Hover over a bar to see when it was.");

    // Entering the browser's block selects it.
    const QRectF browser = tl->blockRect(1, 0);
    move(tl, browser.center());
    ASSERT_TRUE(tl->selected());
    EXPECT_EQ(tl->selected()->app, "Browser");
    EXPECT_EQ(tl->readoutName(), "Browser");
    EXPECT_EQ(tl->readoutTimes(), QString::fromUtf8("9:10:00\u202FAM – 9:11:00\u202FAM · 1 min"));
    // Leaving the block, and the timeline, keeps it.
    move(tl, QPointF(5, 5));
    EXPECT_EQ(tl->selected()->app, "Browser");

    // A click selects too; where blocks overlap the later one wins.
    QTest::mouseClick(tl, Qt::LeftButton, {}, tl->blockRect(0, 1).center().toPoint());
    EXPECT_EQ(tl->selected()->id, 3);
    const auto hit = tl->blockAt(tl->blockRect(0, 0).topLeft() + QPointF(1, 1));
    ASSERT_TRUE(hit);
    EXPECT_EQ(*hit, (std::pair{0, 0}));
    EXPECT_FALSE(tl->blockAt(QPointF(tl->trackLeft() + 1, tl->laneRect(0).top() + 2)));

    // The readout is one element; so is each lane.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(tl);
    ASSERT_EQ(a->childCount(), 6);
    EXPECT_EQ(a->child(0)->text(QAccessible::Value),
              "Editor 15 min, Browser 1 min, Unobserved time 40 sec");
    EXPECT_EQ(a->child(1)->text(QAccessible::Name), "2 apps");
    EXPECT_EQ(a->child(2)->text(QAccessible::Name), "Editor, 15 min");
    EXPECT_EQ(a->child(5)->text(QAccessible::Name),
              QString::fromUtf8("Editor, 9:11:40\u202FAM – 9:16:40\u202FAM · 5 min"));
}

TEST_F(RecordDetailView, TickLabelsKeepClearOfTheTrailingEdge) {
    // 9:00 to 9:05: six ticks; the last stands at the very end and has no label.
    FocusRecord r("r", nine);
    r.credit("Editor", nine, nine + 300);
    Shown shown(r);
    FlowTimeline* tl = shown.detail.timeline();
    ASSERT_NE(tl, nullptr);
    EXPECT_EQ(tl->tickList().size(), 6);
    const QList<FlowTimeline::TickLabel> labels = tl->tickLabels();
    ASSERT_EQ(labels.size(), 5);
    EXPECT_EQ(labels.first().text, "9:00\u202FAM");
    EXPECT_EQ(labels.first().x, tl->trackLeft() + 3);
}
