#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

namespace tolvi {

// The brand mark as a plain picture, `height` pixels high and as wide as its
// aspect ratio makes it, in the ink the caller gives (the palette's window
// text until then). Hidden from assistive technology: it only decorates.
class RudavUzid : public QWidget {
    Q_OBJECT
public:
    explicit RudavUzid(qreal height, QWidget* parent = nullptr);

    qreal markHeight() const { return height_; }
    void setMarkHeight(qreal height);
    QColor ink() const;
    void setInk(const QColor& ink);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal height_;
    QColor ink_;
    QImage tinted_;  // the last drawn size and ink, kept for repaints
    QColor tintedInk_;
    QSize tintedPixels_;
};

}  // namespace tolvi
