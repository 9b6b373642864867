#include "Shared/Studio/NativeDial.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "Core/AppLanguage.h"
#include "Core/FocusRecord.h"
#include "Shared/Engine/ActivityRecorder.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/Design/DezedEdire.h"
#include "Shared/Design/Glass.h"
#include "Shared/Design/Shadow.h"
#include "Shared/Design/Theme.h"
#include "Shared/Design/Typography.h"
#include "Shared/Studio/DialTooltip.h"

using namespace vorodudov;

namespace tolvi {

namespace {

constexpr double pi = std::numbers::pi;

// Accessibility: one adjustable dial without children, valued in whole minutes.
class DialAccessible : public QAccessibleWidget {
public:
    explicit DialAccessible(NativeDial* dial, TolviModel& model)
        : QAccessibleWidget(dial, QAccessible::Dial), model_(model) {}

    QString text(QAccessible::Text t) const override {
        const auto* dial = static_cast<const NativeDial*>(widget());
        switch (t) {
            case QAccessible::Name:
                return appText(QStringLiteral("Timer Dial"));
            case QAccessible::Value:
                return DialFace::accessibleValue(dial->seconds());
            default:
                return {};
        }
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QStringList actionNames() const override {
        return {QAccessibleActionInterface::increaseAction(),
                QAccessibleActionInterface::decreaseAction()};
    }
    void doAction(const QString& name) override {
        // From the time left at this moment, not at the last clock step.
        if (name == QAccessibleActionInterface::increaseAction()) {
            model_.adjustTime(model_.leftNow() + 300);
        } else if (name == QAccessibleActionInterface::decreaseAction()) {
            model_.adjustTime(model_.leftNow() - 300);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    TolviModel& model_;
};

QAccessibleInterface* accessibleFactory(const QString&, QObject* object) {
    auto* dial = qobject_cast<NativeDial*>(object);
    return dial ? new DialAccessible(dial, dial->model()) : nullptr;
}

QColor rgb(double r, double g, double b, double a = 1) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

QColor at(QColor color, double opacity) {
    color.setAlphaF(float(opacity));
    return color;
}

QColor blend(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// The phase's colours; `mix` 0 is focus, 1 a break.
struct Colors {
    QColor accent, tint, face0, face1, hand0, hand1, knobMid, knobEnd;
};

Colors colorsAt(double mix) {
    const double t = std::clamp(mix, 0.0, 1.0);
    Colors c;
    c.accent = blend(DezedEdire::clay(), DezedEdire::forest(), t);
    c.tint = blend(DezedEdire::sand(), DezedEdire::sage(), t);
    c.face0 = blend(rgb(0.80, 0.58, 0.45, 0.78), rgb(0.49, 0.62, 0.53, 0.78), t);
    c.face1 = blend(rgb(0.87, 0.70, 0.58, 0.52), rgb(0.60, 0.69, 0.59, 0.50), t);
    c.hand0 = blend(rgb(0.62, 0.38, 0.26), rgb(0.36, 0.50, 0.40), t);
    c.hand1 = blend(rgb(0.74, 0.50, 0.36), rgb(0.42, 0.60, 0.47), t);
    c.knobMid = blend(rgb(0.94, 0.88, 0.83), rgb(0.86, 0.91, 0.85), t);
    c.knobEnd = at(c.tint, 0.75);
    return c;
}

QRectF square(QPointF c, double r) {
    return {c.x() - r, c.y() - r, 2 * r, 2 * r};
}

// Top-left to bottom-right of `box`, the stops spread evenly.
QLinearGradient across(const QRectF& box, std::initializer_list<QColor> colors) {
    QLinearGradient g(box.topLeft(), box.bottomRight());
    const int n = int(colors.size());
    int i = 0;
    for (const QColor& color : colors) g.setColorAt(n > 1 ? double(i++) / (n - 1) : 0, color);
    return g;
}

double degrees(double radians) {
    return radians * 180 / pi;
}

// Drop shadows are pictures blurred once per colour; while the phase colours
// cross-fade, the two phases' pictures are blended instead of blurring anew.
void paintShadow(QPainter& p, const QPainterPath& shape, double mix, double opacity, double radius,
                 QPointF offset) {
    const double t = std::clamp(mix, 0.0, 1.0);
    const auto one = [&](const QColor& accent, double weight) {
        if (weight <= 0) return;
        p.save();
        p.setOpacity(p.opacity() * weight);
        Shadow::paint(p, shape, at(accent, opacity), radius, offset);
        p.restore();
    };
    one(DezedEdire::clay(), 1 - t);
    one(DezedEdire::forest(), t);
}

// Layers 0 and 1: the tinted glass disc and the sixty ticks.
void paintBack(QPainter& p, double R, const Colors& colors, const QPalette& palette, bool dark) {
    const QPointF c(R, R);
    Glass::paintTinted(p, Glass::path(square(c, 0.61 * R), Glass::Shape::circle), dark,
                       at(colors.tint, 0.08));
    const QColor longTick = rgb(0.55, 0.58, 0.56);
    QColor shortTick = Theme::secondary(palette);
    shortTick.setAlphaF(shortTick.alphaF() * 0.25f);
    for (int i = 0; i < 60; ++i) {
        const double phi = i * pi / 30 - pi / 2;
        const bool major = i % 5 == 0;
        const double outer = 0.94 * R;
        const double inner = outer - (major ? 0.135 : 0.055) * R;
        const QPointF d(std::cos(phi), std::sin(phi));
        p.setPen(QPen(major ? longTick : shortTick, 0.018 * R, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(c + outer * d, c + inner * d);
    }
}

// Layer 2: the time left as a sector from 12 o'clock.
void paintFace(QPainter& p, double R, double sweep, const Colors& colors) {
    if (!(sweep > 0)) return;
    const QPointF c(R, R);
    const QRectF box = square(c, 0.61 * R);
    QPainterPath face;
    if (sweep >= 2 * pi) {
        face.addEllipse(box);
    } else {
        face.moveTo(c);
        face.arcTo(box, 90, -degrees(sweep));
        face.closeSubpath();
    }
    face.setFillRule(Qt::WindingFill);
    p.setPen(Qt::NoPen);
    p.setBrush(across(box, {colors.face0, colors.face1}));
    p.drawPath(face);
}

// Layer 3: the used time, one band and one line per arc.
void paintArcs(QPainter& p, double R, double scale, const QList<DialMath::Arc>& arcs,
               const QList<NativeDial::ArcInk>& inks, std::optional<int> hovered) {
    const QPointF c(R, R);
    const QRectF outer = square(c, 0.61 * R), inner = square(c, 0.46 * R),
                 line = square(c, 0.59 * R);
    for (qsizetype i = 0; i < arcs.size() && i < inks.size(); ++i) {
        const DialMath::Arc& arc = arcs[i];
        const NativeDial::ArcInk& ink = inks[i];
        const double start = -degrees(DialFace::theta(arc.from, scale));
        const double span =
            -degrees(DialFace::theta(arc.to, scale) - DialFace::theta(arc.from, scale));
        QPainterPath band;
        band.arcMoveTo(outer, start);
        band.arcTo(outer, start, span);
        band.arcTo(inner, start + span, -span);
        band.closeSubpath();
        const double fill = ink.unobserved ? 0.12 : (hovered == arc.index ? 0.55 : 0.32);
        p.setPen(Qt::NoPen);
        p.setBrush(at(ink.color, fill));
        p.drawPath(band);

        QPainterPath stroke;
        stroke.arcMoveTo(line, start);
        stroke.arcTo(line, start, span);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(at(ink.color, ink.unobserved ? 0.35 : 0.95), 0.035 * R, Qt::SolidLine,
                      Qt::FlatCap));
        p.drawPath(stroke);
    }
}

// Layers 4 and 5: the rim and the glint over the top.
void paintRim(QPainter& p, double R) {
    const QPointF c(R, R);
    const QRectF box = square(c, 0.61 * R);
    p.setBrush(Qt::NoBrush);
    p.setPen(
        QPen(QBrush(across(box, {rgb(1, 1, 1, 0.90), rgb(1, 1, 1, 0.18), rgb(1, 1, 1, 0.65)})), 1));
    p.drawEllipse(box);

    const QRectF glintBox = square(c, 0.61 * R - 1.5);
    QPainterPath glint;
    glint.arcMoveTo(glintBox, -degrees(-0.9 * pi));
    glint.arcTo(glintBox, -degrees(-0.9 * pi), -degrees(0.7 * pi));
    p.setPen(QPen(rgb(1, 1, 1, 0.80), 0.8, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(glint);
}

// Layer 6: the scale in hours, under the centre.
void paintLabel(QPainter& p, double R, const QString& label, const QPalette& palette) {
    const QFont font = uiFont(0.075 * R, FontWeight::semibold);
    const double h = QFontMetricsF(font).height();
    p.setFont(font);
    p.setPen(Theme::secondary(palette));
    p.drawText(QRectF(0, R + 0.3 * R - h / 2, 2 * R, h), Qt::AlignCenter | Qt::TextSingleLine,
               label);
}

// The hand standing at 12 o'clock, as its shadow is cast.
QPainterPath uprightHand(double R) {
    QPainterPath line;
    line.moveTo(R, R);
    line.lineTo(R, R - 0.84 * R);
    QPainterPathStroker stroker;
    stroker.setWidth(0.05 * R);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setMiterLimit(10);
    QPainterPath shape = stroker.createStroke(line);
    shape.setFillRule(Qt::WindingFill);
    return shape;
}

// Layer 7: the hand. Its shadow is blurred once, standing upright; here it is
// turned with the hand and then moved down on screen, so the light stays above.
void paintHand(QPainter& p, double R, double sweep, double mix, const Colors& colors) {
    const QPointF c(R, R);
    p.save();
    p.translate(0, 0.025 * R);
    p.translate(c);
    p.rotate(degrees(sweep));
    p.translate(-c);
    paintShadow(p, uprightHand(R), mix, 0.38, 0.035 * R, {});
    p.restore();

    const QPointF tip = c + 0.84 * R * QPointF(std::sin(sweep), -std::cos(sweep));
    QLinearGradient g(c, tip);
    g.setColorAt(0, colors.hand0);
    g.setColorAt(1, colors.hand1);
    QPen pen(QBrush(g), 0.05 * R, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    p.setPen(pen);
    p.drawLine(c, tip);
}

// Layers 8 to 10: the knob with its shadow, its rim and the cap, about the centre.
void paintTop(QPainter& p, double R, double mix, const Colors& colors) {
    const QPointF c(R, R);
    const QRectF knob = square(c, 0.145 * R);
    QPainterPath knobPath;
    knobPath.addEllipse(knob);
    paintShadow(p, knobPath, mix, 0.35, 0.035 * R, QPointF(0, 0.04 * R));
    p.setPen(Qt::NoPen);
    p.setBrush(across(knob, {rgb(1, 1, 1, 0.98), colors.knobMid, colors.knobEnd}));
    p.drawEllipse(knob);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(rgb(1, 1, 1, 0.60), 0.006 * R));
    p.drawEllipse(knob);
    const QRectF cap = square(c, 0.102 * R);
    p.setPen(Qt::NoPen);
    p.setBrush(across(cap, {rgb(0.996, 1.0, 0.988), rgb(0.95, 0.96, 0.925)}));
    p.drawEllipse(cap);
}

// A transparent picture of `area` (in the dial's pixels) at `ratio`.
QPixmap layer(const QRect& area, qreal ratio, const std::function<void(QPainter&)>& draw) {
    QPixmap pixmap((QSizeF(area.size()) * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(-area.topLeft());
    draw(p);
    return pixmap;
}

}  // namespace

NativeDial::NativeDial(TolviModel& model, Preview preview, QWidget* parent, AppIcons* icons)
    : QWidget(parent), model_(model), preview_(std::move(preview)), icons_(icons) {
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);

    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    seconds_ = model_.session().left(model_.now());
    rest_ = model_.session().phase == FocusPhase::rest;
    mix_ = rest_ ? 1 : 0;
    sessionID_ = model_.session().id;

    connect(&model_, &TolviModel::recordsChanged, this, [this] {
        paletteDirty_ = true;
        refresh();
    });
    connect(&model_.activityRecorder(), &ActivityRecorder::currentChanged, this, [this] {
        paletteDirty_ = true;
        refresh();
    });
    connect(&model_, &TolviModel::recordingEnabledChanged, this, &NativeDial::refresh);
    connect(&model_, &TolviModel::sessionChanged, this, [this] {
        // Every clock step says so; only a new run changes what the dial lays out.
        if (model_.session().id == sessionID_) return;
        sessionID_ = model_.session().id;
        refresh();
    });
    connect(&model_, &TolviModel::languageChanged, this, [this] {
        spokenMinutes_ = -1;
        if (tooltip_) tooltip_->relabel();
        refresh();
    });
    refresh();
}

NativeDial::~NativeDial() {
    if (filtering_) qApp->removeEventFilter(this);
    if (tooltip_ && tooltip_->parentWidget() != this) delete tooltip_;
}

void NativeDial::setSeconds(std::int64_t seconds) {
    if (seconds == seconds_) return;
    seconds_ = seconds;
    refresh();
}

void NativeDial::setRest(bool rest, std::optional<double> accentMix) {
    const double mix = accentMix.value_or(rest ? 1.0 : 0.0);
    if (rest == rest_ && mix == mix_) return;
    rest_ = rest;
    mix_ = mix;
    refresh();
}

void NativeDial::setTooltipHost(QWidget* host) {
    if (tooltip_) delete tooltip_;
    tooltipHost_ = host;
    updateTooltip();
}

const QList<ActivitySpan>* NativeDial::spans() const {
    return DialFace::used(rest_, model_.recordingEnabled(), model_.activityRecorder().current(),
                          model_.session().id);
}

bool NativeDial::used() const {
    return spans() != nullptr;
}

const AppPalette& NativeDial::appPalette() {
    if (paletteDirty_) {
        QList<FocusRecord> all;
        all.reserve(model_.records().size() + 1);
        if (const auto& current = model_.activityRecorder().current()) all.append(*current);
        all.append(model_.records());
        palette_ = AppPalette(all);
        paletteDirty_ = false;
    }
    return palette_;
}

int NativeDial::side() const {
    return std::min(width(), height());
}

bool NativeDial::inside(QPointF point) const {
    const double r = side() / 2.0;
    const double dx = point.x() - r, dy = point.y() - r;
    return dx * dx + dy * dy <= r * r;
}

std::optional<DialMath::Arc> NativeDial::hoveredArc() const {
    if (!shown_.hovered) return std::nullopt;
    for (const DialMath::Arc& arc : shown_.face.arcs) {
        if (arc.index == *shown_.hovered) return arc;
    }
    return std::nullopt;
}

void NativeDial::refresh() {
    Shown next;
    next.side = side();
    next.seconds = seconds_;
    const QList<ActivitySpan>* line = spans();
    next.face = DialFace::of(seconds_, line);
    if (line) {
        const AppPalette& colors = appPalette();
        next.inks.reserve(next.face.arcs.size());
        for (const DialMath::Arc& arc : next.face.arcs) {
            const QString& app = line->at(arc.index).app;
            const bool unobserved = ActivityName::isUnobserved(app);
            next.inks.append({unobserved ? AppPalette::unobserved() : colors[app], unobserved});
        }
    }
    if (const auto arc = DialFace::hoveredArc(next.face.arcs, hover_, next.side, next.face.scale))
        next.hovered = arc->index;
    next.dragging = drag_.active();
    next.mix = mix_;
    next.dark = Theme::isDark(palette());
    next.label = DialFace::scaleLabel(next.face.scale);
    if (!(next == shown_)) {
        shown_ = std::move(next);
        ++repaintRequests_;
        update();
    }
    updateTooltip();
    updateAccessibleValue();
}

void NativeDial::updateTooltip() {
    const QList<ActivitySpan>* line = spans();
    const bool wanted = shown_.hovered && line && hover_ && !drag_.active() && isVisible() &&
                        *shown_.hovered < line->size();
    if (!wanted) {
        if (tooltip_) tooltip_->dismiss();
        return;
    }
    QWidget* host = tooltipHost_ ? tooltipHost_.data() : parentWidget() ? parentWidget() : this;
    if (!tooltip_) tooltip_ = new DialTooltip(host, icons_);
    const ActivitySpan& span = line->at(*shown_.hovered);
    const QColor color =
        ActivityName::isUnobserved(span.app) ? AppPalette::unobserved() : appPalette()[span.app];
    const QPoint pointer = host == this ? hover_->toPoint() : mapTo(host, hover_->toPoint());
    tooltip_->present(span.app, color, span.end - span.start, pointer);
}

void NativeDial::updateAccessibleValue() {
    const std::int64_t minutes = std::max<std::int64_t>(seconds_, 0) / 60;
    if (minutes == spokenMinutes_) return;
    spokenMinutes_ = minutes;
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, QVariant::fromValue(qlonglong(minutes * 60)));
        QAccessible::updateAccessibility(&event);
    }
}

void NativeDial::setHover(std::optional<QPointF> hover) {
    if (hover == hover_) return;
    hover_ = hover;
    refresh();
}

void NativeDial::clearDrag() {
    drag_.end();
    if (filtering_) {
        qApp->removeEventFilter(this);
        filtering_ = false;
    }
    if (preview_.get && preview_.get()) preview_.set(std::nullopt);
    if (model_.dialEditing()) model_.setDialEditing(false);
    refresh();
}

void NativeDial::mousePressEvent(QMouseEvent* event) {
    const QPointF point = event->position();
    if (event->button() != Qt::LeftButton || !inside(point)) {
        event->ignore();
        return;
    }
    if (drag_.active()) return;
    // The press is the drag's first change: it only notes where the pointer is.
    const std::int64_t preview = drag_.begin(DialDrag::angle(point, side()), seconds_);
    if (!model_.dialEditing()) model_.setDialEditing(true);
    if (!filtering_) {
        // Escape cancels the drag wherever the keyboard focus is.
        qApp->installEventFilter(this);
        filtering_ = true;
    }
    preview_.set(preview);
    refresh();
}

void NativeDial::mouseMoveEvent(QMouseEvent* event) {
    const QPointF point = event->position();
    if (drag_.active() && !(event->buttons() & Qt::LeftButton)) {
        // The release went elsewhere: the grab was lost.
        clearDrag();
    } else if (drag_.active()) {
        if (const auto preview = drag_.move(DialDrag::angle(point, side()), shown_.face.scale))
            preview_.set(*preview);
    }
    setHover(inside(point) ? std::optional<QPointF>(point) : std::nullopt);
}

void NativeDial::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !drag_.active()) return;
    if (const auto preview = preview_.get()) model_.adjustTime(*preview);
    clearDrag();
}

void NativeDial::leaveEvent(QEvent* event) {
    setHover(std::nullopt);
    QWidget::leaveEvent(event);
}

void NativeDial::hideEvent(QHideEvent* event) {
    hover_.reset();
    clearDrag();
    if (tooltip_) tooltip_->hide();
    QWidget::hideEvent(event);
}

void NativeDial::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refresh();
}

void NativeDial::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        layers_ = {};
        refresh();
    }
    QWidget::changeEvent(event);
}

bool NativeDial::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::WindowDeactivate:
        case QEvent::UngrabMouse:
            if (drag_.active()) clearDrag();
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

bool NativeDial::eventFilter(QObject* watched, QEvent* event) {
    if (drag_.active() &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            if (event->type() == QEvent::ShortcutOverride) {
                // Claimed, so the key press comes here rather than to a shortcut.
                event->accept();
                return false;
            }
            clearDrag();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NativeDial::ensureLayers(qreal ratio) {
    const int s = shown_.side;
    if (layers_.side == s && layers_.ratio == ratio && layers_.mix == shown_.mix &&
        layers_.dark == shown_.dark && !layers_.back.isNull())
        return;
    const double R = s / 2.0;
    const Colors colors = colorsAt(shown_.mix);
    const QPalette colorsOfText = palette();
    const bool dark = shown_.dark;
    const double mix = shown_.mix;
    layers_.side = s;
    layers_.ratio = ratio;
    layers_.mix = mix;
    layers_.dark = dark;
    layers_.back = layer(QRect(0, 0, s, s), ratio,
                         [&](QPainter& p) { paintBack(p, R, colors, colorsOfText, dark); });
    const QRect rimArea = square(QPointF(R, R), 0.61 * R + 2).toAlignedRect();
    layers_.rim = layer(rimArea, ratio, [&](QPainter& p) { paintRim(p, R); });
    layers_.rimOrigin = rimArea.topLeft();
    // The knob's shadow reaches three blur deviations out, shifted down.
    const double reach = 0.145 * R + 3 * 0.035 * R / 2 + 2;
    const QRect topArea =
        QRectF(R - reach, R - reach, 2 * reach, 2 * reach + 0.04 * R).toAlignedRect();
    layers_.top = layer(topArea, ratio, [&](QPainter& p) { paintTop(p, R, mix, colors); });
    layers_.topOrigin = topArea.topLeft();
}

void NativeDial::paintEvent(QPaintEvent*) {
    const int s = shown_.side;
    if (s < 8) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double R = s / 2.0;
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const Colors colors = colorsAt(shown_.mix);
    // The still layers come from pictures, except while the phase colours cross-fade.
    const bool settled = shown_.mix == 0 || shown_.mix == 1;
    if (settled) ensureLayers(ratio);

    if (settled) {
        p.drawPixmap(QPointF(0, 0), layers_.back);
    } else {
        paintBack(p, R, colors, palette(), shown_.dark);
    }
    paintFace(p, R, shown_.face.sweep, colors);
    paintArcs(p, R, shown_.face.scale, shown_.face.arcs, shown_.inks, shown_.hovered);
    if (settled) {
        p.drawPixmap(layers_.rimOrigin, layers_.rim);
    } else {
        paintRim(p, R);
    }
    if (!shown_.label.isEmpty()) paintLabel(p, R, shown_.label, palette());
    paintHand(p, R, shown_.face.sweep, shown_.mix, colors);
    if (settled) {
        p.drawPixmap(layers_.topOrigin, layers_.top);
    } else {
        paintTop(p, R, shown_.mix, colors);
    }
}

}  // namespace tolvi
