#include "Shared/Sound/PlayerBlock.h"

#include <QBoxLayout>
#include <QPainter>
#include <QRegion>
#include <algorithm>

#include "Core/AppLanguage.h"
#include "Core/Setting.h"
#include "Core/SettingKeys.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/Sound/FittedText.h"
#include "Shared/Sound/PlayerButton.h"
#include "Shared/Sound/PressableStyle.h"
#include "Shared/Sound/ScrubBar.h"
#include "Shared/Sound/SoundAccessibility.h"
#include "Shared/Sound/SymbolView.h"
#include "Shared/Sound/TrackProgress.h"
#include "Shared/Design/Spring.h"
#include "Shared/Design/SymbolReplace.h"
#include "Shared/Design/Symbols.h"
#include "Shared/Design/Typography.h"

namespace tolvi {

namespace {

QColor white(qreal alpha) {
    return QColor::fromRgbF(1, 1, 1, float(alpha));
}

QString onOff(bool on) {
    return vorodudov::appText(on ? QStringLiteral("On") : QStringLiteral("Off"));
}

// A button that a group never offers keeps its place, unseen and out of reach.
void keepPlace(QWidget* widget) {
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

}  // namespace

// ---- play or pause ----

PlayPauseButton::PlayPauseButton(QWidget* parent)
    : SoundButton(parent), replace_(new SymbolReplace(this)) {
    setFixedSize(56 + 2 * 14, 56);
    setAccessibleName(vorodudov::appText(QStringLiteral("Play")));
    replace_->setSymbol(symbol());
    connect(replace_, &SymbolReplace::changed, this, qOverload<>(&QWidget::update));
}

QString PlayPauseButton::symbol() const {
    return pauses_ ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

qreal PlayPauseButton::replaceAmount() const {
    return replace_->amount();
}

Spring* PlayPauseButton::replaceSpring() const {
    return replace_->spring();
}

void PlayPauseButton::setPauses(bool pauses, bool replace) {
    pauses_ = pauses;
    replace_->setSymbol(symbol(), replace);
    setAccessibleName(
        vorodudov::appText(pauses ? QStringLiteral("Pause") : QStringLiteral("Play")));
    update();
}

void PlayPauseButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    press()->apply(painter, rect());
    const QRectF circle(width() / 2.0 - 28, height() / 2.0 - 28, 56, 56);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(circle);
    if (showsFocus()) {
        painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.45f), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle.adjusted(2.5, 2.5, -2.5, -2.5));
    }
    const QRectF glyph(circle.center().x() - 11, circle.center().y() - 11, 22, 22);
    replace_->paint(painter, glyph, Qt::black);
}

// ---- the block ----

