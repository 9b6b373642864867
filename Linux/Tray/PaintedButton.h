#pragma once

#include <QAbstractButton>
#include <functional>

namespace tolvi {

// A button drawn by its owner: a fixed size, a pointing hand, and a paint
// function that gets the whole rectangle. Its name and tooltip are the
// accessible ones; a press reports `clicked` like any button.
class PaintedButton : public QAbstractButton {
    Q_OBJECT
public:
    using Paint = std::function<void(QPainter&, const QRectF&, const PaintedButton&)>;

    PaintedButton(const QString& name, Paint paint, QWidget* parent = nullptr);

    void setPaint(Paint paint);
    // The share in which the button is drawn, 0 to 1 (for a fade).
    qreal opacity() const { return opacity_; }
    void setOpacity(qreal opacity);
    // A scale about the centre (for entering and leaving).
    qreal scale() const { return scale_; }
    void setScale(qreal scale);

    QSize sizeHint() const override;
    void setPreferredSize(QSize size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Paint paint_;
    QSize preferred_{38, 38};
    qreal opacity_ = 1;
    qreal scale_ = 1;
};

}  // namespace tolvi
