#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

#include <QLabel>
#include <QScrollArea>

#include "Shared/History/FlowStrip.h"
#include "Shared/History/FlowTimeline.h"
#include "Shared/History/HistoryEmptyState.h"
#include "Shared/History/LiveCard.h"
#include "Shared/History/RecordDetail.h"
#include "Shared/History/RecordingOffBanner.h"
#include "Shared/History/TodayOverview.h"
#include "Shared/Design/DezedEdire.h"
#include "Shared/Design/Theme.h"
#include "tests/Shared/History/PageFixture.h"
#include "tests/Shared/History/ViewFixture.h"
#include "tests/support/WrappedLabels.h"

using namespace tolvi;
using namespace tolvi::test;
using vorodudov::ActivityName;
using vorodudov::ActivitySpan;
using vorodudov::FocusRecord;
using vorodudov::Instant;

namespace {

// The colour of the page's pixel at `at`, a point of `widget`.
QColor pageColor(const QImage& shot, HistoryView& page, QWidget* widget, QPointF at) {
    const QPointF p = QPointF(widget->mapTo(&page, at.toPoint())) + (at - at.toPoint());
    return pixel(shot, p.x(), p.y());
}

// A record whose tags must reach the screen as text: in its note, its
// application's name and its screen lines.
FocusRecord tagged(Instant start) {
    FocusRecord r("tagged", start);
    r.credit("<b>x</b>", start, start + 300);
    r.credit("Editor", start + 300, start + 900);
    r.titles = QList<vorodudov::TitleSighting>{{"<b>x</b>", 4}};
    r.evidence = {"<b>x</b>"};
    return r;
}

}  // namespace

class HistoryShots : public PageFixture {
protected:
    // The page in one look, after `act`, grabbed and kept.
    QImage shoot(const Look& look, const QString& name, const QList<FocusRecord>& records,
                 const std::function<void()>& act) {
        ModelHarness::store->setText(vorodudov::AppLanguage::key,
                                     QString::fromLatin1(look.language));
        open(records, look.dark);
        act();
        QApplication::processEvents();
        const QImage shot = grab(*page, lookPalette(look.dark).color(QPalette::Base));
        saveShot(shot, name + look.suffix());
        return shot;
    }
};

// With nothing recorded and recording off: the banner's fill over the page,
// and the empty state under it.
TEST_F(HistoryShots, EmptyPageWithRecordingOff) {
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.suffix().toStdString());
        const QImage shot =
            shoot(look, "history-empty", {}, [this] { model->setRecordingEnabled(false); });
        const QPalette colors = lookPalette(look.dark);
        const QColor base = colors.color(QPalette::Base);
        // Left of the symbol, inside the 14 of padding, mid height.
        RecordingOffBanner* banner = page->banner();
        ASSERT_NE(banner, nullptr);
        EXPECT_TRUE(near(pageColor(shot, *page, banner, QPointF(6, banner->height() / 2.0)),
                         blend(base, Theme::primary(colors), 0.04), 2));
        // Outside the banner's rounded corner the page shows.
        EXPECT_TRUE(near(pageColor(shot, *page, banner, QPointF(0.5, 0.5)), base, 2));
        ASSERT_NE(page->emptyState(), nullptr);
        EXPECT_GT(page->emptyState()->y(), banner->geometry().bottom());
        // The banner's text and the empty state's description are secondary:
        // their darkest ink is the primary colour at half strength.
        const QColor secondaryInk = blend(base, Theme::primary(colors), 0.5);
        for (QWidget* holder :
             {static_cast<QWidget*>(banner), static_cast<QWidget*>(page->emptyState())}) {
            QLabel* text = nullptr;
            for (QLabel* label : holder->findChildren<QLabel*>()) {
                if (label->wordWrap() && label->text().size() > 20) text = label;
            }
            ASSERT_NE(text, nullptr);
            int strongest = 0;
            QColor ink = base;
            const QRect r(text->mapTo(page.get(), QPoint(0, 0)), text->size());
            for (int y = r.top(); y <= r.bottom(); ++y) {
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    const int d = std::abs(c.lightness() - base.lightness());
                    if (d > strongest) {
                        strongest = d;
                        ink = c;
                    }
                }
            }
            EXPECT_TRUE(near(ink, secondaryInk, 12)) << text->text().toStdString();
        }
        page.reset();
        model.reset();
    }
}

// In a narrow window (the studio is 360 wide at the least) the banner's text
// takes four lines or more: the banner grows with them, as does every other
// wrapping text of the page.
TEST_F(HistoryShots, NarrowWindowsKeepEveryLineOfTheBanner) {
    for (const char* language : {"en", "ko"}) {
        for (const int width : {360, 480, 620}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(language).arg(width).toStdString());
            shoot({language, false}, "history-width", {},
                  [this] { model->setRecordingEnabled(false); });
            page->resize(width, 640);
            QApplication::processEvents();
            RecordingOffBanner* banner = page->banner();
            ASSERT_NE(banner, nullptr);
            expectWrappedLabelsFit(*page);
            const QImage shot = grab(*page, lookPalette(false).color(QPalette::Base));
            saveShot(shot, QStringLiteral("history-width-%1-%2").arg(language).arg(width));
            // The last line lies inside the banner's fill, above its bottom padding.
            QLabel* text = nullptr;
            for (QLabel* label : banner->findChildren<QLabel*>()) {
                if (label->wordWrap()) text = label;
            }
            ASSERT_NE(text, nullptr);
            EXPECT_LE(text->geometry().bottom(), banner->height() - 10);
            page.reset();
            model.reset();
        }
    }
}

