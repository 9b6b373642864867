#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>

namespace tolvi {

// Tells the main thread that a cover read in the background has ended.
class CoverLoads : public QObject {
    Q_OBJECT
signals:
    // The file at `path` was read: `ok` when its picture is kept now, false
    // when it could not be decoded (or was forgotten by clear() meanwhile).
    void loaded(const QString& path, bool ok);
};

}  // namespace tolvi

// Decoded cover pictures, kept for the whole process. A picture read from a
// file has its uniform border (a white, grey or black frame) cut away once
// and is kept at most 1024 px on its longer side, in a cache of 32 MB.
//
// Covers come from the music folder and the network, so nothing but a JPEG or
// a PNG is ever handed to a decoder, the format decided by the first bytes,
// and decoding runs on a worker thread with a time limit: views ask with
// load(), show what they have meanwhile, and look again when loads() says the
// picture is there. The cache itself is main-thread only.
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
// A JPEG of more scans is refused unread: an ordinary progressive file has
// about ten, and every scan walks the whole picture once more.
inline constexpr int kMaxJpegScans = 300;
// What a decoded picture may take, in bytes: the pixel limit at four bytes a
// pixel. A PNG of 16 bits a channel decodes to twice that a pixel, so its
// bytes are counted from the depth and channels in its header.
inline constexpr qint64 kMaxDecodedBytes = kMaxPixels * 4;
// A decode that has taken this much of its thread's processor time is given up.
inline constexpr int kDecodeMilliseconds = 3000;
// Pictures larger than this on their longer side are decoded smaller (a JPEG
// by its decoder's own scaling), as they are kept at kMaxSide anyway.
inline constexpr int kMaxDecodedSide = 2 * kMaxSide;

// The formats covers may have, told by their first bytes alone.
enum class Format { unknown, jpeg, png };
Format formatOf(QByteArrayView bytes);

// How a JPEG's markers lie: whether its data end with the end marker after
// the last scan, and how many scans it holds. The walk stops after
// `maxScans` + 1 scans.
struct JpegLayout {
    bool complete = false;
    int scans = 0;
};
JpegLayout jpegLayout(QByteArrayView bytes, int maxScans = kMaxJpegScans);

// Decodes picture bytes within the limits above, on the calling thread: a
// JPEG or a PNG by its first bytes, its size read from the header first, a
// JPEG whole and of at most kMaxJpegScans scans, a PNG of at most
// kMaxDecodedBytes decoded, stopped where `milliseconds` of the thread's
// processor time run out. Null on any failure. Counts as one decode.
QImage decode(const QByteArray& bytes, int milliseconds = kDecodeMilliseconds);

// The picture of the file at `path` as it is kept: read, decoded, trimmed and
// scaled down, on the calling thread, without touching the cache. Null when
// the file cannot be read or decoded.
QImage readFile(const QString& path);

// The kept picture of `path`, or null. Never reads the file.
QImage cached(const QString& path);

// Starts reading the file at `path` in the background unless its picture is
// kept or a read is under way; loads() tells when it ends. False when the
// picture is kept already (or the path is empty), true while it is coming.
bool load(const QString& path);
// Whether a read of `path` is under way.
bool loading(const QString& path);
// How many background reads and decodes are under way.
int pending();
// Where the ends of the background reads are told.
CoverLoads& loads();

// Decodes `bytes` in the background (decode() and the kept size) and hands
// the picture, null on failure, to `done` on `context`'s thread; nothing when
// `context` is gone by then.
void decodeLater(const QByteArray& bytes, QObject* context, std::function<void(QImage)> done);

// The trimmed picture of the file at `path`: from the cache, else read at once
// on this thread and kept. A null image when the path is empty or the file
// cannot be decoded; a failure is not kept, so the next call reads the file
// again. For measurements and tests: views use cached() and load().
QImage image(const QString& path);

// Whether a picture of `path` is kept.
bool contains(const QString& path);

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
// Forgets every kept picture and blur; reads under way keep nothing.
void clear();

}  // namespace tolvi::CoverCache
