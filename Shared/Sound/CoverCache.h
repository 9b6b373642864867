#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Decoded cover pictures, kept for the whole process. A picture read from a
// file has its uniform border (a white, grey or black frame) cut away once
// and is kept at most 1024 px on its longer side, in a cache of 32 MB. Main
// thread only.
namespace tolvi::CoverCache {

// Pictures larger than this, or whose size cannot be read from their header,
// are refused before any pixel is decoded.
inline constexpr qint64 kMaxPixels = 16'000'000;
// Files larger than this are not read.
inline constexpr qint64 kMaxFileBytes = 48 * 1024 * 1024;
// The longer side of a kept picture.
inline constexpr int kMaxSide = 1024;
// What the kept pictures may take together, in bytes.
inline constexpr qint64 kCapacity = 32 * 1024 * 1024;

// The trimmed picture of the file at `path`: from the cache, else decoded,
// trimmed, scaled down and kept. A null image when the path is empty or the
// file cannot be decoded; a failure is not kept, so the next call reads the
// file again (callers ask once per change, never per paint).
QImage image(const QString& path);

// Whether a picture of `path` is kept.
bool contains(const QString& path);

// Decodes picture bytes within the limits above: the size is read from the
// header first, and a JPEG must end its last scan. Null on any failure. Counts
// as one decode.
QImage decode(const QByteArray& bytes);

// The picture without its uniform border, or `picture` itself when there is
// nothing to cut or it cannot be analysed.
QImage trimmed(const QImage& picture);

// The picture filled into `size` device pixels (centred, cropped) and blurred
// with a Gaussian of σ = radius / 2, treating the edges as opaque. Opaque.
QImage blur(const QImage& picture, qreal radius, const QSize& size);
// blur() of `picture`, the picture of the file at `path`, kept per path,
// radius and size (not kept without a path).
QImage blurred(const QImage& picture, const QString& path, qreal radius, const QSize& size);

// How many decodes were attempted since the process started (for tests and
// benchmarks: a file is read once per change, never per paint).
int decodeCount();
// The bytes the kept pictures take now.
qint64 cost();
// Forgets every kept picture and blur.
void clear();

}  // namespace tolvi::CoverCache