// A full page: the live card, today's records and yesterday's. The live
// card's border and fill, the overview strip's first colour, and the tags
// of a note painted as they were written.
TEST_F(HistoryShots, FullPageWithLiveCard) {
    const Instant nine = local(2025, 1, 6, 9, 0);
    QList<FocusRecord> records{finished("a", nine, 35, "Editor"), tagged(local(2025, 1, 6, 11, 0)),
                               finished("y", local(2025, 1, 5, 14, 0), 50, "Browser")};
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.suffix().toStdString());
        const QImage shot = shoot(look, "history-full", records, [this] {
            FocusRecord live("live", clock.now());
            live.credit("Mail", clock.now(), clock.now() + 90);
            recordLive(live);
        });
        const QPalette colors = lookPalette(look.dark);
        const QColor base = colors.color(QPalette::Base);

        LiveCard* card = page->liveCard();
        ASSERT_NE(card, nullptr);
        const QColor sand = DezedEdire::sand();
        const QColor fill = blend(base, sand, 0.10);
        // The 1-pixel border inside the edge, then the fill inside it.
        EXPECT_TRUE(near(pageColor(shot, *page, card, QPointF(0.5, card->height() / 2.0)),
                         blend(fill, sand, 0.35), 3));
        EXPECT_TRUE(near(pageColor(shot, *page, card, QPointF(4, card->height() / 2.0)), fill, 2));

        // Today's strip starts with the application of most time, full colour.
        TodayOverview* overview = page->overview();
        FlowStrip* strip = overview->strip();
        ASSERT_NE(strip, nullptr);
        const QColor editor = page->pagePalette()["Editor"];
        EXPECT_TRUE(
            near(pageColor(shot, *page, strip, QPointF(8, strip->height() / 2.0)), editor, 3));

        // The note is drawn as written, tags and all.
        const int row = list().cardRow(0);
        ASSERT_GE(row, 0);
        EXPECT_EQ(list().record(row).id, "tagged");
        EXPECT_TRUE(list().shape(row).note.contains("<b>x</b>"));
        EXPECT_TRUE(RecordCard::noteText(list().shape(row).note, 400).first().contains("<b>x</b>"));
        page.reset();
        model.reset();
    }
}

// The record detail: a faint block of unobserved time and a selected block
// with its border, and names and lines holding tags shown as text.
TEST_F(HistoryShots, DetailWithFaintAndSelectedBlocks) {
    const Instant start = local(2025, 1, 6, 9, 0);
    FocusRecord r = tagged(start);
    r.credit(ActivityName::unobserved, start + 900, start + 1500);
    r.credit("Editor", start + 1500, start + 1800);
    const AppPalette palette = AppPalette::fromTotals(AppPalette::totals({r}));
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.suffix().toStdString());
        LanguageScope language(look.language);
        Backdrop backdrop(look.dark, {760, 640});
        RecordDetail detail(r, palette, pageZone());
        detail.setParent(&backdrop);
        detail.setGeometry(0, 0, 760, 640);
        backdrop.show();
        QApplication::processEvents();
        FlowTimeline* timeline = detail.timeline();
        ASSERT_NE(timeline, nullptr);
        // Lanes: <b>x</b>, Editor, unobserved. Select Editor's first block.
        ASSERT_EQ(timeline->laneList().size(), 3);
        EXPECT_EQ(timeline->laneList()[0].app, "<b>x</b>");
        timeline->select(timeline->laneList()[1].segments[0]);
        // The selection's spring runs on the wall clock; wait for its end.
        ASSERT_TRUE(QTest::qWaitFor([&] { return timeline->selectionProgress() >= 1.0; }, 5000));
        // The timeline in view, and then the grab.
        detail.scrollArea()->ensureWidgetVisible(timeline, 0, 0);
        QApplication::processEvents();
        const QImage shot = backdrop.grabImage();
        saveShot(shot, "history-detail" + look.suffix());

        const QPalette colors = lookPalette(look.dark);
        const QColor card = blend(colors.color(QPalette::Base), Theme::primary(colors), 0.025);
        const auto at = [&](QPointF p) {
            const QPoint top = timeline->mapTo(&backdrop, QPoint(0, 0));
            return pixel(shot, top.x() + p.x(), top.y() + p.y());
        };
        // Probes stand off the middle, where a tick's grid line may run.
        const auto inside = [](const QRectF& r) { return r.center() + QPointF(r.width() / 4, 0); };
        // Faint: 15 % of gray.
        const QRectF faint = timeline->blockRect(2, 0);
        const QColor gray = palette[ActivityName::unobserved];
        EXPECT_TRUE(near(at(inside(faint)), blend(card, gray, 0.15), 3));
        // Selected: 55 % inside, the full colour on the border.
        const QRectF chosen = timeline->blockRect(1, 0);
        const QColor editor = palette["Editor"];
        EXPECT_TRUE(near(at(inside(chosen)), blend(card, editor, 0.55), 3));
        EXPECT_TRUE(near(at(QPointF(inside(chosen).x(), chosen.top() + 0.75)), editor, 12));
        // The unselected block of the same application has no border.
        const QRectF other = timeline->blockRect(1, 1);
        EXPECT_TRUE(near(at(QPointF(inside(other).x(), other.top() + 0.75)),
                         blend(card, editor, 0.30), 12));
        // Tags stay text in the summary and the screen lines.
        EXPECT_TRUE(detail.summary()->toPlainText().contains("<b>x</b>"));
        ASSERT_EQ(detail.evidenceRows().size(), 1);
        EXPECT_EQ(detail.evidenceRows()[0]->label()->text(), "<b>x</b>");
        EXPECT_EQ(detail.evidenceRows()[0]->label()->textFormat(), Qt::PlainText);
    }
}
