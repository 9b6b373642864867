#include "Linux/Tray/LoopCard.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "Core/AppLanguage.h"
#include "Core/SoundGroup.h"
#include "Linux/Tray/PaintedButton.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/Design/Appearance.h"
#include "Shared/Design/DezedEdire.h"
#include "Shared/Design/SymbolReplace.h"
#include "Shared/Design/Symbols.h"
#include "Shared/Design/Typography.h"
#include "Shared/Sound/CoverArt.h"
#include "Shared/Sound/FittedText.h"

namespace tolvi {

using vorodudov::appText;

namespace {

constexpr qreal kCorner = 14;

void paintShadowedSymbol(QPainter& painter, const QRectF& box, const QString& name) {
    // Black at 60 %, radius 3, no offset: a soft halo drawn as rings of the
    // symbol's own shape, so it reads over any cover.
    const qreal size = 13;
    const QRectF glyph(box.center().x() - size / 2, box.center().y() - size / 2, size, size);
    const QPixmap shade =
        Symbols::pixmap(name, size, QColor(0, 0, 0, 255), painter.device()->devicePixelRatioF());
    painter.save();
    for (int ring = 3; ring >= 1; --ring) {
        painter.setOpacity(0.6 * 0.22);
        for (int dx = -ring; dx <= ring; dx += ring) {
            for (int dy = -ring; dy <= ring; dy += ring) {
                if (dx == 0 && dy == 0) continue;
                painter.drawPixmap(glyph.translated(dx, dy).toRect(), shade);
            }
        }
    }
    painter.restore();
    Symbols::paint(painter, glyph, name, Qt::white);
}

}  // namespace

LoopCard::LoopCard(TolviModel& model, std::function<void()> openStudio, QWidget* parent)
    : QWidget(parent),
      model_(model),
      openStudio_(std::move(openStudio)),
      playReplace_(new SymbolReplace(this)),
      art_(new CoverArt(model, false, false, this)) {
    setFixedHeight(64);
    connect(art_, &CoverArt::changed, this, qOverload<>(&QWidget::update));
    // Dark inside, whatever the panel's appearance.
    setPalette(Appearance::palette(true));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    next_ = new PaintedButton(
        appText(QStringLiteral("Next Track")),
        [](QPainter& p, const QRectF& box, const PaintedButton&) {
            paintShadowedSymbol(p, box, QStringLiteral("forward.fill"));
        },
        this);
    next_->setToolTip(next_->accessibleName());
    next_->setFixedSize(30, 30);
    connect(next_, &QAbstractButton::clicked, this, [this] { model_.nextTrack(false); });

    play_ = new PaintedButton(
        QString(),
        [this](QPainter& p, const QRectF& box, const PaintedButton&) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(box);
            const QRectF glyph(box.center().x() - 6.5, box.center().y() - 6.5, 13, 13);
            playReplace_->paint(p, glyph, Qt::black);
        },
        this);
    play_->setFixedSize(34, 34);
    connect(play_, &QAbstractButton::clicked, this, [this] {
        if (audible()) {
            model_.pauseAudio();
        } else {
            model_.playAudio();
        }
    });
    connect(playReplace_, &SymbolReplace::changed, play_, qOverload<>(&QWidget::update));