PlayerBlock::PlayerBlock(TolviModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    SoundAccessibility::makeContainer(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Title row: the texts, and the queue button kQueueLift px higher, in the
    // room the block keeps above the row.
    auto* titleRow = new QHBoxLayout();
    titleRow->setContentsMargins(22, kQueueLift, 12, 0);
    titleRow->setSpacing(8);
    auto* texts = new QVBoxLayout();
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    subtitle_ = new FittedText(uiFont(11, FontWeight::semibold), white(0.65), 2, 1.0, this);
    title_ = new FittedText(uiFont(22, FontWeight::bold), Qt::white, 2, 0.85, this);
    title_->setFade(0.35);
    composer_ = new FittedText(uiFont(14), white(0.75), 1, 1.0, this);
    composer_->hide();
    texts->addWidget(subtitle_);
    texts->addWidget(title_);
    texts->addWidget(composer_);
    titleRow->addLayout(texts, 1);
    // The button's place in the row; the button itself is placed by hand.
    titleRow->addItem(new QSpacerItem(PlayerButton::kSide, PlayerButton::kSide, QSizePolicy::Fixed,
                                      QSizePolicy::Fixed));
    queue_ = new PlayerButton(
        QStringLiteral("Show Queue"), QStringLiteral("list.bullet"), 15, false,
        [this] { toggleQueue(); }, this);
    column->addLayout(titleRow);

    // The position, 16 below; the bar reaches past its track by its knob's overhang.
    progressRow_ = new QWidget(this);
    auto* progressLayout = new QHBoxLayout(progressRow_);
    progressLayout->setContentsMargins(22 - ScrubBar::kOverhang, 16, 22 - ScrubBar::kOverhang, 0);
    progress_ = new TrackProgress(model_, progressRow_);
    progressLayout->addWidget(progress_);
    column->addWidget(progressRow_);

    // Transport.
    transport_ = new QHBoxLayout();
    transport_->setContentsMargins(14, 4, 14, 0);
    transport_->setSpacing(0);
    shuffle_ = new PlayerButton(
        QStringLiteral("Shuffle"), QStringLiteral("shuffle"), 15, false,
        [this] { model_.setShuffle(!model_.session().shuffle); }, this);
    previous_ = new PlayerButton(
        QStringLiteral("Previous"), QStringLiteral("backward.fill"), 20, false,
        [this] { model_.previousTrack(); }, this);
    play_ = new PlayPauseButton(this);
    connect(play_, &QAbstractButton::clicked, this, &PlayerBlock::playOrPause);
    next_ = new PlayerButton(
        QStringLiteral("Next"), QStringLiteral("forward.fill"), 20, false,
        [this] { model_.nextTrack(false); }, this);
    repeat_ = new PlayerButton(
        QStringLiteral("Repeat One"), QStringLiteral("repeat.1"), 15, false,
        [this] { model_.setRepeatOne(!model_.repeatOne()); }, this);
    keepPlace(shuffle_);
    keepPlace(repeat_);
    transport_->addWidget(shuffle_);
    transport_->addStretch(1);
    transport_->addWidget(previous_);
    transport_->addWidget(play_);
    transport_->addWidget(next_);
    transport_->addStretch(1);
    transport_->addWidget(repeat_);
    column->addLayout(transport_);

    // Volume: 10 px between the speakers and the bar's track.
    auto* volumeRow = new QHBoxLayout();
    volumeRow->setContentsMargins(22, 10, 22, 0);
    volumeRow->setSpacing(0);
    volumeRow->addWidget(new SymbolView(QStringLiteral("speaker.fill"), 10, white(0.60), this));
    volumeRow->addSpacing(10 - ScrubBar::kOverhang);
    volume_ = new ScrubBar(
        model_.session().volume, QStringLiteral("Volume"),
        [this](double value) { model_.setVolume(value); }, this);
    volumeRow->addWidget(volume_, 1);
    volumeRow->addSpacing(10 - ScrubBar::kOverhang);
    volumeRow->addWidget(
        new SymbolView(QStringLiteral("speaker.wave.3.fill"), 10, white(0.60), this));
    column->addLayout(volumeRow);

    // Tab order as the row reads.
    setTabOrder(queue_, shuffle_);
    setTabOrder(shuffle_, previous_);
    setTabOrder(previous_, play_);
    setTabOrder(play_, next_);
    setTabOrder(next_, repeat_);
}

void PlayerBlock::resizeEvent(QResizeEvent*) {
    // At the row's trailing end, at the block's top.
    queue_->move(width() - 12 - PlayerButton::kSide, 0);
    // The room above the row takes clicks only on the button: the rest
    // belongs to what the block overlaps.
    QRegion reach(rect().adjusted(0, kQueueLift, 0, 0));
    reach += queue_->geometry();
    setMask(reach);
}

void PlayerBlock::toggleQueue() {
    vorodudov::Setting<bool> flag(model_.store(), vorodudov::keys::queueVisible);
    flag.set(!flag.value());
}

void PlayerBlock::playOrPause() {
    // Decided at the press: a stream still loading counts as sounding.
    if (model_.playing() || model_.streamRequested()) {
        model_.pauseAudio();
    } else {
        model_.playAudio();
    }
}

void PlayerBlock::showState(const SoundPaneState& state) {
    if (shown_ && *shown_ == state) return;
    ++changes_;
    const bool relabel = !shown_ || shown_->language != state.language;
    const TransportState& t = state.transport;
    subtitle_->setText(state.subtitle);
    title_->setText(state.title);
    composer_->setText(state.composer.value_or(QString()));
    composer_->setHidden(!state.composer);

    if (relabel || shown_->queueVisible != state.queueVisible) {
        queue_->setTitle(state.queueVisible ? QStringLiteral("Show Cover")
                                            : QStringLiteral("Show Queue"));
    }
    queue_->setActive(state.queueVisible);
    if (relabel) {
        shuffle_->setTitle(QStringLiteral("Shuffle"));
        previous_->setTitle(QStringLiteral("Previous"));
        next_->setTitle(QStringLiteral("Next"));
        repeat_->setTitle(QStringLiteral("Repeat One"));
        volume_->setLabel(QStringLiteral("Volume"));
    }

    progressRow_->setHidden(!t.progressShown);
    if (transport_->contentsMargins().top() != t.topSpacing) {
        transport_->setContentsMargins(14, t.topSpacing, 14, 0);
    }

    shuffle_->setHidden(!t.shuffleShown);
    shuffle_->setEnabled(t.shuffleEnabled);
    shuffle_->setActive(t.shuffleActive);
    shuffle_->setAccessibleValue(onOff(t.shuffleActive));
    previous_->setEnabled(t.previousEnabled);
    next_->setEnabled(t.nextEnabled);
    // The first state shows as it is; later changes replace the symbol.
    if (relabel || play_->pauses() != t.sounding) play_->setPauses(t.sounding, shown_.has_value());
    repeat_->setHidden(!t.repeatShown);
    repeat_->setEnabled(t.repeatEnabled);
    repeat_->setActive(t.repeatActive);
    repeat_->setAccessibleValue(onOff(t.repeatActive));
    volume_->setValue(state.volume);
    shown_ = state;
}

}  // namespace tolvi
