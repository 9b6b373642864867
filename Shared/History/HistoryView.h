#pragma once

#include <QDate>
#include <QList>
#include <QPointer>
#include <QTimeZone>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "Core/FocusRecord.h"
#include "Core/FocusSession.h"
#include "Core/Instant.h"
#include "Shared/History/AppPalette.h"

class QScrollArea;

namespace tolvi {

class HistoryEmptyState;
class LiveCard;
class NativeSheet;
class RecordDetail;
class RecordList;
class RecordingOffBanner;
class TodayOverview;
class TolviModel;

// The history page: one scrolling column of today's overview, the banner
// while recording is off, the card of the record being written, the empty
// state, and the finished records by day as cards. A card opens the record's
// detail in a sheet. The page only reads the model.
//
// The blocks at the top are widgets; the days and their cards are painted
// rows of one widget, so a list of any length costs little.
class HistoryView : public QWidget {
    Q_OBJECT
public:
    // Without a way to the settings window "Open Settings" does nothing.
    explicit HistoryView(TolviModel& model, QWidget* parent = nullptr);
    HistoryView(TolviModel& model, std::function<void()> openSettings, QWidget* parent = nullptr);
    ~HistoryView() override;

    // ---- the page's rules, pure ----

    // The records of one local day, latest start first.
    struct Day {
        QDate day;
        QList<vorodudov::FocusRecord> records;
    };
    // The records by the local day of their start in `zone` (a record that
    // runs past midnight stays on the day it started), latest day first;
    // inside a day latest start first, equal starts in the list's order.
    static QList<Day> days(const QList<vorodudov::FocusRecord>& records, const QTimeZone& zone);
    // "Today", "Yesterday", else the month, day and weekday in the interface language.
    static QString title(QDate day, vorodudov::Instant now, const QTimeZone& zone);
    // The records' credited seconds cut to whole seconds, in whole minutes.
    // A sum that is not finite counts as 0; one beyond 64 bits is clamped.
    static std::int64_t minutes(const QList<vorodudov::FocusRecord>& records);
    // The record being written, shown only while recording is on and a
    // focus phase runs.
    static std::optional<vorodudov::FocusRecord> live(
        bool recordingEnabled, const vorodudov::FocusSession& session,
        const std::optional<vorodudov::FocusRecord>& current);
    // The finished records that started on today's local date, in list order.
    static QList<vorodudov::FocusRecord> todayRecords(const QList<vorodudov::FocusRecord>& records,
                                                      vorodudov::Instant now,
                                                      const QTimeZone& zone);
    // The local date of `instant` in `zone`; an invalid date when it has none.
    static QDate localDate(vorodudov::Instant instant, const QTimeZone& zone);

    static constexpr int kColumnWidth = 620;
    static constexpr int kSidePadding = 20;
    static constexpr int kTopPadding = 16;
    static constexpr int kBottomPadding = 28;
    static constexpr int kSpacing = 28;

    // ---- the page ----

    // The zone days and times are read in; the system's unless set (tests).
    QTimeZone timeZone() const { return zone_; }
    void setTimeZone(const QTimeZone& zone);

    // Opens the detail sheet of a copy of `record`, as a pressed card does.
    void open(const vorodudov::FocusRecord& record);
    // The record whose detail is open.
    const std::optional<vorodudov::FocusRecord>& selected() const { return selected_; }

    // The parts, as they are now (null while not shown).
    QScrollArea* scrollArea() const { return scroll_; }
    TodayOverview* overview() const { return overview_; }
    RecordingOffBanner* banner() const;
    LiveCard* liveCard() const { return liveCard_; }
    HistoryEmptyState* emptyState() const;
    RecordList* recordList() const { return list_; }
    NativeSheet* detailSheet() const;
    RecordDetail* detail() const;
    // The page's colours: the finished records followed by the live one.
    const AppPalette& pagePalette() const { return palette_; }
    // The widgets of the column, top to bottom, as they stand.
    QList<QWidget*> blocks() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    // Everything anew: the days, the palette and the blocks.
    void rebuild();
    // The blocks above the days and the palette, for a change of the live record.
    void rebuildTop();
    void liveMayHaveChanged();
    void currentChanged();
    void checkDay();
    void layoutColumn();
    void closeDetail();
    AppPalette makePalette() const;

    TolviModel& model_;
    std::function<void()> openSettings_;
    QTimeZone zone_;

    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    TodayOverview* overview_ = nullptr;
    RecordingOffBanner* banner_ = nullptr;
    LiveCard* liveCard_ = nullptr;
    HistoryEmptyState* empty_ = nullptr;
    RecordList* list_ = nullptr;

    QList<vorodudov::FocusRecord> records_;
    AppPalette::Totals recordTotals_;
    std::optional<vorodudov::FocusRecord> live_;
    AppPalette palette_;
    QDate builtFor_;

    std::optional<vorodudov::FocusRecord> selected_;
    QPointer<NativeSheet> sheet_;
};

}  // namespace tolvi
