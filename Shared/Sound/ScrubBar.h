#pragma once

#include <QWidget>
#include <functional>
#include <optional>

namespace tolvi {

class Spring;

// A thin horizontal slider of a fraction (0 to 1): a white capsule track at
// 22 % with a white fill, 4 px thick (5 while active, that is hovered or
// dragged) and a 12 px white knob on the fill's end while active. The user's
// choice reaches `onChange` only when the press ends, never during a drag.
// The widget is 14 px high and reaches 6 px past each end of the track so the
// knob is never cut; fractions are taken along the track. For accessibility
// it is a slider named `label`, its value "13%"-style, adjusted in steps of
// 0.05 (arrow keys too).
class ScrubBar : public QWidget {
    Q_OBJECT
public:
    // `label` is a text key, looked up in the interface language.
    ScrubBar(double value, const QString& label, std::function<void(double)> onChange,
             QWidget* parent = nullptr);

    double value() const { return value_; }
    // The host's value; shown unless a drag is in progress.
    void setValue(double value);
    // The fraction shown: the drag's, else the value, within 0 to 1.
    double shown() const;
    std::optional<double> dragging() const { return dragging_; }
    bool hovering() const { return hovering_; }
    bool active() const { return hovering_ || dragging_.has_value(); }
    // 0 idle, 1 active; between while the spring moves.
    qreal activeAmount() const { return activeAmount_; }

    QString label() const { return label_; }
    // A new label, a text key looked up in the interface language.
    void setLabel(const QString& label);
    // The accessibility value, "13%".
    QString valueText() const;
    // Steps of 0.05 from `value` (never from a drag), kept within 0 to 1.
    void increment();
    void decrement();
    // Reports a fraction chosen by assistive technology, kept within 0 to 1.
    void choose(double fraction);

    // Where the track lies.
    QRectF trackRect() const;

    QSize sizeHint() const override { return {160, kHeight}; }
    QSize minimumSizeHint() const override { return {2 * kOverhang + 1, kHeight}; }

    static constexpr int kHeight = 14;
    static constexpr int kOverhang = 6;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double fractionAt(qreal x) const;
    void setHovering(bool hovering);
    void activeChanged();

    double value_;
    QString label_;
    std::function<void(double)> onChange_;
    std::optional<double> dragging_;
    bool hovering_ = false;
    qreal activeAmount_ = 0;
    Spring* spring_;
};

}  // namespace tolvi
