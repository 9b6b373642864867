#pragma once

#include <QDir>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QWidget>

namespace tolvi::test {

// A widget as the user sees it, drawn offscreen at `scale` (device pixels per
// pixel) over `background` (the window's colour behind it).
inline QImage grab(QWidget& widget, const QColor& background, qreal scale = 1.0) {
    widget.ensurePolished();
    if (widget.layout()) widget.layout()->activate();
    QImage image((QSizeF(widget.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(background);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Keeps `image` as "<build>/shots/<name>.png" so anyone can look at it.
inline QString saveShot(const QImage& image, const QString& name) {
    const QString folder = QStringLiteral(TOLVI_BINARY_DIR "/shots");
    QDir().mkpath(folder);
    const QString path = folder + "/" + name + ".png";
    image.save(path);
    return path;
}

// The colour of the device pixel under the point (x, y) in pixels.
inline QColor pixel(const QImage& image, qreal x, qreal y) {
    const qreal s = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(x * s), static_cast<int>(y * s));
}

}  // namespace tolvi::test
