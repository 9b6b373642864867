#include "Shared/Sound/SoundPane.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>

#include "Core/AppLanguage.h"
#include "Core/MusicLibrary.h"
#include "Core/Setting.h"
#include "Core/SettingKeys.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/Sound/Artwork.h"
#include "Shared/Sound/CoverArt.h"
#include "Shared/Sound/LoopChips.h"
#include "Shared/Sound/PlayerBlock.h"
#include "Shared/Sound/PressableStyle.h"
#include "Shared/Sound/SoundAccessibility.h"
#include "Shared/Sound/SoundButton.h"
#include "Shared/Sound/SymbolView.h"
#include "Shared/Sound/TrackQueue.h"
#include "Shared/Design/Appearance.h"
#include "Shared/Design/DezedEdire.h"
#include "Shared/Design/Spring.h"
#include "Shared/Design/Symbols.h"
#include "Shared/Design/Typography.h"

namespace tolvi {

using vorodudov::SoundGroup;

namespace {

QColor white(qreal alpha) {
    return QColor::fromRgbF(1, 1, 1, float(alpha));
}

QString text(const char* key) {
    return vorodudov::appText(QString::fromUtf8(key));
}

QLabel* plainLabel(const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette p = label->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::WindowText, color);
    }
    label->setPalette(p);
    return label;
}

// The player block laid out PlayerBlock::kQueueLift px above its place: the
// room it keeps there for the queue button lies over the cover area's edge.
class LiftedItem : public QWidgetItem {
public:
    explicit LiftedItem(PlayerBlock* block) : QWidgetItem(block) {}

    QSize sizeHint() const override { return lowered(QWidgetItem::sizeHint()); }
    QSize minimumSize() const override { return lowered(QWidgetItem::minimumSize()); }
    QSize maximumSize() const override { return lowered(QWidgetItem::maximumSize()); }
    int heightForWidth(int width) const override {
        const int height = QWidgetItem::heightForWidth(width);
        return height < 0 ? height : std::max(0, height - kLift);
    }
    void setGeometry(const QRect& rect) override {
        if (isEmpty()) return;
        widget()->setGeometry(rect.adjusted(0, -kLift, 0, 0));
    }

private:
    static constexpr int kLift = PlayerBlock::kQueueLift;
    static QSize lowered(QSize size) {
        if (size.height() < QWIDGETSIZE_MAX) size.setHeight(std::max(0, size.height() - kLift));
        return size;
    }
};

// The sound views are white on dark whatever the appearance: a dark palette
// with white text and a white tint.
QPalette darkPalette() {
    QPalette p = Appearance::palette(true);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                          QPalette::BrightText, QPalette::Highlight}) {
            p.setColor(group, role, group == QPalette::Disabled ? white(0.35) : QColor(Qt::white));
        }
        p.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    return p;
}

// The pull-down of the download options: "ellipsis.circle" in 28 × 28.
class MenuSymbolButton : public SoundButton {
public:
    MenuSymbolButton(QMenu* menu, QWidget* parent) : SoundButton(parent), menu_(menu) {
        setFixedSize(28, 28);
        connect(this, &QAbstractButton::clicked, this,
                [this] { menu_->popup(mapToGlobal(QPoint(0, height()))); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        press()->apply(painter, rect());
        if (showsFocus()) {
            painter.setPen(QPen(white(0.6), 1.5));
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
        Symbols::paint(painter, QRectF(5.5, 5.5, 17, 17), QStringLiteral("ellipsis.circle"),
                       palette().color(QPalette::WindowText));
    }

private:
    QMenu* menu_;
};

}  // namespace

SoundPane::SoundPane(TolviModel& model, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), model_(model) {
    SoundAccessibility::makeContainer(this);
    setPalette(darkPalette());
    // Its own role, not the one of the page it stands on: on a Base page the
    // labels would write in Text, which the dimmed texts do not set.
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);

    backdrop_ = new CoverArt(model_, false, true, this);
    backdrop_->setBlur(48);
    backdrop_->setFade(0.35);
    connect(backdrop_, &CoverArt::changed, this, qOverload<>(&QWidget::update));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 18, 0, 22);
    column->setSpacing(0);

    chips_ = new LoopChips(model_, std::move(onClose), this);
    column->addWidget(chips_);

