#pragma once

#include <QLabel>
#include <QList>
#include <QStringList>
#include <QTextEdit>
#include <QTimeZone>
#include <QWidget>

#include "Core/FocusRecord.h"
#include "Shared/History/AppPalette.h"
#include "Shared/History/FlowSegment.h"

class QScrollArea;

namespace tolvi {

class AppTotals;
class FlowTimeline;

// The top of a record's detail: the date, the clock times, the credited
// time with the number of applications, and the strip. One element to
// assistive technology.
class RecordDetailHeader : public QWidget {
    Q_OBJECT
public:
    RecordDetailHeader(const vorodudov::FocusRecord& record, AppPalette palette,
                       const QTimeZone& zone, QWidget* parent = nullptr);

    static constexpr qreal kSpacing = 6;
    static constexpr qreal kTimeSpacing = 8;
    static constexpr qreal kStripHeight = 6;
    static constexpr qreal kStripGap = 8;

    QString dateText() const { return date_; }
    QString startText() const { return start_; }
    QString endText() const { return end_; }
    // "%@ focus · %lld apps".
    QString summaryText() const { return summary_; }
    bool hasStrip() const { return !segments_.isEmpty(); }
    QRectF stripRect() const;
    // The texts joined, as they are read out; the strip's times after them.
    QString spokenText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString date_;
    QString start_;
    QString dash_;
    QString end_;
    QString summary_;
    QList<FlowSegment> segments_;
    AppPalette palette_;
};

// A section's title: a heading to assistive technology.
class SectionTitle : public QLabel {
    Q_OBJECT
public:
    explicit SectionTitle(const QString& text, QWidget* parent = nullptr);
};

// Text shown as it is, selectable and copyable, wrapping onto as many lines
// as it needs, with `lineSpacing` pixels between lines.
class SelectableText : public QTextEdit {
    Q_OBJECT
public:
    SelectableText(const QString& text, const QFont& font, qreal lineSpacing,
                   QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

// One line read from the screen: a small dot sitting 4 pixels above the
// line's first baseline, then the line, selectable and wrapping.
class EvidenceRow : public QWidget {
    Q_OBJECT
public:
    EvidenceRow(const QString& line, QWidget* parent = nullptr);

    static constexpr qreal kDot = 4;
    static constexpr qreal kSpacing = 10;

    QLabel* label() const { return label_; }
    QRectF dotRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColors();
    QLabel* label_;
};

// A finished record in full, as the sheet shows it: the header, then the
// record's note ("Summary"), its time line ("Activity Flow"), its time per
// application ("Time in Apps") and the lines read from the screen ("Read
// from Screen"), each section left out whole when it has nothing to show.
// It keeps the copy of the record it was given.
class RecordDetail : public QWidget {
    Q_OBJECT
public:
    RecordDetail(vorodudov::FocusRecord record, AppPalette palette, QTimeZone zone,
                 QWidget* parent = nullptr);

    static constexpr int kPadding = 24;
    static constexpr int kSpacing = 28;
    static constexpr int kSectionSpacing = 12;
    static constexpr qreal kLabelWidth = 148;

    // The sections a record shows, by their title keys, in order.
    static QStringList sections(const vorodudov::FocusRecord& record);

    const vorodudov::FocusRecord& record() const { return record_; }
    QScrollArea* scrollArea() const { return scroll_; }
    RecordDetailHeader* header() const { return header_; }
    QList<SectionTitle*> sectionTitles() const { return titles_; }
    SelectableText* summary() const { return summary_; }
    FlowTimeline* timeline() const { return timeline_; }
    AppTotals* totals() const { return totals_; }
    QList<EvidenceRow*> evidenceRows() const { return evidence_; }

private:
    QWidget* section(const QString& key, QWidget* content);

    vorodudov::FocusRecord record_;
    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    RecordDetailHeader* header_ = nullptr;
    QList<SectionTitle*> titles_;
    SelectableText* summary_ = nullptr;
    FlowTimeline* timeline_ = nullptr;
    AppTotals* totals_ = nullptr;
    QList<EvidenceRow*> evidence_;
};

}  // namespace tolvi
