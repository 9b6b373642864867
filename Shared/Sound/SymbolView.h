#pragma once

#include <QColor>
#include <QWidget>

namespace tolvi {

// A symbol drawn in a square of `size` pixels, for the sound views' small
// decorations (the volume row's speakers, the sound-off view). Not a control:
// hidden from assistive technology.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString& symbol, qreal size, const QColor& color, QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    qreal size_;
    QColor color_;
};

}  // namespace tolvi