    // Row 1: available offline, or the mix's note.
    offlineRow_ = new QWidget(this);
    auto* offline = new QHBoxLayout(offlineRow_);
    offline->setContentsMargins(22, 10, 22, 0);
    offline->setSpacing(0);
    offlineLabel_ = new QWidget(offlineRow_);
    auto* labelRow = new QHBoxLayout(offlineLabel_);
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(5);
    labelRow->addWidget(
        new SymbolView(QStringLiteral("checkmark.circle"), 12, white(0.75), offlineLabel_));
    auto* offlineText = plainLabel(uiFont(12), white(0.75), offlineLabel_);
    offlineText->setObjectName(QStringLiteral("offlineText"));
    labelRow->addWidget(offlineText, 1);
    mixNote_ = plainLabel(uiFont(11), white(0.65), offlineRow_);
    mixNote_->setWordWrap(true);
    offline->addWidget(offlineLabel_, 1);
    offline->addWidget(mixNote_, 1);
    column->addWidget(offlineRow_);

    // Row 2: the download options of a classical or folk group with stored files.
    downloadRow_ = new QWidget(this);
    auto* download = new QHBoxLayout(downloadRow_);
    download->setContentsMargins(22, 10, 22, 0);
    downloadMenu_ = new QMenu(this);
    QAction* remove = downloadMenu_->addAction(
        QIcon(Symbols::pixmap(QStringLiteral("trash"), 16, Qt::white, 2)), QString());
    connect(remove, &QAction::triggered, this, [this] { model_.removePlaylist(); });
    downloadButton_ = new MenuSymbolButton(downloadMenu_, downloadRow_);
    download->addWidget(downloadButton_, 0, Qt::AlignLeft);
    download->addStretch(1);
    column->addWidget(downloadRow_);

    // The cover area takes what the other rows leave.
    coverArea_ = new QWidget(this);
    SoundAccessibility::makeContainer(coverArea_);
    coverArea_->installEventFilter(this);
    cover_ = new Artwork(model_, model_.currentTrack(), true, false, coverArea_);
    CoverArt& art = cover_->art();
    art.setRadius(8);
    art.setStroke(white(0.12), 0.5);
    art.setShadow(QColor::fromRgbF(0, 0, 0, 0.5f), 22, QPointF(0, 14));
    art.setInsets(QMarginsF(26, 22, 26, 26));
    art.setFade(0.35);
    queue_ = new TrackQueue(model_, coverArea_);
    cover_->hide();
    queue_->hide();
    column->addWidget(coverArea_, 1);

    // Sound off: a short message where the player block would be.
    silence_ = new QWidget(this);
    auto* quiet = new QVBoxLayout(silence_);
    quiet->setContentsMargins(22, 0, 22, 0);
    quiet->setSpacing(8);
    auto* symbolHolder = new QWidget(silence_);
    SoundAccessibility::hide(symbolHolder);
    auto* symbolBox = new QVBoxLayout(symbolHolder);
    symbolBox->setContentsMargins(0, 0, 0, 8);
    symbolBox->addWidget(
        new SymbolView(QStringLiteral("speaker.slash"), 28, white(0.70), symbolHolder), 0,
        Qt::AlignLeft);
    quiet->addWidget(symbolHolder);
    silenceTitle_ = plainLabel(uiFont(28, FontWeight::bold), Qt::white, silence_);
    silenceLine_ = plainLabel(uiFont(13), white(0.65), silence_);
    silenceLine_->setWordWrap(true);
    quiet->addWidget(silenceTitle_);
    quiet->addWidget(silenceLine_);
    column->addWidget(silence_);

    player_ = new PlayerBlock(model_, this);
    column->addItem(new LiftedItem(player_));

    queueSpring_ = new Spring(0.3, 1.0, this);
    connect(queueSpring_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setQueueAmount(value.toReal()); });

    relabel();
    refresh();

    auto follow = [this] { refresh(); };
    connect(&model_, &TolviModel::sessionChanged, this, follow);
    connect(&model_, &TolviModel::soundSelectionChanged, this, follow);
    connect(&model_, &TolviModel::volumeChanged, this, follow);
    connect(&model_, &TolviModel::playingChanged, this, follow);
    connect(&model_, &TolviModel::streamRequestedChanged, this, follow);
    connect(&model_, &TolviModel::repeatOneChanged, this, follow);
    connect(&model_, &TolviModel::catalogChanged, this, follow);
    connect(&model_, &TolviModel::languageChanged, this, [this] {
        relabel();
        refresh();
    });
    connect(&model_.music(), &vorodudov::MusicLibrary::availableChanged, this, follow);
    vorodudov::Setting<bool>(model_.store(), vorodudov::keys::queueVisible).onChange(this, follow);
}

QAbstractButton* SoundPane::closeButton() const {
    return chips_->closeButton();
}