    const QString chooseText = appText(QStringLiteral("Choose"));
    const QFont chooseFont = uiFont(12, FontWeight::semibold);
    choose_ = new PaintedButton(
        chooseText,
        [chooseText, chooseFont](QPainter& p, const QRectF& box, const PaintedButton&) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
            p.setPen(Qt::black);
            p.setFont(chooseFont);
            p.drawText(box, Qt::AlignCenter, chooseText);
        },
        this);
    choose_->setFixedSize(
        int(std::ceil(QFontMetricsF(chooseFont).horizontalAdvance(chooseText))) + 24, 28);
    connect(choose_, &QAbstractButton::clicked, this, [this] {
        if (openStudio_) openStudio_();
        model_.setShowLibrary(true);
    });

    // The two lines, one each, cut at the end; outside text is never markup.
    titleText_ = new FittedText(uiFont(14, FontWeight::semibold), Qt::white, 1, 1.0, this);
    titleText_->setObjectName(QStringLiteral("title"));
    subtitleText_ = new FittedText(uiFont(11, FontWeight::regular), QColor::fromRgbF(1, 1, 1, 0.7f),
                                   1, 1.0, this);
    subtitleText_->setObjectName(QStringLiteral("subtitle"));
    auto* texts = new QVBoxLayout();
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(3);
    texts->addStretch(1);
    texts->addWidget(titleText_);
    texts->addWidget(subtitleText_);
    texts->addStretch(1);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 10, 0);
    row->setSpacing(12);
    row->addLayout(texts, 1);
    row->addWidget(next_, 0, Qt::AlignVCenter);
    row->addWidget(play_, 0, Qt::AlignVCenter);
    row->addWidget(choose_, 0, Qt::AlignVCenter);

    connect(&model_, &TolviModel::soundSelectionChanged, this, &LoopCard::refresh);
    connect(&model_, &TolviModel::catalogChanged, this, &LoopCard::refresh);
    connect(&model_, &TolviModel::playingChanged, this, &LoopCard::refresh);
    connect(&model_, &TolviModel::streamRequestedChanged, this, &LoopCard::refresh);
    connect(&model_, &TolviModel::languageChanged, this, &LoopCard::refresh);
    refresh();
}

QString LoopCard::playSymbol() const {
    return playReplace_->symbol();
}

bool LoopCard::audible() const {
    return model_.playing() || model_.streamRequested();
}

QImage LoopCard::cover() const {
    return hasTrack_ ? art_->picture() : QImage();
}

void LoopCard::refresh() {
    const auto track = model_.currentTrack();
    const auto group = vorodudov::SoundGroup::fromRawValue(model_.session().loop)
                           .value_or(vorodudov::SoundGroup::none);
    hasTrack_ = track.has_value();
    if (track) {
        title_ = track->title;
        subtitle_ =
            track->composer && !track->composer->isEmpty() ? *track->composer : group.label();
    } else {
        title_ = appText(QStringLiteral("No Sound"));
        subtitle_ = appText(QStringLiteral("Choose a sound"));
    }
    titleText_->setText(title_);
    subtitleText_->setText(subtitle_);
    next_->setVisible(hasTrack_ && group != vorodudov::SoundGroup::none && !group.isASMR());
    play_->setVisible(hasTrack_);
    choose_->setVisible(!hasTrack_);

    playReplace_->setSymbol(audible() ? QStringLiteral("pause.fill")
                                      : QStringLiteral("play.fill"));
    const QString name =
        audible() ? appText(QStringLiteral("Pause Sound")) : appText(QStringLiteral("Play Sound"));
    play_->setAccessibleName(name);
    play_->setToolTip(name);

    // The cover follows the track; two tracks with one cover keep it.
    const std::optional<QString> coverTrack = track ? std::optional(track->id) : std::nullopt;
    if (track && (coverTrack != coverTrack_ || CoverArt::coverName(track) != art_->coverName()))
        art_->setTrack(track);
    coverTrack_ = coverTrack;
    update();
}

void LoopCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    QPainterPath clip;
    clip.addRoundedRect(box, kCorner, kCorner);
    painter.setClipPath(clip);

    if (hasTrack_) {
        art_->paint(painter, box);
    } else {
        QLinearGradient wash(box.topLeft(), box.bottomRight());
        wash.setColorAt(0, DezedEdire::clay());
        wash.setColorAt(1, QColor::fromRgbF(0.12f, 0.12f, 0.12f));
        painter.fillRect(box, wash);
    }
    QLinearGradient shade(box.topLeft(), box.topRight());
    shade.setColorAt(0, QColor(0, 0, 0, int(0.70 * 255 + 0.5)));
    shade.setColorAt(1, QColor(0, 0, 0, int(0.25 * 255 + 0.5)));
    painter.fillRect(box, shade);
}

}  // namespace tolvi
