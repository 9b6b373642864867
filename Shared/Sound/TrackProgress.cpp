#include "Shared/Sound/TrackProgress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "Shared/Engine/AudioPlayerFactory.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/Sound/ScrubBar.h"
#include "Shared/Design/Typography.h"

namespace tolvi {

namespace {
QLabel* readout(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(uiFont(10, FontWeight::medium, true));
    QPalette p = label->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::WindowText, QColor::fromRgbF(1, 1, 1, 0.55));
    }
    label->setPalette(p);
    return label;
}
}  // namespace

TrackProgress::TrackProgress(TolviModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    bar_ = new ScrubBar(
        0, QStringLiteral("Playback Position"), [this](double fraction) { model_.seek(fraction); },
        this);
    elapsed_ = readout(this);
    remaining_ = readout(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(bar_);
    auto* row = new QHBoxLayout();
    // The readouts line up with the ends of the track, inside the knob's overhang.
    row->setContentsMargins(ScrubBar::kOverhang, 0, ScrubBar::kOverhang, 0);
    row->setSpacing(0);
    row->addWidget(elapsed_);
    row->addStretch(1);
    row->addWidget(remaining_);
    column->addLayout(row);

    timer_.setInterval(250);
    connect(&timer_, &QTimer::timeout, this, &TrackProgress::refresh);
    connect(&model_, &TolviModel::playingChanged, this, &TrackProgress::playingChanged);
    connect(&model_, &TolviModel::soundSelectionChanged, this, &TrackProgress::refresh);
    connect(&model_, &TolviModel::catalogChanged, this, &TrackProgress::refresh);
    connect(&model_, &TolviModel::languageChanged, this,
            [this] { bar_->setLabel(QStringLiteral("Playback Position")); });
    playingChanged();
}

QString TrackProgress::clock(double seconds) {
    if (!(seconds >= 0)) seconds = 0;  // also not a number
    constexpr double kLimit = std::numeric_limits<std::int32_t>::max();
    const auto whole = static_cast<std::int64_t>(std::trunc(std::min(seconds, kLimit)));
    return QString::asprintf("%d:%02d", static_cast<int>(whole / 60), static_cast<int>(whole % 60));
}

double TrackProgress::elapsed() const {
    double seconds = 0;
    if (const StreamPlayer* stream = model_.stream()) {
        seconds = stream->currentTime();
    } else if (const LocalAudioPlayer* player = model_.player()) {
        seconds = player->currentTime();
    }
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

void TrackProgress::refresh() {
    const double duration = model_.audioDuration();
    const double position = elapsed();
    bar_->setValue(duration > 0 ? position / duration : 0);
    elapsed_->setText(clock(position));
    remaining_->setText(QStringLiteral("-") +
                        clock(std::max((std::isfinite(duration) ? duration : 0) - position, 0.0)));
}

void TrackProgress::playingChanged() {
    updateTicking();
    refresh();
}

void TrackProgress::updateTicking() {
    if (shown_ && model_.playing()) {
        if (!timer_.isActive()) timer_.start();
    } else {
        timer_.stop();
    }
}

void TrackProgress::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    shown_ = true;
    // What was missed while hidden is shown at once.
    refresh();
    updateTicking();
}

void TrackProgress::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    shown_ = false;
    updateTicking();
}

}  // namespace tolvi
