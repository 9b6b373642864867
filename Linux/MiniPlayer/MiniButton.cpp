#include "Linux/MiniPlayer/MiniButton.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "Core/AppLanguage.h"
#include "Shared/Design/Spring.h"
#include "Shared/Design/Symbols.h"

namespace tolvi {

MiniPressable::MiniPressable(std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), press_(new Spring(0.15, 0.85, this)) {
    // Tab only: a click acts without moving the keyboard.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
    connect(press_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        amount_ = value.toDouble();
        update();
    });
    press_->jumpTo(0.0);
    connect(this, &QAbstractButton::pressed, this, [this] { press_->animateTo(1.0); });
    connect(this, &QAbstractButton::released, this, [this] { press_->animateTo(0.0); });
}

void MiniPressable::setTitle(const QString& key) {
    if (title_ == key && !accessibleName().isEmpty()) return;
    title_ = key;
    const QString text = vorodudov::appText(key);
    setAccessibleName(text);
    setToolTip(text);
}

void MiniPressable::setFade(qreal fade) {
    if (qFuzzyCompare(fade_, fade)) return;
    fade_ = fade;
    update();
}

void MiniPressable::finishAnimations() {
    press_->finishNow();
}

void MiniPressable::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    keyboardFocus_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                     reason == Qt::ShortcutFocusReason;
    update();
}

void MiniPressable::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    keyboardFocus_ = false;
    update();
}

// The window coming to the front puts the keyboard on its first button
// without a ring: keys act only on a button reached with Tab, so a Space
// meant for nothing closes nothing.
void MiniPressable::keyPressEvent(QKeyEvent* event) {
    if (!keyboardFocus_) {
        event->ignore();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void MiniPressable::keyReleaseEvent(QKeyEvent* event) {
    if (!keyboardFocus_) {
        event->ignore();
        return;
    }
    QAbstractButton::keyReleaseEvent(event);
}

void MiniPressable::paintFocusRing(QPainter& painter, const QRectF& shape, bool round) const {
    if (!showsFocusRing()) return;
    painter.save();
    painter.setOpacity(1);
    painter.setBrush(Qt::NoBrush);
    QColor ink = Qt::white;
    ink.setAlphaF(0.85f);
    painter.setPen(QPen(ink, 2));
    const QRectF ring = shape.adjusted(1, 1, -1, -1);
    if (round) {
        painter.drawEllipse(ring);
    } else {
        painter.drawRoundedRect(ring, 8, 8);
    }
    painter.restore();
}

void MiniPressable::applyPress(QPainter& painter, const QRectF& rect) const {
    const qreal scale = 1 - (1 - kPressedScale) * amount_;
    painter.translate(rect.center());
    painter.scale(scale, scale);
    painter.translate(-rect.center());
    painter.setOpacity(fade_ * (1 - (1 - kPressedOpacity) * amount_));
}

MiniButton::MiniButton(const QString& titleKey, const QString& symbol, qreal size,
                       std::function<void()> action, QWidget* parent)
    : MiniPressable(std::move(action), parent), symbol_(symbol), size_(size) {
    setTitle(titleKey);
    setFixedSize(kSide, kSide);
}

void MiniButton::setSymbol(const QString& symbol) {
    if (symbol_ == symbol) return;
    symbol_ = symbol;
    update();
}

void MiniButton::paintEvent(QPaintEvent*) {
    if (fade() <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    applyPress(painter, rect());
    QColor ink = Qt::white;
    ink.setAlphaF(isEnabled() ? 0.92f : 0.3f);
    const QRectF box(QPointF(width() - size_, height() - size_) / 2, QSizeF(size_, size_));
    Symbols::paint(painter, box, symbol_, ink);
    paintFocusRing(painter, QRectF(rect()), false);
}

MiniPlayButton::MiniPlayButton(int diameter, bool running, std::function<void()> action,
                               QWidget* parent)
    : MiniPressable(std::move(action), parent),
      diameter_(diameter),
      running_(running),
      swap_(new Spring(0.2, 1.0, this)),
      shown_(running ? 1 : 0) {
    setFixedSize(diameter, diameter);
    swap_->jumpTo(shown_);
    connect(swap_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shown_ = value.toDouble();
        update();
    });
}

void MiniPlayButton::setDiameter(int diameter) {
    if (diameter_ == diameter) return;
    diameter_ = diameter;
    setFixedSize(diameter, diameter);
}

void MiniPlayButton::setRunning(bool running) {
    if (running_ == running) return;
    running_ = running;
    swap_->animateTo(running ? 1.0 : 0.0);
}

void MiniPlayButton::finishSwap() {
    swap_->finishNow();
}

void MiniPlayButton::paintEvent(QPaintEvent*) {
    if (fade() <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle(0, 0, diameter_, diameter_);
    applyPress(painter, circle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(circle);
    const qreal side = 0.4 * diameter_;
    const QRectF box(circle.center() - QPointF(side, side) / 2, QSizeF(side, side));
    const qreal opacity = painter.opacity();
    // The two symbols cross-fade while the button changes its meaning.
    if (shown_ < 1) {
        painter.setOpacity(opacity * (1 - shown_));
        Symbols::paint(painter, box, QStringLiteral("play.fill"), Qt::black);
    }
    if (shown_ > 0) {
        painter.setOpacity(opacity * shown_);
        Symbols::paint(painter, box, QStringLiteral("pause.fill"), Qt::black);
    }
    // Inside the white circle, where a white ring would not show.
    if (showsFocusRing()) {
        painter.save();
        painter.setOpacity(1);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.55f), 2));
        painter.drawEllipse(circle.adjusted(3, 3, -3, -3));
        painter.restore();
    }
}

MiniCloseDot::MiniCloseDot(std::function<void()> action, QWidget* parent)
    : MiniPressable(std::move(action), parent) {
    setTitle(QStringLiteral("Close Mini Player"));
    setFixedSize(22, 22);
}

QColor MiniCloseDot::color() {
    return QColor::fromRgbF(1.0f, 0.37f, 0.34f);
}

void MiniCloseDot::paintEvent(QPaintEvent*) {
    if (fade() <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    applyPress(painter, rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(color());
    painter.drawEllipse(QRectF(5, 5, 12, 12));
    paintFocusRing(painter, QRectF(2, 2, 18, 18), true);
}

bool MiniCloseDot::hitButton(const QPoint& pos) const {
    const QPointF d = QPointF(pos) + QPointF(0.5, 0.5) - QPointF(11, 11);
    return d.x() * d.x() + d.y() * d.y() <= 36;
}

}  // namespace tolvi
