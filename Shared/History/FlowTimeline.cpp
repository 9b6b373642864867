#include "Shared/History/FlowTimeline.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "Core/AppLanguage.h"
#include "Core/LocaleText.h"
#include "Shared/History/AppIconView.h"
#include "Shared/History/AppIcons.h"
#include "Shared/History/FlowStrip.h"
#include "Shared/History/SpokenDuration.h"
#include "Shared/Design/Spring.h"
#include "Shared/Design/Theme.h"
#include "Shared/Design/Typography.h"

namespace tolvi {

using vorodudov::ActivityName;
using vorodudov::appText;
using vorodudov::FocusRecord;
using vorodudov::Instant;

namespace {

constexpr qreal kLaneIcon = 18;
constexpr qreal kLaneIconGap = 8;
constexpr qreal kReadoutBar = 3;
constexpr qreal kReadoutIcon = 22;
constexpr qreal kReadoutSpacing = 10;

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

QColor divider(const QPalette& colors) {
    return withAlpha(Theme::primary(colors), 0.12);
}

}  // namespace

// ---- Accessibility: the overview, the axis, each lane and the readout ----

class FlowTimelinePartAccessible : public QAccessibleInterface {
public:
    enum Kind { overview, axis, lane, readout };
    FlowTimelinePartAccessible(FlowTimeline* timeline, Kind kind, int lane)
        : timeline_(timeline), kind_(kind), lane_(lane) {}

