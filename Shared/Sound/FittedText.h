#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QWidget>

namespace tolvi {

class Spring;

// Plain text (never rich text) in at most `maxLines` lines, left-aligned and
// wrapped at words: when it does not fit, the font shrinks step by step down
// to `minimumScale` of its size, and only then is the last line cut with an
// ellipsis. A new text can cross-fade with the old one on a spring.
class FittedText : public QWidget {
    Q_OBJECT
public:
    FittedText(const QFont& font, const QColor& color, int maxLines, qreal minimumScale = 1.0,
               QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    void setColor(const QColor& color);
    // A new text fades in over the old on a spring of this response (damping 1).
    void setFade(double response);

    // How a text is set in a width: the font's pixel size and the lines.
    struct Laid {
        int pixelSize = 0;
        QStringList lines;
        bool elided = false;
        qreal lineHeight = 0;
        bool operator==(const Laid&) const = default;
    };
    Laid layOut(const QString& text, qreal width) const;
    // The text as set in the current width.
    Laid laid() const { return layOut(text_, width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintText(QPainter& painter, const QString& text, qreal opacity) const;

    QFont font_;
    QColor color_;
    int maxLines_;
    qreal minimumScale_;
    QString text_;
    QString previous_;
    qreal fade_ = 1;
    Spring* spring_ = nullptr;
};

}  // namespace tolvi
