#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "Shared/Design/GlassIconButton.h"
#include "Shared/Design/Spring.h"
#include "Shared/Studio/TimerPanelState.h"

class QLabel;

namespace tolvi {

class AppIcons;
class NativeDial;
class PhasePicker;
class StartButton;
class TolviModel;

// The focus page's panel, one centred column: the phase picker, the dial, the
// time left between the five-minute buttons, and reset, start or pause, and
// sound. It reads the model and calls its operations; its own state is the
// dial's preview while the dial is dragged. It follows the model's change
// signals and touches only the widgets whose content changed.
class TimerPanel : public QWidget {
    Q_OBJECT
public:
    TimerPanel(TolviModel& model, bool compact, QWidget* parent = nullptr,
               AppIcons* icons = nullptr);
    ~TimerPanel() override;

    bool compact() const { return compact_; }
    // The smaller sizes, for a window that shows no side pane.
    void setCompact(bool compact);

    std::optional<std::int64_t> preview() const { return preview_; }
    // What the panel shows now.
    const TimerPanelState& state() const { return state_; }

    PhasePicker* picker() const { return picker_; }
    NativeDial* dial() const { return dial_; }
    GlassIconButton* minusButton() const { return minus_; }
    QLabel* timeLabel() const { return time_; }
    GlassIconButton* plusButton() const { return plus_; }
    // None while the reset slot holds its empty placeholder.
    GlassIconButton* resetButton() const { return reset_; }
    QRect resetSlot() const { return resetSlot_; }
    StartButton* startButton() const { return start_; }
    GlassIconButton* soundButton() const { return sound_; }

    // The whole pixel size the time text is drawn at: `size`, or the largest
    // smaller size at which `text` fits the frame's width. Values no real
    // phase can have stop shrinking at three quarters of `size` and are clipped.
    static int timeFontSize(const QString& text, int size);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

    static constexpr int kTimeWidth = 128;
    static constexpr int kTimeHeight = 44;
    static constexpr int kButton = 44;
    static constexpr int kTimeSpacing = 16;
    static constexpr int kControlSpacing = 12;
    static constexpr int kMinimumGap = 12;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Gaps {
        int picker, dial, time;
    };
    Gaps gaps() const;
    void refresh();
    void apply(const TimerPanelState& next, bool everything);
    void setPreview(std::optional<std::int64_t> preview);
    void updateHasTrack();
    void setResetShown(bool shown);
    void pressSound();
    void relayout();

    TolviModel& model_;
    bool compact_;
    std::optional<std::int64_t> preview_;
    bool hasTrack_ = false;
    TimerPanelState state_;

    PhasePicker* picker_ = nullptr;
    NativeDial* dial_ = nullptr;
    GlassIconButton* minus_ = nullptr;
    QLabel* time_ = nullptr;
    GlassIconButton* plus_ = nullptr;
    QPointer<GlassIconButton> reset_;
    StartButton* start_ = nullptr;
    GlassIconButton* sound_ = nullptr;
    QRect resetSlot_;
    // Focus (0) to break (1): the accents cross-fade when the phase switches.
    Spring accent_;
};

}  // namespace tolvi
