#include "Linux/Tray/MenuBarContent.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "Brand/RudavUzid.h"
#include "Core/AppLanguage.h"
#include "Linux/Tray/CountdownLabel.h"
#include "Linux/Tray/LoopCard.h"
#include "Linux/Tray/PaintedButton.h"
#include "Linux/Tray/PanelProgress.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/Design/DezedEdire.h"
#include "Shared/Design/PhasePicker.h"
#include "Shared/Design/Symbols.h"
#include "Shared/Design/Theme.h"
#include "Shared/Design/Typography.h"

namespace tolvi {

using vorodudov::appText;

namespace {

QColor mix(const QColor& a, const QColor& b, qreal t) {
    t = std::clamp<qreal>(t, 0, 1);
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// A footer symbol button: 12 px high symbol in the secondary ink.
PaintedButton* footerSymbol(const QString& symbol, const QString& name, const QString& tip,
                            QWidget* parent) {
    auto* button = new PaintedButton(
        name,
        [symbol](QPainter& p, const QRectF& box, const PaintedButton& self) {
            const QRectF glyph(box.center().x() - 7, box.center().y() - 7, 14, 14);
            Symbols::paint(p, glyph, symbol, Theme::secondary(self.palette()));
        },
        parent);
    button->setToolTip(tip);
    button->setFixedSize(20, 20);
    return button;
}

}  // namespace

MenuBarContent::MenuBarContent(TolviModel& model, TrayActions actions,
                               std::function<void()> closePanel, QWidget* parent)
    : QWidget(parent),
      model_(model),
      actions_(std::move(actions)),
      closePanel_(std::move(closePanel)) {
    setFixedWidth(300);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(18, 16, 18, 12);
    stack->setSpacing(0);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    picker_ = new PhasePicker(model_, this);
    header->addWidget(picker_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    auto* mark = new RudavUzid(13, this);
    mark->setInk(Theme::tertiary(palette()));
    header->addWidget(mark, 0, Qt::AlignVCenter);
    stack->addLayout(header);

    // Time.
    stack->addSpacing(14);
    time_ = new CountdownLabel(this);
    stack->addWidget(time_);

    // Progress.
    stack->addSpacing(10);
    progress_ = new PanelProgress(this);
    stack->addWidget(progress_);

    // Controls.
    stack->addSpacing(18);
    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    const QFont primaryFont = uiFont(13, FontWeight::semibold);
    primary_ = new PaintedButton(
        QString(),
        [this, primaryFont](QPainter& p, const QRectF& box, const PaintedButton&) {
            p.setPen(Qt::NoPen);
            p.setBrush(accent());
            p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
            const QFontMetricsF metrics(primaryFont);
            const qreal textWidth = metrics.horizontalAdvance(primaryTitle_);
            const qreal glyph = 13;
            const qreal gap = 6;
            const qreal x0 = box.center().x() - (glyph + gap + textWidth) / 2;
            Symbols::paint(p, QRectF(x0, box.center().y() - glyph / 2, glyph, glyph),
                           primarySymbol_, Qt::white);
            p.setPen(Qt::white);
            p.setFont(primaryFont);
            p.drawText(QRectF(x0 + glyph + gap, box.top(), textWidth + 1, box.height()),
                       Qt::AlignVCenter | Qt::AlignLeft, primaryTitle_);
        },
        this);
    primary_->setMinimumHeight(38);
    primary_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(primary_, &QAbstractButton::clicked, this, [this] {
        if (model_.session().running()) {
            model_.pause();
        } else {
            model_.start();
        }
    });
    controls->addWidget(primary_);
    startOver_ = new PaintedButton(
        appText(QStringLiteral("Start Over")),
        [](QPainter& p, const QRectF& box, const PaintedButton& self) {
            QColor circle = Theme::primary(self.palette());
            circle.setAlphaF(0.07);
            p.setPen(Qt::NoPen);
            p.setBrush(circle);
            p.drawEllipse(box);
            Symbols::paint(p, QRectF(box.center().x() - 6.5, box.center().y() - 6.5, 13, 13),
                           QStringLiteral("arrow.counterclockwise"),
                           Theme::primary(self.palette()));
        },
        this);
    startOver_->setToolTip(startOver_->accessibleName());
    startOver_->setFixedSize(38, 38);
    connect(startOver_, &QAbstractButton::clicked, this, [this] { model_.reset(); });
    controls->addWidget(startOver_);
    stack->addLayout(controls);

    // Now playing.
    stack->addSpacing(16);
    card_ = new LoopCard(
        model_, [this] { openStudio(); }, this);
    stack->addWidget(card_);

    // Footer.
    stack->addSpacing(12);
    auto* footer = new QHBoxLayout;
    footer->setSpacing(14);
    const QString openText = appText(QStringLiteral("Open Tolvi"));
    const QFont footerFont = uiFont(12);
    openStudioButton_ = new PaintedButton(
        openText,
        [openText, footerFont](QPainter& p, const QRectF& box, const PaintedButton& self) {
            const QColor ink = Theme::secondary(self.palette());
            p.setPen(ink);
            p.setFont(footerFont);
            const qreal w = QFontMetricsF(footerFont).horizontalAdvance(openText);
            p.drawText(QRectF(box.left(), box.top(), w + 1, box.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, openText);
            Symbols::paint(p, QRectF(box.left() + w + 4, box.center().y() - 4.5, 9, 9),
                           QStringLiteral("arrow.up.right"), ink);
        },
        this);
    openStudioButton_->setFixedSize(
        int(std::ceil(QFontMetricsF(footerFont).horizontalAdvance(openText))) + 4 + 9 + 1, 20);
    connect(openStudioButton_, &QAbstractButton::clicked, this, &MenuBarContent::openStudio);
    footer->addWidget(openStudioButton_);
    footer->addStretch(1);
    miniPlayer_ =
        footerSymbol(QStringLiteral("pip.enter"), appText(QStringLiteral("Open Mini Player")),
                     appText(QStringLiteral("Open Mini Player")), this);
    connect(miniPlayer_, &QAbstractButton::clicked, this, &MenuBarContent::openMiniPlayer);
    footer->addWidget(miniPlayer_);
    settings_ = footerSymbol(QStringLiteral("gearshape"), appText(QStringLiteral("Settings")),
                             appText(QStringLiteral("Settings")), this);
    connect(settings_, &QAbstractButton::clicked, this, [this] {
        if (closePanel_) closePanel_();
        if (actions_.openSettings) actions_.openSettings();
    });
    footer->addWidget(settings_);
    quit_ = footerSymbol(QStringLiteral("power"), appText(QStringLiteral("Quit")),
                         appText(QStringLiteral("Quit Tolvi")), this);
    connect(quit_, &QAbstractButton::clicked, this, [this] {
        if (actions_.quit) actions_.quit();
    });
    footer->addWidget(quit_);
    stack->addLayout(footer);

    connect(&phaseTint_, &QVariantAnimation::valueChanged, this, [this] { applyTint(); });
    connect(&startOverShown_, &QVariantAnimation::valueChanged, this, [this] { applyStartOver(); });
    connect(&startOverShown_, &QAbstractAnimation::finished, this, [this] { applyStartOver(); });
    connect(&model_, &TolviModel::timeTextChanged, this, &MenuBarContent::refresh);
    connect(&model_, &TolviModel::runningChanged, this, &MenuBarContent::refresh);
    connect(&model_, &TolviModel::phaseChanged, this, &MenuBarContent::refresh);
    connect(&model_, &TolviModel::sessionChanged, this, [this] {
        // Progress moves with the clock; everything else follows the narrow signals.
        if (live_) progress_->setProgress(model_.progress());
    });

    const bool rest = model_.session().phase == vorodudov::FocusPhase::rest;
    phaseTint_.jumpTo(rest ? 1.0 : 0.0);
    lastStarted_ = started();
    startOverShown_.jumpTo(lastStarted_ ? 1.0 : 0.0);
    refresh();
    applyTint();
    applyStartOver();
}

bool MenuBarContent::started() const {
    const auto& session = model_.session();
    return session.running() || session.left(model_.now()) < session.duration;
}

QColor MenuBarContent::accent() const {
    const qreal t = phaseTint_.currentValue().isValid() ? phaseTint_.currentValue().toReal() : 0;
    return mix(DezedEdire::clay(), DezedEdire::forest(), t);
}

QColor MenuBarContent::fillColor() const {
    const qreal t = phaseTint_.currentValue().isValid() ? phaseTint_.currentValue().toReal() : 0;
    return mix(DezedEdire::sand(), DezedEdire::sage(), t);
}

void MenuBarContent::setLive(bool live) {
    if (live == live_) return;
    live_ = live;
    if (!live_) return;
    refresh();
    time_->setTextNow(model_.timeText());
    finishAnimations();
}

void MenuBarContent::refresh() {
    if (!live_) return;
    const auto& session = model_.session();
    time_->setText(model_.timeText());
    progress_->setProgress(model_.progress());
    if (session.running()) {
        primaryTitle_ = appText(QStringLiteral("Pause"));
        primarySymbol_ = QStringLiteral("pause.fill");
    } else if (started()) {
        primaryTitle_ = appText(QStringLiteral("Resume"));
        primarySymbol_ = QStringLiteral("play.fill");
    } else {
        primaryTitle_ =
            vorodudov::fill(appText(QStringLiteral("Start %@")), {session.phase.label()});
        primarySymbol_ = QStringLiteral("play.fill");
    }
    primary_->setAccessibleName(primaryTitle_);
    primary_->update();

    phaseTint_.animateTo(session.phase == vorodudov::FocusPhase::rest ? 1.0 : 0.0);
    const bool now = started();
    if (now != lastStarted_) {
        lastStarted_ = now;
        if (now) startOver_->show();
        startOverShown_.animateTo(now ? 1.0 : 0.0);
    }
    applyStartOver();
}

void MenuBarContent::applyTint() {
    progress_->setFill(fillColor());
    primary_->update();
}

void MenuBarContent::applyStartOver() {
    const qreal t = startOverShown_.currentValue().isValid()
                        ? startOverShown_.currentValue().toReal()
                        : (lastStarted_ ? 1.0 : 0.0);
    const bool moving = startOverShown_.state() == QAbstractAnimation::Running;
    // Leaving: hidden once the fade is over, so the primary button takes the room.
    const bool present = lastStarted_ || moving;
    startOver_->setVisible(present);
    startOver_->setOpacity(present ? std::clamp<qreal>(t, 0, 1) : 0);
    startOver_->setScale(0.6 + 0.4 * std::clamp<qreal>(t, 0, 1));
}

void MenuBarContent::finishAnimations() {
    phaseTint_.finishNow();
    startOverShown_.finishNow();
    applyTint();
    applyStartOver();
}

void MenuBarContent::openStudio() {
    if (closePanel_) closePanel_();
    if (actions_.closeMiniPlayer) actions_.closeMiniPlayer();
    if (actions_.persist) actions_.persist();
    if (actions_.openStudio) actions_.openStudio();
}

void MenuBarContent::openMiniPlayer() {
    if (closePanel_) closePanel_();
    if (actions_.openMiniPlayer) actions_.openMiniPlayer();
}

}  // namespace tolvi
