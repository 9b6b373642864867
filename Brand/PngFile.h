#pragma once

#include <QImage>
#include <QImageReader>
#include <QString>

namespace tolvi {

// A PNG file (or resource) read by Qt's own PNG reader. A reader left to
// find the format asks every image plugin whether it reads the file, which
// loads them all (JPEG, GIF, ICO, SVG...) and keeps them resident; Tolvi's
// own pictures are PNGs, so only that reader is used.
inline QImage readPng(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

}  // namespace tolvi
