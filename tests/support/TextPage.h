#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QStringList>

namespace tolvi::test {

// Lines drawn black on white in a Hangul-capable font, as a window would show
// them; the same picture the recognizer reads and the test windows display.
inline QImage textPage(const QStringList& lines, QSize size = {800, 600}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("NanumGothic"));
    font.setPixelSize(30);
    painter.setFont(font);
    painter.setPen(Qt::black);
    int y = 70;
    for (const QString& line : lines) {
        painter.drawText(40, y, line);
        y += 60;
    }
    return image;
}

}  // namespace tolvi::test
