#pragma once

#include <QColor>
#include <QWidget>

namespace tolvi {

// The panel's thin progress bar: a capsule track and a fill from the leading
// edge. For assistive technology one element, "Progress", whose value is the
// share as a whole percentage.
class PanelProgress : public QWidget {
    Q_OBJECT
public:
    explicit PanelProgress(QWidget* parent = nullptr);

    // The share shown; drawn clamped to 0...1.
    double progress() const { return progress_; }
    void setProgress(double progress);
    void setFill(const QColor& fill);
    // The fill's width in pixels for the current width.
    qreal fillWidth() const;
    // The accessible value: the clamped progress × 100 rounded, halves away from zero.
    QString valueText() const;
    static QString valueText(double progress);

    QSize sizeHint() const override { return {100, 4}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double progress_ = 0;
    QColor fill_;
};

}  // namespace tolvi
