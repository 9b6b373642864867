#pragma once

#include <QList>
#include <QWidget>
#include <cstdint>

#include "Core/FocusRecord.h"
#include "Core/Instant.h"
#include "Shared/History/AppPalette.h"

namespace tolvi {

class AppChips;
class FlowStrip;

// The line that sums up the day: the focused minutes, large, and how many
// sessions were finished. One element to assistive technology.
class OverviewHeadline : public QWidget {
    Q_OBJECT
public:
    OverviewHeadline(std::int64_t minutes, qsizetype count, QWidget* parent = nullptr);

    QString minutesText() const { return minutes_; }
    QString unitText() const { return unit_; }
    QString countText() const { return count_; }
    // The texts joined, as they are read out.
    QString spokenText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString minutes_;
    QString unit_;
    QString count_;
};

// The top of the history page: today's focused minutes and finished
// sessions, and when anything was recorded today a strip and chips of the
// time per application.
class TodayOverview : public QWidget {
    Q_OBJECT
public:
    // `records`: today's finished records; `now` places the strip (its times
    // carry no meaning).
    TodayOverview(QList<vorodudov::FocusRecord> records, AppPalette palette, vorodudov::Instant now,
                  QWidget* parent = nullptr);

    // Seconds per application over `records`, most first, equal seconds by
    // name (code points of the composed forms); unobserved time stays.
    static QList<vorodudov::FocusRecord::Entry> totals(
        const QList<vorodudov::FocusRecord>& records);

    static constexpr int kPadding = 4;
    static constexpr int kSpacing = 14;
    static constexpr int kStripHeight = 10;

    // New colours, the same records.
    void setAppPalette(const AppPalette& palette);

    OverviewHeadline* headline() const { return headline_; }
    FlowStrip* strip() const { return strip_; }
    AppChips* chips() const { return chips_; }

private:
    void buildChips();

    QList<vorodudov::FocusRecord::Entry> totals_;
    OverviewHeadline* headline_ = nullptr;
    FlowStrip* strip_ = nullptr;
    AppChips* chips_ = nullptr;
};

}  // namespace tolvi
