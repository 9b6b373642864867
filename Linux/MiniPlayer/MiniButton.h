#pragma once

#include <QAbstractButton>
#include <functional>

namespace tolvi {

class Spring;

// The mini player's buttons. Each is drawn white over the dark tile and
// answers a press with its own feedback: shrunk to 92 % about its centre and
// faded to 75 % on a quick spring (0.15 s, 0.85). `fade` lets the tile show or
// hide a button with its hover chrome. The keyboard reaches it with Tab once
// the window is active (showing the window never takes the focus); it then
// wears a ring.
class MiniPressable : public QAbstractButton {
    Q_OBJECT
public:
    explicit MiniPressable(std::function<void()> action, QWidget* parent = nullptr);
    // A text key: the accessible name and the tooltip, in the interface language.
    void setTitle(const QString& key);
    QString title() const { return title_; }
    void setFade(qreal fade);
    qreal fade() const { return fade_; }
    // Jumps to the end of the press feedback (for pictures taken mid-press).
    void finishAnimations();
    // The keyboard is on it, come by Tab: it shows the focus ring.
    bool showsFocusRing() const { return keyboardFocus_ && hasFocus(); }

    static constexpr qreal kPressedScale = 0.92;
    static constexpr qreal kPressedOpacity = 0.75;

protected:
    // Sets up `painter` with the press feedback and fade over `rect`.
    void applyPress(QPainter& painter, const QRectF& rect) const;
    // The focus ring around `shape` (an ellipse when `round`), when it shows.
    void paintFocusRing(QPainter& painter, const QRectF& shape, bool round) const;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    bool keyboardFocus_ = false;
    QString title_;
    Spring* press_;
    qreal amount_ = 0;
    qreal fade_ = 1;
};

// A symbol of `size` px in a 32 × 32 square: white at 92 %, 30 % and deaf to
// presses when disabled.
class MiniButton : public MiniPressable {
    Q_OBJECT
public:
    MiniButton(const QString& titleKey, const QString& symbol, qreal size,
               std::function<void()> action, QWidget* parent = nullptr);
    void setSymbol(const QString& symbol);
    QString symbol() const { return symbol_; }
    QSize sizeHint() const override { return {kSide, kSide}; }
    static constexpr int kSide = 32;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    qreal size_;
};

// The round start and pause button: a white circle with a black "play.fill"
// or "pause.fill" at 0.4 × its diameter; `setRunning` cross-fades the two.
class MiniPlayButton : public MiniPressable {
    Q_OBJECT
public:
    MiniPlayButton(int diameter, bool running, std::function<void()> action,
                   QWidget* parent = nullptr);
    void setDiameter(int diameter);
    void setRunning(bool running);
    bool running() const { return running_; }
    QSize sizeHint() const override { return {diameter_, diameter_}; }
    void finishSwap();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int diameter_;
    bool running_;
    Spring* swap_;
    qreal shown_;  // 0 play, 1 pause
};

// The red close dot: a circle of 12 in 22 × 22 that takes presses on the circle only.
class MiniCloseDot : public MiniPressable {
    Q_OBJECT
public:
    explicit MiniCloseDot(std::function<void()> action, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {22, 22}; }
    static QColor color();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

}  // namespace tolvi
