#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "Core/DialMath.h"
#include "Shared/History/AppPalette.h"
#include "Shared/Studio/DialDrag.h"
#include "Shared/Studio/DialFace.h"
#include "Shared/Studio/DialTooltip.h"

namespace tolvi {

class AppIcons;
class TolviModel;

// The round timer of the focus page. On a face of sixty ticks it shows the
// seconds it is given as a sector from 12 o'clock, clockwise, with a hand and
// a knob; in a running focus phase with recording on, the time recorded so
// far lies after the sector as arcs in the applications' colours, the newest
// next to the hand. Pointing at an arc names its application; dragging round
// the dial sets the phase's length in whole minutes, committed on release.
// Accessibility: one adjustable dial, "Timer Dial", valued in minutes.
class NativeDial : public QWidget {
    Q_OBJECT
public:
    // The panel's preview, read and written by the dial during a drag.
    struct Preview {
        std::function<std::optional<std::int64_t>()> get;
        std::function<void(std::optional<std::int64_t>)> set;
    };

    // How an arc is inked: its colour, and whether it is unobserved time
    // (drawn faintly and never highlighted).
    struct ArcInk {
        QColor color;
        bool unobserved = false;
        bool operator==(const ArcInk&) const = default;
    };

    NativeDial(TolviModel& model, Preview preview, QWidget* parent = nullptr,
               AppIcons* icons = nullptr);
    ~NativeDial() override;

    // The seconds to show: the panel's preview, or the time left.
    void setSeconds(std::int64_t seconds);
    std::int64_t seconds() const { return seconds_; }
    // Whether the phase is a break. `accentMix` (0 focus, 1 break) blends the
    // phase colours while the panel cross-fades them; none takes the phase's own.
    void setRest(bool rest, std::optional<double> accentMix = std::nullopt);
    bool rest() const { return rest_; }
    double accentMix() const { return mix_; }

    // Where the tooltip lies: a widget that holds the dial (the panel). By
    // default the dial's parent, else the dial itself.
    void setTooltipHost(QWidget* host);
    DialTooltip* tooltip() const { return tooltip_; }

    TolviModel& model() const { return model_; }

    // Ends a drag without committing it: no preview, the model's clock free.
    void clearDrag();

    // What the next paint shows.
    const DialFace& face() const { return shown_.face; }
    const QList<ArcInk>& inks() const { return shown_.inks; }
    std::optional<vorodudov::DialMath::Arc> hoveredArc() const;
    std::optional<QPointF> hover() const { return hover_; }
    bool dragging() const { return drag_.active(); }
    // Whether used time is laid out (a focus phase of this run with recording on).
    bool used() const;
    QString scaleLabel() const { return shown_.label; }
    // How many paints were asked for since the dial was made.
    int repaintRequests() const { return repaintRequests_; }

    QSize sizeHint() const override { return {280, 280}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Everything a paint depends on; a paint is asked for only when it differs.
    struct Shown {
        std::int64_t seconds = 0;
        DialFace face;
        QList<ArcInk> inks;
        std::optional<int> hovered;  // the hovered arc's place in `face.arcs`
        bool dragging = false;
        double mix = 0;
        bool dark = false;
        QString label;
        int side = 0;
        bool operator==(const Shown&) const = default;
    };

    // The pictures that do not move, drawn once per side, pixel ratio, phase and scheme.
    struct Layers {
        int side = 0;
        qreal ratio = 0;
        double mix = -1;
        bool dark = false;
        QPixmap back;  // glass disc and ticks
        QPixmap rim;   // rim and glint
        QPixmap top;   // knob with its shadow, knob rim and cap
        QPointF rimOrigin;
        QPointF topOrigin;
    };

    const QList<vorodudov::ActivitySpan>* spans() const;
    int side() const;
    bool inside(QPointF point) const;
    void refresh();
    void setHover(std::optional<QPointF> hover);
    void updateTooltip();
    void updateAccessibleValue();
    const AppPalette& appPalette();
    void ensureLayers(qreal ratio);

    TolviModel& model_;
    Preview preview_;
    AppIcons* icons_;
    QPointer<QWidget> tooltipHost_;
    QPointer<DialTooltip> tooltip_;

    std::int64_t seconds_ = 0;
    bool rest_ = false;
    double mix_ = 0;
    std::optional<QPointF> hover_;
    DialDrag drag_;
    bool filtering_ = false;

    QString sessionID_;
    AppPalette palette_;
    bool paletteDirty_ = true;
    Shown shown_;
    int repaintRequests_ = 0;
    std::int64_t spokenMinutes_ = -1;
    Layers layers_;
};

}  // namespace tolvi
