#include "Shared/Sound/LoopChips.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

#include "Core/AppLanguage.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/Sound/PressableStyle.h"
#include "Shared/Sound/SoundAccessibility.h"
#include "Shared/Design/Glass.h"
#include "Shared/Design/Spring.h"
#include "Shared/Design/Symbols.h"
#include "Shared/Design/Typography.h"

namespace tolvi {

using vorodudov::SoundGroup;

// ---- the chip ----

GroupChip::GroupChip(SoundGroup group, QWidget* parent) : SoundButton(parent), group_(group) {
    setSelectable(true);
    relabel();
}

void GroupChip::relabel() {
    text_ = group_ == SoundGroup::none ? vorodudov::appText(QStringLiteral("chip.soundOff"))
                                       : group_.label();
    setAccessibleName(group_.label());
    fitSize();
    update();
}

void GroupChip::setCurrent(bool current) {
    if (isSelected() == current) return;
    setSelected(current);
    fitSize();
}

void GroupChip::fitSize() {
    const QFont font = uiFont(13, isCurrent() ? FontWeight::semibold : FontWeight::medium);
    const qreal text = QFontMetricsF(font).horizontalAdvance(text_);
    setFixedSize(int(std::ceil(text)) + 2 * kPadding, kHeight);
}

void GroupChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    press()->apply(painter, rect());
    const bool current = isCurrent();
    const QRectF box = rect();
    painter.fillPath(Glass::path(box, Glass::Shape::capsule),
                     current ? QColor(Qt::white) : QColor::fromRgbF(1, 1, 1, 0.16f));
    if (showsFocus()) {
        painter.setPen(QPen(current ? QColor::fromRgbF(0, 0, 0, 0.5f) : QColor(Qt::white), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(Glass::path(box.adjusted(1.5, 1.5, -1.5, -1.5), Glass::Shape::capsule));
    }
    painter.setFont(uiFont(13, current ? FontWeight::semibold : FontWeight::medium));
    painter.setPen(current ? QColor(Qt::black) : QColor(Qt::white));
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text_);
}

// ---- the close button ----

ChipCloseButton::ChipCloseButton(QWidget* parent) : SoundButton(parent) {
    setFixedSize(30, 30);
    setAccessibleName(vorodudov::appText(QStringLiteral("Close")));
    setShortcut(QKeySequence(Qt::Key_Escape));
}

bool ChipCloseButton::event(QEvent* event) {
    // Escape closes at once, not after the flash of an animated click.
    if (event->type() == QEvent::Shortcut) {
        if (isEnabled()) click();
        return true;
    }
    return SoundButton::event(event);
}

void ChipCloseButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    press()->apply(painter, rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.16f));
    painter.drawEllipse(QRectF(rect()));
    if (showsFocus()) {
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    }
    const QColor ink = palette().color(QPalette::WindowText);
    Symbols::paint(painter, QRectF(9, 9, 12, 12), QStringLiteral("xmark"), ink);
}

// ---- the scrolling strip ----

// The chips side by side, 6 px apart with 18 px at both ends, moved left by
// the scroll offset; its edges fade through an opacity mask.
class ChipStrip : public QWidget {
public:
    explicit ChipStrip(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(GroupChip::kHeight);
        auto* fade = new QGraphicsOpacityEffect(this);
        QLinearGradient mask(0, 0, 1, 0);
        mask.setCoordinateMode(QGradient::ObjectBoundingMode);
        mask.setColorAt(0, Qt::transparent);
        mask.setColorAt(0.05, Qt::black);
        mask.setColorAt(0.88, Qt::black);
        mask.setColorAt(1, Qt::transparent);
        fade->setOpacity(1);
        fade->setOpacityMask(mask);
        setGraphicsEffect(fade);
    }

    static constexpr int kSpacing = 6;
    static constexpr int kInset = 18;

    QList<GroupChip*> chips;
    std::function<void()> onUserScroll;

    qreal contentWidth() const {
        qreal total = 2 * kInset;
        for (const GroupChip* chip : chips) total += chip->width();
        if (chips.size() > 1) total += kSpacing * (chips.size() - 1);
        return total;
    }
    qreal maxOffset() const { return std::max<qreal>(0, contentWidth() - width()); }
    qreal offset() const { return offset_; }

    // Where `chip` starts with no scrolling.
    qreal homeOf(const GroupChip* target) const {
        qreal x = kInset;
        for (const GroupChip* chip : chips) {
            if (chip == target) break;
            x += chip->width() + kSpacing;
        }
        return x;
    }

    void setOffset(qreal offset) {
        offset = std::clamp(offset, 0.0, maxOffset());
        if (offset == offset_ && laidOut_) return;
        offset_ = offset;
        relayout();
    }

    void relayout() {
        laidOut_ = true;
        offset_ = std::clamp(offset_, 0.0, maxOffset());
        qreal x = kInset - offset_;
        for (GroupChip* chip : chips) {
            chip->move(int(std::lround(x)), (height() - chip->height()) / 2);
            x += chip->width() + kSpacing;
        }
    }

