#pragma once

#include <QObject>
#include <QRectF>

class QAbstractButton;
class QPainter;

namespace tolvi {

class Spring;

// The press feedback of the sound views' buttons: held down, the button
// shrinks to 94 % about its centre and fades to 80 %, on a quick spring
// (0.15 s, 0.85). Attach one to a button (it becomes the button's child) and
// call apply() at the start of the button's paintEvent; the button's whole
// rectangle takes clicks.
class PressableStyle : public QObject {
    Q_OBJECT
public:
    explicit PressableStyle(QAbstractButton* button);

    // 0 released, 1 held down; between while the spring moves.
    qreal pressAmount() const { return amount_; }
    qreal scale() const;
    qreal opacity() const;
    // Scales the painter about the centre of `rect` and sets the opacity.
    void apply(QPainter& painter, const QRectF& rect) const;

    static constexpr qreal kPressedScale = 0.94;
    static constexpr qreal kPressedOpacity = 0.8;

private:
    QAbstractButton* button_;
    Spring* spring_;
    qreal amount_ = 0;
};

}  // namespace tolvi