void SoundPane::relabel() {
    if (auto* label = offlineLabel_->findChild<QLabel*>(QStringLiteral("offlineText"))) {
        label->setText(text("Available Offline"));
    }
    mixNote_->setText(text("Random mix plays music saved on this device."));
    downloadButton_->setAccessibleName(text("Download Options"));
    if (!downloadMenu_->actions().isEmpty()) {
        downloadMenu_->actions().first()->setText(text("Remove Download"));
    }
    silenceTitle_->setText(text("No Sound"));
    silenceLine_->setText(text("Focus in quiet. Choose a sound above to start listening."));
}

void SoundPane::refresh() {
    const bool queueVisible =
        vorodudov::Setting<bool>(model_.store(), vorodudov::keys::queueVisible).value();
    SoundPaneState next = SoundPaneState::of(model_, queueVisible);
    if (applied_ && next == state_) return;
    apply(next);
}

void SoundPane::apply(const SoundPaneState& next) {
    ++changes_;
    const bool first = !applied_;
    const SoundPaneState before = state_;
    state_ = next;
    applied_ = true;

    offlineRow_->setHidden(next.offline == SoundPaneState::Offline::none);
    offlineLabel_->setHidden(next.offline != SoundPaneState::Offline::available);
    mixNote_->setHidden(next.offline != SoundPaneState::Offline::mixNote);
    downloadRow_->setHidden(!next.downloadMenu);
    if (!next.downloadMenu) downloadMenu_->hide();

    const bool trackChanged = first || before.current != next.current;
    if (trackChanged) cover_->setTrack(next.current);
    if (first || before.area != next.area) {
        // Only the queue flag's own change cross-fades here; a group change shows at once.
        const bool flagFlip = !first && before.area != SoundPaneState::Area::empty &&
                              next.area != SoundPaneState::Area::empty;
        showArea(next.area, flagFlip);
    }

    silence_->setHidden(next.playerShown);
    player_->setHidden(!next.playerShown);
    player_->showState(next);

    if (first || before.playerShown != next.playerShown || trackChanged) {
        if (next.playerShown) backdrop_->setTrack(next.current);
        update();
    }
}

void SoundPane::showArea(SoundPaneState::Area area, bool animated) {
    queueSpring_->stop();
    if (area == SoundPaneState::Area::empty) {
        cover_->hide();
        queue_->hide();
        return;
    }
    const qreal target = area == SoundPaneState::Area::queue ? 1.0 : 0.0;
    placeCoverArea();
    if (!animated) {
        queueSpring_->jumpTo(target);
        setQueueAmount(target);
        return;
    }
    queueSpring_->jumpTo(queueAmount_);
    queueSpring_->animateTo(target);
    if (queueSpring_->state() != QAbstractAnimation::Running) setQueueAmount(target);
}

void SoundPane::setQueueAmount(qreal amount) {
    queueAmount_ = std::clamp(amount, 0.0, 1.0);
    const bool empty = state_.area == SoundPaneState::Area::empty;
    cover_->setOpacity(1 - queueAmount_);
    queue_->setOpacity(queueAmount_);
    cover_->setHidden(empty || queueAmount_ >= 1);
    queue_->setHidden(empty || queueAmount_ <= 0);
}

void SoundPane::placeCoverArea() {
    const QRect area = coverArea_->rect();
    cover_->setGeometry(area);
    queue_->setGeometry(area);
}

bool SoundPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == coverArea_ && event->type() == QEvent::Resize) placeCoverArea();
    return QWidget::eventFilter(watched, event);
}

void SoundPane::keyPressEvent(QKeyEvent* event) {
    // Escape closes, also when the window does not hold the shortcut's focus.
    if (event->key() == Qt::Key_Escape && closeButton()) {
        closeButton()->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SoundPane::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setClipRegion(event->region());
    const QRectF area = rect();
    painter.fillRect(area, Appearance::palette(true).color(QPalette::Window));
    if (state_.playerShown) {
        backdrop_->paint(painter, area);
        painter.fillRect(area, QColor::fromRgbF(0, 0, 0, 0.32f));
    } else {
        QLinearGradient quiet(area.topLeft(), area.bottomLeft());
        quiet.setColorAt(0, DezedEdire::clay());
        quiet.setColorAt(1, QColor::fromRgbF(0.08f, 0.08f, 0.08f));
        painter.fillRect(area, quiet);
    }
    QLinearGradient shade(area.topLeft(), area.bottomLeft());
    shade.setColorAt(0, Qt::transparent);
    shade.setColorAt(0.45, Qt::transparent);
    shade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.55f));
    painter.fillRect(area, shade);
}

}  // namespace tolvi