    QSize sizeHint() const override { return {int(std::ceil(contentWidth())), GroupChip::kHeight}; }
    QSize minimumSizeHint() const override { return {0, GroupChip::kHeight}; }

protected:
    void resizeEvent(QResizeEvent*) override { relayout(); }
    void wheelEvent(QWheelEvent* event) override {
        // A vertical wheel scrolls sideways too.
        const QPoint pixels = event->pixelDelta();
        const QPoint angle = event->angleDelta();
        qreal delta = 0;
        if (!pixels.isNull()) {
            delta = std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y();
        } else {
            const int steps = std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y();
            delta = steps / 120.0 * 60;
        }
        if (delta == 0) return event->ignore();
        if (onUserScroll) onUserScroll();
        setOffset(offset_ - delta);
        event->accept();
    }

private:
    qreal offset_ = 0;
    bool laidOut_ = false;
};

// ---- the strip with its close button ----

LoopChips::LoopChips(TolviModel& model, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent),
      model_(model),
      strip_(new ChipStrip(this)),
      current_(currentGroup(model)),
      spring_(new Spring(0.5, 1.0, this)) {
    SoundAccessibility::makeContainer(this, QAccessible::Grouping);
    SoundAccessibility::makeContainer(strip_);
    setAccessibleName(vorodudov::appText(QStringLiteral("Choose a Sound")));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    for (SoundGroup group : groups()) {
        auto* chip = new GroupChip(group, strip_);
        chip->setCurrent(group == current_);
        chip->installEventFilter(this);
        connect(chip, &QAbstractButton::clicked, this,
                [this, group] { model_.selectGroup(group, std::nullopt); });
        chips_ << chip;
    }
    strip_->chips = chips_;
    strip_->onUserScroll = [this] {
        moved_ = true;
        spring_->stop();
    };

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(strip_, 1);
    if (onClose) {
        auto* close = new ChipCloseButton(this);
        connect(close, &QAbstractButton::clicked, this,
                [onClose = std::move(onClose)] { onClose(); });
        row->addWidget(close);
        row->setContentsMargins(0, 0, 16, 0);
        close_ = close;
    }

    connect(spring_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { strip_->setOffset(value.toReal()); });
    connect(&model_, &TolviModel::soundSelectionChanged, this, &LoopChips::follow);
    connect(&model_, &TolviModel::languageChanged, this, &LoopChips::relabel);
    connect(&model_, &TolviModel::catalogChanged, this, &LoopChips::relabel);
}

QList<SoundGroup> LoopChips::groups() {
    QList<SoundGroup> list = SoundGroup::allCases();
    list.removeAll(SoundGroup(SoundGroup::none));
    list << SoundGroup::none;
    return list;
}

SoundGroup LoopChips::currentGroup(const TolviModel& model) {
    return SoundGroup::fromRawValue(model.session().loop).value_or(SoundGroup::none);
}

GroupChip* LoopChips::chip(SoundGroup group) const {
    for (GroupChip* chip : chips_) {
        if (chip->group() == group) return chip;
    }
    return nullptr;
}

QWidget* LoopChips::strip() const {
    return strip_;
}

qreal LoopChips::offset() const {
    return strip_->offset();
}

bool LoopChips::scrolling() const {
    return spring_->state() == QAbstractAnimation::Running;
}

qreal LoopChips::centredOffset(SoundGroup group) const {
    const GroupChip* target = chip(group);
    if (!target) return strip_->offset();
    const qreal centre = strip_->homeOf(target) + target->width() / 2.0;
    return std::clamp(centre - strip_->width() / 2.0, 0.0, strip_->maxOffset());
}

void LoopChips::follow() {
    const SoundGroup group = currentGroup(model_);
    if (group == current_) return;
    if (GroupChip* old = chip(current_)) old->setCurrent(false);
    current_ = group;
    if (GroupChip* now = chip(current_)) now->setCurrent(true);
    strip_->relayout();
    scrollTo(current_, shownOnce_);
}

void LoopChips::relabel() {
    for (GroupChip* chip : chips_) chip->relabel();
    setAccessibleName(vorodudov::appText(QStringLiteral("Choose a Sound")));
    if (close_) close_->setAccessibleName(vorodudov::appText(QStringLiteral("Close")));
    strip_->relayout();
    if (!moved_) scrollTo(current_, false);
}

void LoopChips::scrollTo(SoundGroup group, bool animated) {
    const qreal target = centredOffset(group);
    if (!animated) {
        spring_->stop();
        spring_->jumpTo(target);
        strip_->setOffset(target);
        return;
    }
    moved_ = true;
    ++scrollsStarted_;
    spring_->stop();
    spring_->jumpTo(strip_->offset());
    spring_->animateTo(target);
}

void LoopChips::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    strip_->relayout();
    scrollTo(current_, false);
}

void LoopChips::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!moved_) scrollTo(current_, false);
}

bool LoopChips::eventFilter(QObject* watched, QEvent* event) {
    // A chip reached with Tab comes into view. A window coming to the front
    // hands the keyboard to its first chip without moving the strip off the
    // chosen one, which the strip centres as it shows.
    if (event->type() == QEvent::FocusIn) {
        auto* focus = static_cast<QFocusEvent*>(event);
        auto* target = qobject_cast<GroupChip*>(watched);
        if (target &&
            (focus->reason() == Qt::TabFocusReason || focus->reason() == Qt::BacktabFocusReason)) {
            const qreal left = strip_->homeOf(target) - strip_->offset();
            if (left < 0 || left + target->width() > strip_->width()) {
                scrollTo(target->group(), true);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tolvi