    bool isValid() const override { return timeline_ != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return timeline_ && timeline_->window() ? timeline_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return timeline_ ? QAccessible::queryAccessibleInterface(timeline_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override {
        if (!timeline_) return {};
        const FlowTimeline& tl = *timeline_;
        if (t == QAccessible::Name) {
            switch (kind_) {
                case overview:
                    return appText(QStringLiteral("All Activity"));
                case axis:
                    return tl.appsText();
                case lane: {
                    const FlowTimeline::Lane& l = tl.laneList()[lane_];
                    return ActivityName::display(l.app) + QLatin1String(", ") +
                           spokenDuration(FlowTimeline::laneTotal(l), false);
                }
                case readout:
                    return tl.spokenReadout();
            }
        }
        if ((t == QAccessible::Value || t == QAccessible::Description) && kind_ == overview)
            return FlowStrip::spoken(tl.segments());
        return {};
    }
    QRect rect() const override {
        if (!timeline_) return {};
        const FlowTimeline& tl = *timeline_;
        QRectF local;
        switch (kind_) {
            case overview:
                local = QRectF(0, 0, tl.width(), FlowTimeline::kOverviewHeight);
                break;
            case axis:
                local =
                    QRectF(0, FlowTimeline::kOverviewHeight, tl.width(), FlowTimeline::kAxisHeight);
                break;
            case lane:
                local = tl.laneRect(lane_);
                break;
            case readout:
                local = QRectF(0, tl.cardHeight() + FlowTimeline::kReadoutGap, tl.width(),
                               FlowTimeline::kReadoutHeight);
                break;
        }
        const QRect r = local.toAlignedRect();
        return QRect(tl.mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override {
        return kind_ == overview ? QAccessible::Chart : QAccessible::StaticText;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!timeline_) s.invalid = true;
        return s;
    }

private:
    QPointer<FlowTimeline> timeline_;
    Kind kind_;
    int lane_;
};

class FlowTimelineAccessible : public QAccessibleWidget {
public:
    explicit FlowTimelineAccessible(FlowTimeline* timeline)
        : QAccessibleWidget(timeline, QAccessible::Grouping) {}
    FlowTimeline* timeline() const { return static_cast<FlowTimeline*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return appText(QStringLiteral("Activity Flow"));
        return QAccessibleWidget::text(t);
    }
    // The overview, the axis, the lanes, the readout.
    int childCount() const override { return int(timeline()->laneList().size()) + 3; }
    QAccessibleInterface* child(int index) const override {
        FlowTimeline* tl = timeline();
        const int count = childCount();
        if (index < 0 || index >= count) return nullptr;
        auto it = tl->accessibleParts_.constFind(index);
        if (it != tl->accessibleParts_.constEnd()) return QAccessible::accessibleInterface(*it);
        FlowTimelinePartAccessible* made = nullptr;
        if (index == 0) {
            made = new FlowTimelinePartAccessible(tl, FlowTimelinePartAccessible::overview, 0);
        } else if (index == 1) {
            made = new FlowTimelinePartAccessible(tl, FlowTimelinePartAccessible::axis, 0);
        } else if (index == count - 1) {
            made = new FlowTimelinePartAccessible(tl, FlowTimelinePartAccessible::readout, 0);
        } else {
            made = new FlowTimelinePartAccessible(tl, FlowTimelinePartAccessible::lane, index - 2);
        }
        tl->accessibleParts_.insert(index, QAccessible::registerAccessibleInterface(made));
        return made;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        FlowTimeline* tl = timeline();
        for (auto it = tl->accessibleParts_.cbegin(); it != tl->accessibleParts_.cend(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child) return it.key();
        }
        return -1;
    }
};

namespace {
QAccessibleInterface* accessibleFactory(const QString&, QObject* object) {
    if (auto* tl = qobject_cast<FlowTimeline*>(object)) return new FlowTimelineAccessible(tl);
    return nullptr;
}
}  // namespace

// ---- The rules ----

FlowTimeline::Domain FlowTimeline::domain(const FocusRecord& record,
                                          const QList<FlowSegment>& segments) {
    const Instant start = segments.isEmpty() ? record.start : segments.first().start;
    const Instant end = segments.isEmpty() ? record.end() : segments.last().end;
    const Instant minute = start + 60;
    return {start, end > minute ? end : minute};
}

double FlowTimeline::tickStep(double seconds) {
    for (const double step : {60.0, 120.0, 300.0, 600.0, 900.0, 1800.0, 3600.0, 7200.0}) {
        if (seconds / step <= 5) return step;
    }
    return 14400;
}

QList<Instant> FlowTimeline::ticks(Instant from, Instant to, const QTimeZone& zone) {
    QList<Instant> out;
    const double a = from.unixSeconds();
    const double b = to.unixSeconds();
    if (!std::isfinite(a) || !std::isfinite(b)) return out;
    const double step = tickStep(b - a);
    const QDateTime at = from.toDateTime();
    // One offset for the whole span: the zone's at the domain's start.
    const double offset = at.isValid() ? zone.offsetFromUtc(at) : 0;
    double t = std::ceil((a + offset) / step) * step - offset;
    while (b >= t && out.size() < kMaxTicks) {
        out << Instant::fromUnixSeconds(t);
        t += step;
    }
    return out;
}

QList<FlowTimeline::Lane> FlowTimeline::lanes(const QList<FlowSegment>& segments) {
    QList<Lane> out;
    QHash<QString, qsizetype> at;
    for (const FlowSegment& s : segments) {
        auto it = at.constFind(s.app);
        if (it == at.constEnd()) {
            it = at.insert(s.app, out.size());
            out.append({s.app, {}});
        }
        out[*it].segments << s;
    }
    return out;
}

int FlowTimeline::appCount(const QList<Lane>& lanes) {
    return int(std::count_if(lanes.cbegin(), lanes.cend(),
                             [](const Lane& l) { return !ActivityName::isUnobserved(l.app); }));
}

double FlowTimeline::laneTotal(const Lane& lane) {
    double total = 0;
    for (const FlowSegment& s : lane.segments) total += s.end - s.start;
    return total;
}

qreal FlowTimeline::position(Instant t, const Domain& domain, qreal width) {
    double span = domain.end - domain.start;
    if (!(span >= 1)) span = 1;  // also not a number
    return (t - domain.start) / span * width;
}

QRectF FlowTimeline::blockRect(const FlowSegment& segment, const Domain& domain, qreal width) {
    const qreal x0 = position(segment.start, domain, width);
    const qreal x1 = position(segment.end, domain, width);
    if (!std::isfinite(x0) || !std::isfinite(x1)) return {};
    QRectF rect(x0, kBlockTop, std::max(x1 - x0, kMinimumBlockWidth), kBlockHeight);
    // Far beyond the track nothing shows; the rasterizer is spared such numbers.
    const QRectF band(-kMinimumBlockWidth - 8, kBlockTop, width + 2 * kMinimumBlockWidth + 16,
                      kBlockHeight);
    if (!band.contains(rect)) {
        const QRectF cut = rect.intersected(band);
        if (cut.isEmpty()) return {};
        rect = cut;
    }
    return rect;
}

// ---- The view ----

FlowTimeline::FlowTimeline(FocusRecord record, AppPalette palette, qreal labelWidth, QTimeZone zone,
                           QWidget* parent)
    : QWidget(parent),
      record_(std::move(record)),
      palette_(std::move(palette)),
      labelWidth_(labelWidth),
      zone_(std::move(zone)) {
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    segments_ = tolvi::segments(record_);
    domain_ = domain(record_, segments_);
    ticks_ = ticks(domain_.start, domain_.end, zone_);
    lanes_ = lanes(segments_);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(heightForWidth(0));
    spring_ = new Spring(0.15, 0.85, this);
    spring_->jumpTo(1.0);
    connect(spring_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toDouble();
        update();
    });
}

FlowTimeline::~FlowTimeline() {
    resetAccessibility();
}

void FlowTimeline::resetAccessibility() {
    for (const QAccessible::Id id : std::as_const(accessibleParts_))
        QAccessible::deleteAccessibleInterface(id);
    accessibleParts_.clear();
}

qreal FlowTimeline::trackWidth() const {
    return std::max(0.0, width() - trackLeft() - kTrailingPadding);
}

qreal FlowTimeline::cardHeight() const {
    const qreal n = qreal(lanes_.size());
    return kOverviewHeight + kAxisHeight + kDividerHeight + n * kLaneHeight +
           std::max(0.0, n - 1) * kDividerHeight;
}

int FlowTimeline::heightForWidth(int) const {
    return int(std::ceil(cardHeight() + kReadoutGap + kReadoutHeight));
}

QSize FlowTimeline::sizeHint() const {
    return {600, heightForWidth(600)};
}

QSize FlowTimeline::minimumSizeHint() const {
    return {int(trackLeft() + kTrailingPadding + 40), heightForWidth(0)};
}

QRectF FlowTimeline::laneRect(int lane) const {
    const qreal top =
        kOverviewHeight + kAxisHeight + kDividerHeight + lane * (kLaneHeight + kDividerHeight);
    return QRectF(0, top, width(), kLaneHeight);
}

QRectF FlowTimeline::blockRect(int lane, int index) const {
    const QRectF r = blockRect(lanes_[lane].segments[index], domain_, trackWidth());
    if (r.isEmpty()) return {};
    return r.translated(trackLeft(), laneRect(lane).top());
}

std::optional<std::pair<int, int>> FlowTimeline::blockAt(const QPointF& point) const {
    for (int l = 0; l < lanes_.size(); ++l) {
        const QRectF lane = laneRect(l);
        if (point.y() < lane.top() + kBlockTop ||
            point.y() >= lane.top() + kBlockTop + kBlockHeight)
            continue;
        const qreal x = point.x() - trackLeft();
        const qreal width = trackWidth();
        const QList<FlowSegment>& segs = lanes_[l].segments;
        // Later blocks lie over earlier ones and take the pointer.
        for (int i = int(segs.size()) - 1; i >= 0; --i) {
            const QRectF r = blockRect(segs[i], domain_, width);
            if (!r.isEmpty() && x >= r.left() && x < r.right()) return std::pair{l, i};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

QList<FlowTimeline::TickLabel> FlowTimeline::tickLabels() const {
    QList<TickLabel> out;
    const qreal width = trackWidth();
    const QLocale locale = vorodudov::AppLanguage::current().locale();
    for (const Instant& t : ticks_) {
        const qreal x = position(t, domain_, width);
        if (!(x < width - kLabelClearance)) continue;
        out.append({vorodudov::timeOfDay(t, false, locale, zone_), trackLeft() + x + 3});
    }
    return out;
}

void FlowTimeline::select(const FlowSegment& segment) {
    if (selected_ && *selected_ == segment) return;
    previous_ = selected_;
    selected_ = segment;
    spring_->jumpTo(0.0);
    progress_ = 0;
    spring_->animateTo(1.0);
    update();
    emit selectionChanged();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        event.setChild(int(lanes_.size()) + 2);
        QAccessible::updateAccessibility(&event);
    }
}

QString FlowTimeline::appsText() const {
    const int count = appCount(lanes_);
    return vorodudov::fill(appText(QStringLiteral("%lld apps"), count), {QString::number(count)});
}

QString FlowTimeline::readoutName() const {
    if (!selected_) return appText(QStringLiteral("Hover over a bar to see when it was."));
    return ActivityName::display(selected_->app);
}

QString FlowTimeline::readoutTimes() const {
    if (!selected_) return {};
    const QLocale locale = vorodudov::AppLanguage::current().locale();
    const QString duration = vorodudov::fill(
        appText(QStringLiteral("· %@")), {spokenDuration(selected_->end - selected_->start, true)});
    return vorodudov::timeOfDay(selected_->start, true, locale, zone_) + QLatin1Char(' ') +
           appText(QStringLiteral("–")) + QLatin1Char(' ') +
           vorodudov::timeOfDay(selected_->end, true, locale, zone_) + QLatin1Char(' ') + duration;
}

QString FlowTimeline::spokenReadout() const {
    if (!selected_) return readoutName();
    return readoutName() + QLatin1String(", ") + readoutTimes();
}

qreal FlowTimeline::blockEmphasis(const FlowSegment& segment) const {
    const qreal p = std::clamp(progress_, 0.0, 1.0);
    if (selected_ && *selected_ == segment) return p;
    if (previous_ && *previous_ == segment) return 1 - p;
    return 0;
}

void FlowTimeline::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QPalette& colors = palette();
    const QRect area = event->rect();
    const QRectF card(0, 0, width(), cardHeight());

    QPainterPath cardShape;
    cardShape.addRoundedRect(card, kRadius, kRadius);
    p.fillPath(cardShape, withAlpha(Theme::primary(colors), 0.025));

    const qreal left = trackLeft();
    const qreal width = trackWidth();
    const int centred = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

    // The overview row: the whole record, scaled to its own span.
    if (area.top() < kOverviewHeight) {
        p.setFont(uiFont(12, FontWeight::semibold));
        p.setPen(Theme::primary(colors));
        p.drawText(QRectF(kLeadingPadding, 0, labelWidth_, kOverviewHeight), centred,
                   QFontMetricsF(p.font()).elidedText(appText(QStringLiteral("All Activity")),
                                                      Qt::ElideRight, labelWidth_));
        FlowStrip::paint(p, QRectF(left, (kOverviewHeight - 10) / 2, width, 10), segments_,
                         palette_, Theme::primary(colors));
    }

    // The axis: how many applications, and the clock.
    const QRectF axis(0, kOverviewHeight, this->width(), kAxisHeight);
    if (area.intersects(axis.toAlignedRect())) {
        p.setFont(uiFont(11));
        p.setPen(Theme::secondary(colors));
        p.drawText(QRectF(kLeadingPadding, axis.top(), labelWidth_, kAxisHeight), centred,
                   appsText());
        p.setFont(uiFont(10, FontWeight::regular, true));
        const QFontMetricsF metrics(p.font());
        for (const TickLabel& label : tickLabels()) {
            p.drawText(
                QRectF(label.x, axis.top(), metrics.horizontalAdvance(label.text) + 1, kAxisHeight),
                centred, label.text);
        }
    }
    p.fillRect(QRectF(0, kOverviewHeight + kAxisHeight, this->width(), kDividerHeight),
               divider(colors));

    for (int l = 0; l < lanes_.size(); ++l) {
        const QRectF lane = laneRect(l);
        if (lane.bottom() + kDividerHeight < area.top() || lane.top() > area.bottom() + 1) continue;
        paintLane(p, l, area);
        if (l + 1 < lanes_.size()) {
            p.fillRect(QRectF(0, lane.bottom(), this->width(), kDividerHeight),
                       withAlpha(divider(colors), 0.5));
        }
    }

    // The edge, over everything: a line inside the card.
    QPainterPath edge;
    edge.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
    p.setPen(QPen(withAlpha(Theme::primary(colors), 0.08), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(edge);

    if (area.bottom() >= cardHeight()) paintReadout(p);
}

void FlowTimeline::paintLane(QPainter& p, int index, const QRect& area) {
    const QPalette& colors = palette();
    const Lane& lane = lanes_[index];
    const QRectF row = laneRect(index);
    const bool unobserved = ActivityName::isUnobserved(lane.app);
    const QColor color = palette_[lane.app];

    // The label: icon, name and total.
    const QRectF icon(kLeadingPadding, row.top() + (kLaneHeight - kLaneIcon) / 2, kLaneIcon,
                      kLaneIcon);
    AppIconView::paint(p, icon, lane.app, color, colors, AppIcons::shared());
    const QFont nameFont = uiFont(12, FontWeight::medium);
    const QFont totalFont = uiFont(10, FontWeight::regular, true);
    const QFontMetricsF nameMetrics(nameFont), totalMetrics(totalFont);
    const qreal textLeft = icon.right() + kLaneIconGap;
    const qreal textWidth = std::max(0.0, kLeadingPadding + labelWidth_ - textLeft);
    const qreal block = nameMetrics.height() + 1 + totalMetrics.height();
    const qreal top = row.top() + (kLaneHeight - block) / 2;
    p.setFont(nameFont);
    p.setPen(unobserved ? Theme::secondary(colors) : Theme::primary(colors));
    p.drawText(QPointF(textLeft, top + nameMetrics.ascent()),
               nameMetrics.elidedText(ActivityName::display(lane.app), Qt::ElideRight, textWidth));
    p.setFont(totalFont);
    p.setPen(Theme::secondary(colors));
    p.drawText(
        QPointF(textLeft, top + nameMetrics.height() + 1 + totalMetrics.ascent()),
        totalMetrics.elidedText(spokenDuration(laneTotal(lane), false), Qt::ElideRight, textWidth));

    // The grid: one thin line per tick.
    const qreal left = trackLeft();
    const qreal width = trackWidth();
    const QColor grid = withAlpha(Theme::primary(colors), 0.10);
    for (const Instant& t : ticks_) {
        const qreal x = position(t, domain_, width);
        if (!std::isfinite(x)) continue;
        p.fillRect(QRectF(left + x, row.top(), 0.5, kLaneHeight), grid);
    }

    // The blocks, later over earlier.
    const qreal visibleLeft = area.left() - left - 2;
    const qreal visibleRight = area.right() - left + 2;
    for (const FlowSegment& s : lane.segments) {
        const QRectF r = blockRect(s, domain_, width);
        if (r.isEmpty() || r.right() < visibleLeft || r.left() > visibleRight) continue;
        const QRectF block = r.translated(left, row.top());
        const qreal emphasis = blockEmphasis(s);
        QPainterPath shape;
        shape.addRoundedRect(block, kBlockRadius, kBlockRadius);
        p.save();
        p.setClipPath(shape, Qt::IntersectClip);
        // Faint decides before selected does.
        const qreal fill = unobserved ? 0.15 : 0.30 + 0.25 * emphasis;
        p.fillRect(block, withAlpha(color, fill));
        p.fillRect(QRectF(block.left(), block.top(), 2.5, block.height()),
                   withAlpha(color, unobserved ? 0.5 : 1.0));
        p.restore();
        if (emphasis > 0.001) {
            QPainterPath border;
            border.addRoundedRect(block.adjusted(0.75, 0.75, -0.75, -0.75), kBlockRadius - 0.75,
                                  kBlockRadius - 0.75);
            p.setPen(QPen(withAlpha(color, emphasis), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawPath(border);
        }
    }
}

void FlowTimeline::paintReadout(QPainter& p) {
    const QPalette& colors = palette();
    const QRectF box(0, cardHeight() + kReadoutGap, width(), kReadoutHeight);
    if (!selected_) {
        p.setFont(uiFont(11));
        p.setPen(Theme::tertiary(colors));
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, readoutName());
        return;
    }
    const QColor color = palette_[selected_->app];
    QPainterPath bar;
    bar.addRoundedRect(QRectF(box.left(), box.top(), kReadoutBar, kReadoutHeight), 1.5, 1.5);
    p.fillPath(bar, color);
    const QRectF icon(box.left() + kReadoutBar + kReadoutSpacing,
                      box.top() + (kReadoutHeight - kReadoutIcon) / 2, kReadoutIcon, kReadoutIcon);
    AppIconView::paint(p, icon, selected_->app, color, colors, AppIcons::shared());

    const QFont nameFont = uiFont(13, FontWeight::semibold);
    const QFont timesFont = uiFont(11, FontWeight::regular, true);
    const QFontMetricsF nameMetrics(nameFont), timesMetrics(timesFont);
    const qreal textLeft = icon.right() + kReadoutSpacing;
    const qreal textWidth = std::max(0.0, box.right() - textLeft);
    const qreal block = nameMetrics.height() + 2 + timesMetrics.height();
    const qreal top = box.top() + (kReadoutHeight - block) / 2;
    p.setFont(nameFont);
    p.setPen(Theme::primary(colors));
    p.drawText(QPointF(textLeft, top + nameMetrics.ascent()),
               nameMetrics.elidedText(readoutName(), Qt::ElideRight, textWidth));

    // Four texts four apart: start, dash, end and the duration.
    const QLocale locale = vorodudov::AppLanguage::current().locale();
    const QStringList parts{
        vorodudov::timeOfDay(selected_->start, true, locale, zone_), appText(QStringLiteral("–")),
        vorodudov::timeOfDay(selected_->end, true, locale, zone_),
        vorodudov::fill(appText(QStringLiteral("· %@")),
                        {spokenDuration(selected_->end - selected_->start, true)})};
    p.setFont(timesFont);
    p.setPen(Theme::secondary(colors));
    qreal x = textLeft;
    const qreal baseline = top + nameMetrics.height() + 2 + timesMetrics.ascent();
    for (const QString& part : parts) {
        p.drawText(QPointF(x, baseline), part);
        x += timesMetrics.horizontalAdvance(part) + 4;
    }
}

void FlowTimeline::mouseMoveEvent(QMouseEvent* event) {
    // Entering a block selects it; leaving one keeps the selection.
    if (const auto hit = blockAt(event->position()))
        select(lanes_[hit->first].segments[hit->second]);
}

void FlowTimeline::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    if (const auto hit = blockAt(event->position()))
        select(lanes_[hit->first].segments[hit->second]);
}

}  // namespace tolvi
