#include "Shared/Studio/TimerPanel.h"

#include <QFontMetricsF>
#include <QLabel>
#include <algorithm>

#include "Core/AppLanguage.h"
#include "Core/MusicLibrary.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/Design/GlassIconButton.h"
#include "Shared/Design/PhasePicker.h"
#include "Shared/Design/Typography.h"
#include "Shared/Studio/NativeDial.h"
#include "Shared/Studio/StartButton.h"

using namespace vorodudov;

namespace tolvi {

namespace {
QFont timeFont(int pixelSize) {
    return uiFont(pixelSize, FontWeight::light, true);
}
}  // namespace

TimerPanel::TimerPanel(TolviModel& model, bool compact, QWidget* parent, AppIcons* icons)
    : QWidget(parent), model_(model), compact_(compact), accent_(0.35, 1.0, this) {
    // Made in reading order, which is the order assistive technology reads them in.
    picker_ = new PhasePicker(model_, this);
    dial_ = new NativeDial(
        model_,
        {[this] { return preview_; }, [this](std::optional<std::int64_t> p) { setPreview(p); }},
        this, icons);
    dial_->setTooltipHost(this);
    minus_ = new GlassIconButton(
        QStringLiteral("5 Minutes Less"), QStringLiteral("minus"),
        [this] { model_.adjustTime(model_.leftNow() - 300); }, this);
    time_ = new QLabel(this);
    time_->setTextFormat(Qt::PlainText);
    time_->setAlignment(Qt::AlignCenter);
    time_->setFixedSize(kTimeWidth, kTimeHeight);
    plus_ = new GlassIconButton(
        QStringLiteral("5 Minutes More"), QStringLiteral("plus"),
        [this] { model_.adjustTime(model_.leftNow() + 300); }, this);
    start_ = new StartButton(compact_, this);
    connect(start_, &QAbstractButton::clicked, this, [this] {
        if (model_.session().running()) {
            model_.pause();
        } else {
            model_.start();
        }
    });
    sound_ = new GlassIconButton(
        QStringLiteral("Choose a Sound"), QStringLiteral("waveform"), [this] { pressSound(); },
        this);

    connect(&accent_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double mix = value.toDouble();
        start_->setAccentMix(mix);
        dial_->setRest(state_.rest, mix);
    });

    connect(&model_, &TolviModel::sessionChanged, this, &TimerPanel::refresh);
    connect(&model_, &TolviModel::nowChanged, this, &TimerPanel::refresh);
    connect(&model_, &TolviModel::playingChanged, this, &TimerPanel::refresh);
    connect(&model_, &TolviModel::streamRequestedChanged, this, &TimerPanel::refresh);
    connect(&model_, &TolviModel::soundSelectionChanged, this, &TimerPanel::updateHasTrack);
    connect(&model_, &TolviModel::catalogChanged, this, &TimerPanel::updateHasTrack);
    connect(&model_.music(), &MusicLibrary::availableChanged, this, &TimerPanel::updateHasTrack);
    connect(&model_, &TolviModel::languageChanged, this, [this] {
        apply(state_, true);
        relayout();
    });

    hasTrack_ = model_.currentTrack().has_value();
    const TimerPanelState first =
        TimerPanelState::of(model_.session(), model_.now(), preview_, hasTrack_,
                            model_.playing() || model_.streamRequested());
    accent_.jumpTo(first.rest ? 1.0 : 0.0);
    apply(first, true);
    relayout();
}

TimerPanel::~TimerPanel() {
    // The dial reads and clears the preview through this panel as it goes:
    // it goes first, while the panel is whole.
    delete dial_;
}

void TimerPanel::setCompact(bool compact) {
    if (compact == compact_) return;
    compact_ = compact;
    start_->setCompact(compact);
    apply(state_, true);
    updateGeometry();
    relayout();
}

TimerPanel::Gaps TimerPanel::gaps() const {
    return compact_ ? Gaps{16, 18, 24} : Gaps{22, 24, 28};
}

int TimerPanel::timeFontSize(const QString& text, int size) {
    const int floor = std::max(1, size * 3 / 4);
    for (int px = size; px > floor; --px) {
        if (QFontMetricsF(timeFont(px)).horizontalAdvance(text) <= kTimeWidth) return px;
    }
    return floor;
}

void TimerPanel::setPreview(std::optional<std::int64_t> preview) {
    if (preview == preview_) return;
    preview_ = preview;
    refresh();
}

void TimerPanel::updateHasTrack() {
    hasTrack_ = model_.currentTrack().has_value();
    refresh();
}

void TimerPanel::refresh() {
    apply(TimerPanelState::of(model_.session(), model_.now(), preview_, hasTrack_,
                              model_.playing() || model_.streamRequested()),
          false);
}

