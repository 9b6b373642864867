#include "Shared/History/FlowStrip.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "Core/AppLanguage.h"
#include "Shared/History/SpokenDuration.h"
#include "Shared/Design/Theme.h"

namespace tolvi {

using vorodudov::ActivityName;

namespace {

// One element with no children: its name, and the times as value and description.
class FlowStripAccessible : public QAccessibleWidget {
public:
    explicit FlowStripAccessible(FlowStrip* strip) : QAccessibleWidget(strip, QAccessible::Chart) {}

    QString text(QAccessible::Text t) const override {
        const auto* s = static_cast<const FlowStrip*>(widget());
        switch (t) {
            case QAccessible::Name:
                return s->spokenName();
            case QAccessible::Value:
            case QAccessible::Description:
                return FlowStrip::spoken(s->segments());
            default:
                return QAccessibleWidget::text(t);
        }
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

QAccessibleInterface* accessibleFactory(const QString&, QObject* object) {
    if (auto* strip = qobject_cast<FlowStrip*>(object)) return new FlowStripAccessible(strip);
    return nullptr;
}

}  // namespace

FlowStrip::FlowStrip(QList<FlowSegment> segments, AppPalette palette, qreal height, QWidget* parent)
    : QWidget(parent),
      segments_(std::move(segments)),
      palette_(std::move(palette)),
      height_(height) {
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(std::ceil(height_)));
}

void FlowStrip::setSegments(QList<FlowSegment> segments, AppPalette palette) {
    segments_ = std::move(segments);
    palette_ = std::move(palette);
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, spoken(segments_));
        QAccessible::updateAccessibility(&event);
    }
}

QString FlowStrip::spokenName() const {
    const QString set = accessibleName();
    return set.isEmpty() ? vorodudov::appText(QStringLiteral("Activity Flow")) : set;
}

QString FlowStrip::spoken(const QList<FlowSegment>& segments) {
    struct Sum {
        QString app;
        double seconds;
    };
    QList<Sum> sums;
    QHash<QString, qsizetype> at;
    for (const FlowSegment& s : segments) {
        const double seconds = s.end - s.start;
        const auto it = at.constFind(s.app);
        if (it == at.constEnd()) {
            at.insert(s.app, sums.size());
            sums.append({s.app, seconds});
        } else {
            sums[*it].seconds += seconds;
        }
    }
    // Not a number (infinite times that cancel) counts as nothing, so the
    // order stays a strict one.
    for (Sum& s : sums) {
        if (std::isnan(s.seconds)) s.seconds = 0;
    }
    std::stable_sort(sums.begin(), sums.end(),
                     [](const Sum& a, const Sum& b) { return a.seconds > b.seconds; });
    QStringList parts;
    for (qsizetype i = 0; i < sums.size() && i < 4; ++i) {
        parts << ActivityName::display(sums[i].app) + QLatin1Char(' ') +
                     spokenDuration(sums[i].seconds, false);
    }
    return parts.join(QLatin1String(", "));
}

QList<FlowStrip::Bar> FlowStrip::bars(const QList<FlowSegment>& segments, qreal width,
                                      qreal height) {
    QList<Bar> out;
    if (segments.isEmpty()) return out;
    out.reserve(segments.size());
    const vorodudov::Instant first = segments.first().start;
    double span = segments.last().end - first;
    if (!(span >= 1)) span = 1;  // also not a number
    // Beyond the strip nothing shows; keeping rectangles near it spares the
    // rasterizer coordinates it cannot hold.
    const QRectF visible(-1, 0, width + 2, height);
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const FlowSegment& s = segments[i];
        const double x0 = (s.start - first) / span * width;
        const double x1 = (s.end - first) / span * width;
        if (!std::isfinite(x0) || !std::isfinite(x1)) continue;
        const double inset = x1 - x0 > 3 ? 0.5 : 0;
        const QRectF rect(x0 + inset, 0, std::max(x1 - x0 - 2 * inset, 1.0), height);
        const QRectF shown = rect.intersected(visible);
        if (shown.isEmpty()) continue;
        out.append({i, shown});
    }
    return out;
}

void FlowStrip::paint(QPainter& painter, const QRectF& frame, const QList<FlowSegment>& segments,
                      const AppPalette& palette, const QColor& primary) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const qreal radius = frame.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(frame, radius, radius);
    painter.setClipPath(capsule, Qt::IntersectClip);
    QColor track = primary;
    track.setAlphaF(0.06f);
    painter.fillRect(frame, track);
    painter.translate(frame.topLeft());
    QColor faded = AppPalette::unobserved();
    faded.setAlphaF(0.3f);
    painter.setPen(Qt::NoPen);
    for (const Bar& bar : bars(segments, frame.width(), frame.height())) {
        const QString& app = segments[bar.index].app;
        painter.setBrush(ActivityName::isUnobserved(app) ? faded : palette[app]);
        painter.drawRect(bar.rect);
    }
    painter.restore();
}

QSize FlowStrip::sizeHint() const {
    return {160, int(std::ceil(height_))};
}

QSize FlowStrip::minimumSizeHint() const {
    return {int(std::ceil(height_)), int(std::ceil(height_))};
}

void FlowStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(0, 0, width(), height_), segments_, palette_,
          Theme::primary(QWidget::palette()));
}

}  // namespace tolvi
