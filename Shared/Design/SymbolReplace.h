#pragma once

#include <QColor>
#include <QObject>
#include <QRectF>
#include <QString>

class QPainter;

namespace tolvi {

class Spring;

// The system's replace transition between two symbols in one place: the old
// one shrinks and fades out as the new one grows in, on a spring of 0.3 s
// (at once under Reduce Motion). Every symbol that "changes with the replace
// transition" draws through one of these, so they all move alike.
class SymbolReplace : public QObject {
    Q_OBJECT
public:
    explicit SymbolReplace(QObject* parent = nullptr);

    QString symbol() const { return symbol_; }
    // The first symbol set shows as it is; a later change replaces the old
    // one, with the transition when `animate`, otherwise at once.
    void setSymbol(const QString& name, bool animate = true);
    // How far the replacement has come: 1 when still.
    qreal amount() const { return amount_; }
    Spring* spring() const { return spring_; }

    // Draws the symbols as they stand now into `glyph`.
    void paint(QPainter& painter, const QRectF& glyph, const QColor& color) const;

    // The share at which the symbols cross: the old one is gone at 1 − kOverlap
    // of the way, the new one starts at kOverlap.
    static constexpr qreal kOverlap = 0.4;
    // The size a symbol shrinks to, or grows from.
    static constexpr qreal kSmallest = 0.6;
    static constexpr double kResponse = 0.3;

signals:
    // A new frame to draw.
    void changed();

private:
    QString symbol_;
    QString previous_;
    qreal amount_ = 1;
    Spring* spring_;
};

}  // namespace tolvi
