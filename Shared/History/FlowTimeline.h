#pragma once

#include <QAccessible>
#include <QHash>
#include <QList>
#include <QTimeZone>
#include <QWidget>
#include <optional>

#include "Core/FocusRecord.h"
#include "Core/Instant.h"
#include "Shared/History/AppPalette.h"
#include "Shared/History/FlowSegment.h"

namespace tolvi {

class Spring;

// One record against clock time: a strip of the whole record, the ticks of
// the clock, and a lane per application in which each stretch of use is a
// block at its real start and end. Pointing at a block or clicking it
// selects it (never cleared), and the readout below tells which
// application it was, from when to when and for how long. Painted in one
// widget, however many stretches the record holds.
class FlowTimeline : public QWidget {
    Q_OBJECT
public:
    FlowTimeline(vorodudov::FocusRecord record, AppPalette palette, qreal labelWidth,
                 QTimeZone zone, QWidget* parent = nullptr);
    ~FlowTimeline() override;

    static constexpr qreal kOverviewHeight = 34;
    static constexpr qreal kAxisHeight = 24;
    static constexpr qreal kDividerHeight = 1;
    static constexpr qreal kLaneHeight = 40;
    static constexpr qreal kLeadingPadding = 12;
    static constexpr qreal kTrailingPadding = 14;
    static constexpr qreal kRadius = 12;
    static constexpr qreal kBlockTop = 9;
    static constexpr qreal kBlockHeight = 22;
    static constexpr qreal kMinimumBlockWidth = 3;
    static constexpr qreal kBlockRadius = 4;
    static constexpr qreal kLabelClearance = 34;
    static constexpr qreal kReadoutGap = 12;
    static constexpr qreal kReadoutHeight = 32;
    // A record damaged to span years must not ask for millions of ticks.
    static constexpr int kMaxTicks = 100;

    // ---- the rules, pure ----

    // From the first segment's start (the record's start without segments)
    // to the later of the last segment's end (the record's end) and a
    // minute after the start.
    struct Domain {
        vorodudov::Instant start;
        vorodudov::Instant end;
    };
    static Domain domain(const vorodudov::FocusRecord& record, const QList<FlowSegment>& segments);
    // Instants from the first at or after `from` on which the local clock
    // in `zone` (its offset at `from`) stands on a whole step, up to and
    // including `to`; the step is the first of 1, 2, 5, 10, 15, 30, 60 and
    // 120 minutes that gives at most five steps, else 240 minutes.
    static QList<vorodudov::Instant> ticks(vorodudov::Instant from, vorodudov::Instant to,
                                           const QTimeZone& zone);
    // The step ticks() uses for a span of `seconds`.
    static double tickStep(double seconds);

    struct Lane {
        QString app;
        QList<FlowSegment> segments;
        bool operator==(const Lane&) const = default;
    };
    // One lane per application in order of first appearance, each with its
    // segments in list order.
    static QList<Lane> lanes(const QList<FlowSegment>& segments);
    // The lanes of applications, unobserved time left out.
    static int appCount(const QList<Lane>& lanes);
    static double laneTotal(const Lane& lane);
    // Where `t` lies on a track `width` wide.
    static qreal position(vorodudov::Instant t, const Domain& domain, qreal width);
    // A segment's block on a track `width` wide, in the lane's frame; an
    // empty rectangle when its times are not finite.
    static QRectF blockRect(const FlowSegment& segment, const Domain& domain, qreal width);

    // ---- the view ----

    const vorodudov::FocusRecord& record() const { return record_; }
    const QList<FlowSegment>& segments() const { return segments_; }
    const QList<Lane>& laneList() const { return lanes_; }
    const QList<vorodudov::Instant>& tickList() const { return ticks_; }
    const Domain& timeDomain() const { return domain_; }

    qreal labelWidth() const { return labelWidth_; }
    qreal trackLeft() const { return kLeadingPadding + labelWidth_; }
    qreal trackWidth() const;
    qreal cardHeight() const;
    QRectF laneRect(int lane) const;
    // A block in the widget's frame.
    QRectF blockRect(int lane, int index) const;
    // The block under `point` (lane, index in the lane); the later one where
    // blocks overlap.
    std::optional<std::pair<int, int>> blockAt(const QPointF& point) const;
    // Tick labels that show: their text and left edge, in the widget's frame.
    struct TickLabel {
        QString text;
        qreal x;
    };
    QList<TickLabel> tickLabels() const;

    const std::optional<FlowSegment>& selected() const { return selected_; }
    void select(const FlowSegment& segment);
    // How far the last change of selection has come, 0 to 1.
    qreal selectionProgress() const { return progress_; }

    // The readout's texts: the hint, or name and "start – end · duration".
    QString readoutName() const;
    QString readoutTimes() const;
    QString spokenReadout() const;
    // "%lld apps" with the count.
    QString appsText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void paintLane(QPainter& painter, int lane, const QRect& area);
    void paintReadout(QPainter& painter);
    qreal blockEmphasis(const FlowSegment& segment) const;
    void resetAccessibility();

    vorodudov::FocusRecord record_;
    AppPalette palette_;
    qreal labelWidth_;
    QTimeZone zone_;
    QList<FlowSegment> segments_;
    Domain domain_;
    QList<vorodudov::Instant> ticks_;
    QList<Lane> lanes_;

    std::optional<FlowSegment> selected_;
    std::optional<FlowSegment> previous_;
    Spring* spring_ = nullptr;
    qreal progress_ = 1;

    QHash<int, QAccessible::Id> accessibleParts_;
    friend class FlowTimelineAccessible;
};

}  // namespace tolvi
