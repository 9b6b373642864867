#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace tolvi {

// The panel's large time, leading-aligned. A character that changes slides
// down into place while the old one slides out below (none of it under
// Reduce Motion).
class CountdownLabel : public QWidget {
    Q_OBJECT
public:
    explicit CountdownLabel(QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // Shows `text` at once, without the slide.
    void setTextNow(const QString& text);
    void setColor(const QColor& color);
    // Whether a change is still sliding.
    bool sliding() const { return slide_.state() == QAbstractAnimation::Running; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font_;
    QString text_;
    QString previous_;
    QColor color_;
    QVariantAnimation slide_;
};

}  // namespace tolvi