void TimerPanel::apply(const TimerPanelState& next, bool everything) {
    const TimerPanelState before = state_;
    state_ = next;
    if (everything || next.seconds != before.seconds) {
        const QString text = TimerPanelState::timeText(next.seconds);
        const int size = timeFontSize(text, compact_ ? 34 : 38);
        if (everything || time_->font().pixelSize() != size) time_->setFont(timeFont(size));
        time_->setText(text);
        time_->setAccessibleName(TimerPanelState::timeAccessibleName(next.seconds));
        dial_->setSeconds(next.seconds);
    }
    if (everything || next.rest != before.rest) {
        if (everything) {
            accent_.jumpTo(next.rest ? 1.0 : 0.0);
        } else {
            accent_.animateTo(next.rest ? 1.0 : 0.0);
        }
        const double mix = accent_.currentValue().toDouble();
        start_->setAccentMix(mix);
        dial_->setRest(next.rest, mix);
    }
    if (everything || next.minusEnabled != before.minusEnabled)
        minus_->setEnabled(next.minusEnabled);
    if (everything || next.plusEnabled != before.plusEnabled) plus_->setEnabled(next.plusEnabled);
    if (everything || next.resetShown != before.resetShown) setResetShown(next.resetShown);
    if (everything || next.start != before.start) {
        const int width = start_->sizeHint().width();
        start_->setLabel(appText(TimerPanelState::key(next.start)),
                         next.start == TimerPanelState::StartLabel::pause
                             ? QStringLiteral("pause.fill")
                             : QStringLiteral("play.fill"));
        if (start_->sizeHint().width() != width) relayout();
    }
    if (everything || next.sound != before.sound) {
        sound_->setTitle(TimerPanelState::key(next.sound));
        sound_->setSymbol(TimerPanelState::symbol(next.sound));
    }
    if (everything) {
        minus_->setTitle(QStringLiteral("5 Minutes Less"));
        plus_->setTitle(QStringLiteral("5 Minutes More"));
        if (reset_) reset_->setTitle(QStringLiteral("Reset Timer"));
    }
}

void TimerPanel::setResetShown(bool shown) {
    if (shown == !reset_.isNull()) return;
    if (!shown) {
        // The empty slot keeps the row in place and is nothing to assistive technology.
        delete reset_;
        return;
    }
    reset_ = new GlassIconButton(
        QStringLiteral("Reset Timer"), QStringLiteral("arrow.counterclockwise"),
        [this] { model_.reset(); }, this);
    // Read before the start button, as it stands.
    reset_->stackUnder(start_);
    reset_->setGeometry(resetSlot_);
    reset_->show();
}

void TimerPanel::pressSound() {
    refresh();
    switch (state_.sound) {
        case TimerPanelState::Sound::choose:
            model_.setShowLibrary(true);
            break;
        case TimerPanelState::Sound::pause:
            model_.pauseAudio();
            break;
        case TimerPanelState::Sound::play:
            model_.playAudio();
            break;
    }
}

void TimerPanel::relayout() {
    const int w = width(), h = height();
    const int side = TimerPanelState::dialSide(compact_, w, h);
    const Gaps gap = gaps();
    const QSize pick = picker_->sizeHint();
    const int content = pick.height() + gap.picker + side + gap.dial + kButton + gap.time + kButton;
    // Two flexible gaps of at least 12 share what is left, so the column sits in the middle.
    int y = std::max(kMinimumGap, (h - content) / 2);

    picker_->setGeometry((w - pick.width()) / 2, y, pick.width(), pick.height());
    y += pick.height() + gap.picker;

    dial_->setGeometry((w - side) / 2, y, side, side);
    y += side + gap.dial;

    const int timeRow = 2 * kButton + 2 * kTimeSpacing + kTimeWidth;
    int x = (w - timeRow) / 2;
    minus_->move(x, y);
    time_->move(x + kButton + kTimeSpacing, y + (kButton - kTimeHeight) / 2);
    plus_->move(x + kButton + 2 * kTimeSpacing + kTimeWidth, y);
    y += kButton + gap.time;

    const int startWidth = start_->sizeHint().width();
    const int controlRow = 2 * kButton + 2 * kControlSpacing + startWidth;
    x = (w - controlRow) / 2;
    resetSlot_ = QRect(x, y, kButton, kButton);
    if (reset_) reset_->setGeometry(resetSlot_);
    start_->setGeometry(x + kButton + kControlSpacing, y, startWidth, StartButton::kHeight);
    sound_->move(x + kButton + 2 * kControlSpacing + startWidth, y);
}

QSize TimerPanel::minimumSizeHint() const {
    const QSize pick = picker_->sizeHint();
    const Gaps gap = gaps();
    const int timeRow = 2 * kButton + 2 * kTimeSpacing + kTimeWidth;
    const int controlRow = 2 * kButton + 2 * kControlSpacing + start_->sizeHint().width();
    const int width = std::max({pick.width(), timeRow, controlRow, 140});
    const int height = 2 * kMinimumGap + pick.height() + gap.picker + 140 + gap.dial + kButton +
                       gap.time + kButton;
    return {width, height};
}

QSize TimerPanel::sizeHint() const {
    const QSize minimum = minimumSizeHint();
    return {std::max(minimum.width(), 360), minimum.height() + (compact_ ? 120 : 140)};
}

void TimerPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void TimerPanel::hideEvent(QHideEvent* event) {
    // Leaving the page mid-drag never leaves the model's clock held.
    dial_->clearDrag();
    setPreview(std::nullopt);
    if (model_.dialEditing()) model_.setDialEditing(false);
    QWidget::hideEvent(event);
}

}  // namespace tolvi
