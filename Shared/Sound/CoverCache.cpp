#include "Shared/Sound/CoverCache.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <jpeglib.h>

#include <QBuffer>
#include <QCache>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QSysInfo>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <vector>

namespace tolvi::CoverCache {

namespace {

QCache<QString, QImage>& pictures() {
    static QCache<QString, QImage> cache(kCapacity);
    return cache;
}

// The blurred backdrops of the sound pane and the mini player.
QCache<QString, QImage>& blurs() {
    static QCache<QString, QImage> cache(16 * 1024 * 1024);
    return cache;
}

std::atomic<int> decodes = 0;

// The background reads: which paths are being read, for which generation of
// the cache, and the one worker thread. Main thread only, but for the pool.
struct Background {
    CoverLoads loads;
    QHash<QString, quint64> reading;
    int decoding = 0;
    quint64 generation = 0;
    // Last, so it is gone first: it waits for its work, which reports to `loads`.
    QThreadPool pool;

    Background() {
        // One picture at a time: a hostile file takes one core and one
        // picture's memory at most.
        pool.setMaxThreadCount(1);
        pool.setObjectName(QStringLiteral("covers"));
    }
};

Background& background() {
    static Background instance;
    return instance;
}

// Covers are drawn when they come: the worker gives way to the main thread
// whenever both want a core.
void yieldToTheMainThread() {
    static thread_local const bool lowered =
        setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), 10) == 0;
    (void)lowered;
}

// The processor time this thread has used, in milliseconds.
qint64 threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// The bytes of a picture for a decoder, at most `step` at a time, until the
// decoding thread has worked for `milliseconds`: after that the picture seems
// to end there, and the decode is refused. Processor time, not the clock's, so
// a busy machine does not cut short an ordinary picture.
class DeadlineDevice : public QIODevice {
public:
    DeadlineDevice(const QByteArray& bytes, int milliseconds, qint64 step)
        : bytes_(bytes), step_(step), deadline_(threadMilliseconds() + milliseconds) {}
    bool expired() const { return expired_; }
    bool isSequential() const override { return false; }
    qint64 size() const override { return bytes_.size(); }
    bool seek(qint64 position) override {
        if (position < 0 || position > bytes_.size()) return false;
        offset_ = position;
        return QIODevice::seek(position);
    }

protected:
    qint64 readData(char* data, qint64 most) override {
        if (expired_ || threadMilliseconds() >= deadline_) {
            expired_ = true;
            return -1;
        }
        const qint64 count = std::min({most, step_, qint64(bytes_.size()) - offset_});
        if (count <= 0) return 0;
        std::memcpy(data, bytes_.constData() + offset_, size_t(count));
        offset_ += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray& bytes_;
    const qint64 step_;
    qint64 offset_ = 0;
    qint64 deadline_;
    bool expired_ = false;
};

// The mean colour of one line of pixels and how far its pixels stray from it.
struct Line {
    double r = 0, g = 0, b = 0;
    double spread = 0;
};

// `row`: a row of the picture, else a column.
Line measure(const QImage& pixels, bool row, int index) {
    const int count = row ? pixels.width() : pixels.height();
    auto at = [&](int i) -> QRgb {
        return row ? reinterpret_cast<const QRgb*>(pixels.constScanLine(index))[i]
                   : reinterpret_cast<const QRgb*>(pixels.constScanLine(i))[index];
    };
    double r = 0, g = 0, b = 0;
    for (int i = 0; i < count; ++i) {
        const QRgb p = at(i);
        r += qRed(p);
        g += qGreen(p);
        b += qBlue(p);
    }
    Line line;
    line.r = r / count;
    line.g = g / count;
    line.b = b / count;
    double spread = 0;
    for (int i = 0; i < count; ++i) {
        const QRgb p = at(i);
        spread +=
            std::abs(qRed(p) - line.r) + std::abs(qGreen(p) - line.g) + std::abs(qBlue(p) - line.b);
    }
    line.spread = spread / (3.0 * count);
    return line;
}

// A line of a plain grey, white or black frame close to the outermost line.
bool isBorder(const Line& line, const Line& reference) {
    const double high = std::max({line.r, line.g, line.b});
    const double low = std::min({line.r, line.g, line.b});
    const double distance = std::abs(line.r - reference.r) + std::abs(line.g - reference.g) +
                            std::abs(line.b - reference.b);
    return line.spread < 10 && high - low < 24 && distance < 45;
}

enum class Side { top, bottom, left, right };

int cut(const QImage& pixels, Side side) {
    const int w = pixels.width();
    const int h = pixels.height();
    const bool rows = side == Side::top || side == Side::bottom;
    const int limit = rows ? h / 20 : w / 20;
    auto lineAt = [&](int i) {
        switch (side) {
            case Side::top:
                return measure(pixels, true, i);
            case Side::bottom:
                return measure(pixels, true, h - 1 - i);
            case Side::left:
                return measure(pixels, false, i);
            case Side::right:
                break;
        }
        return measure(pixels, false, w - 1 - i);
    };
    const Line reference = lineAt(0);
    for (int i = 0; i <= limit; ++i) {
        if (!isBorder(i == 0 ? reference : lineAt(i), reference)) {
            return i == 0 ? 0 : std::min(i + 1, limit);
        }
    }
    // A frame deeper than the limit, or a plain picture, stays.
    return 0;
}

QImage keepable(QImage picture) {
    if (std::max(picture.width(), picture.height()) > kMaxSide) {
        picture = picture.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    const QImage::Format format =
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return picture.convertToFormat(format);
}

// `picture` scaled to cover `size` and cropped to it, centred.
QImage filled(const QImage& picture, const QSize& size) {
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::black);
    const double scale =
        std::max(double(size.width()) / picture.width(), double(size.height()) / picture.height());
    const QSizeF source(size.width() / scale, size.height() / scale);
    const QRectF from((picture.width() - source.width()) / 2,
                      (picture.height() - source.height()) / 2, source.width(), source.height());
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), picture, from);
    return out;
}

// One box pass of `radius` along the rows (or columns), edges held.
void boxPass(QImage& image, int radius, bool alongRows) {
    const int w = image.width();
    const int h = image.height();
    const int lines = alongRows ? h : w;
    const int length = alongRows ? w : h;
    const int window = 2 * radius + 1;
    std::vector<QRgb> line(static_cast<size_t>(length));
    const qsizetype stride = image.bytesPerLine() / 4;
    QRgb* bits = reinterpret_cast<QRgb*>(image.bits());
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> QRgb& {
            return alongRows ? bits[l * stride + i] : bits[i * stride + l];
        };
        for (int i = 0; i < length; ++i) line[static_cast<size_t>(i)] = at(i);
        auto pixel = [&](int i) { return line[static_cast<size_t>(std::clamp(i, 0, length - 1))]; };
        int r = 0, g = 0, b = 0;
        for (int k = -radius; k <= radius; ++k) {
            const QRgb p = pixel(k);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
        for (int i = 0; i < length; ++i) {
            at(i) = qRgb(r / window, g / window, b / window);
            const QRgb leaving = pixel(i - radius);
            const QRgb entering = pixel(i + radius + 1);
            r += qRed(entering) - qRed(leaving);
            g += qGreen(entering) - qGreen(leaving);
            b += qBlue(entering) - qBlue(leaving);
        }
    }
}

// The bytes a PNG decodes to, as Qt's reader lays them out, from the size,
// bit depth and colour type in its header; none when the header is not one.
std::optional<qint64> pngDecodedBytes(const QByteArray& bytes) {
    if (bytes.size() < 33 || bytes.mid(12, 4) != "IHDR") return std::nullopt;
    const auto word = [&](int at) {
        return (quint32(quint8(bytes[at])) << 24) | (quint32(quint8(bytes[at + 1])) << 16) |
               (quint32(quint8(bytes[at + 2])) << 8) | quint32(quint8(bytes[at + 3]));
    };
    const qint64 width = word(16);
    const qint64 height = word(20);
    const int depth = quint8(bytes[24]);
    const int colour = quint8(bytes[25]);
    const bool grey = colour == 0;
    // Grey alone stays one channel; everything else becomes four.
    const qint64 perPixel = grey ? (depth == 16 ? 2 : 1) : (depth == 16 ? 8 : 4);
    return width * height * perPixel;
}

// A JPEG decode through libjpeg itself, which reports its progress through
// every scan and every row: the decode stops where its time runs out, not
// after its output pass. An error or the deadline leaves through longjmp,
// so the steps that can fail hold no object with a destructor.
struct JpegState {
    jpeg_error_mgr error;
    jpeg_progress_mgr progress;
    std::jmp_buf leave;
    qint64 deadline;
    bool expired;
};

void leaveOnError(j_common_ptr info) {
    std::longjmp(static_cast<JpegState*>(info->client_data)->leave, 1);
}

void noMessages(j_common_ptr, int) {}

void checkTime(j_common_ptr info) {
    auto* state = static_cast<JpegState*>(info->client_data);
    if (threadMilliseconds() >= state->deadline) {
        state->expired = true;
        std::longjmp(state->leave, 1);
    }
}

bool readJpegHeader(jpeg_decompress_struct* info, JpegState* state) {
    if (setjmp(state->leave)) return false;
    return jpeg_read_header(info, TRUE) == JPEG_HEADER_OK;
}

bool readJpegRows(jpeg_decompress_struct* info, JpegState* state, uchar* bits,
                  qsizetype bytesPerLine) {
    if (setjmp(state->leave)) return false;
    if (!jpeg_start_decompress(info)) return false;
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = bits + qsizetype(info->output_scanline) * bytesPerLine;
        if (jpeg_read_scanlines(info, &row, 1) != 1) return false;
    }
    jpeg_finish_decompress(info);
    return true;
}

// A JPEG in colour or grey, decoded to 32-bit pixels, 1/2, 1/4 or 1/8 of its
// size when it is larger than kMaxDecodedSide; nothing for any other kind.
std::optional<QImage> decodeJpeg(const QByteArray& bytes, int milliseconds, bool& handled) {
    handled = true;
    JpegState state{};
    state.deadline = threadMilliseconds() + milliseconds;
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&state.error);
    state.error.error_exit = leaveOnError;
    state.error.emit_message = noMessages;
    state.progress.progress_monitor = checkTime;
    info.client_data = &state;
    jpeg_create_decompress(&info);
    info.progress = &state.progress;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    std::optional<QImage> result;
    const auto done = [&] {
        jpeg_destroy_decompress(&info);
        return result;
    };
    if (!readJpegHeader(&info, &state)) return done();
    const qint64 width = info.image_width;
    const qint64 height = info.image_height;
    if (width <= 0 || height <= 0 || width * height > kMaxPixels) return done();
    if (info.jpeg_color_space != JCS_GRAYSCALE && info.jpeg_color_space != JCS_YCbCr &&
        info.jpeg_color_space != JCS_RGB) {
        // CMYK and the like: Qt's own reader converts those.
        handled = false;
        return done();
    }
    info.out_color_space = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX
                                                                          : JCS_EXT_XRGB;
    info.scale_num = 1;
    info.scale_denom = 1;
    // The decoder's own scaling as far as it stays at least as large as
    // kept, then the rest smoothly, as Qt's reader scales.
    const qint64 side = std::max(width, height);
    while (info.scale_denom < 8 && side / qint64(info.scale_denom * 2) >= kMaxDecodedSide) {
        info.scale_denom *= 2;
    }
    jpeg_calc_output_dimensions(&info);
    QImage picture(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
    if (picture.isNull()) return done();
    if (readJpegRows(&info, &state, picture.bits(), picture.bytesPerLine())) {
        if (side > kMaxDecodedSide) {
            const QSize wanted = QSize(int(width), int(height))
                                     .scaled(kMaxDecodedSide, kMaxDecodedSide, Qt::KeepAspectRatio);
            picture = picture.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        result = std::move(picture);
    }
    return done();
}

}  // namespace

Format formatOf(QByteArrayView bytes) {
    if (bytes.size() >= 3 && bytes.first(3) == QByteArrayView("\xFF\xD8\xFF", 3))
        return Format::jpeg;
    if (bytes.size() >= 8 && bytes.first(8) == QByteArrayView("\x89PNG\r\n\x1A\n", 8))
        return Format::png;
    return Format::unknown;
}

JpegLayout jpegLayout(QByteArrayView bytes, int maxScans) {
    JpegLayout layout;
    const qsizetype n = bytes.size();
    const auto at = [&](qsizetype i) { return quint8(bytes[i]); };
    if (n < 4 || at(0) != 0xFF || at(1) != 0xD8) return layout;
    qsizetype i = 2;
    while (i < n) {
        // A marker: 0xFF, any fill bytes of 0xFF, then its code.
        if (at(i) != 0xFF) return layout;
        while (i < n && at(i) == 0xFF) ++i;
        if (i >= n) return layout;
        const quint8 code = at(i++);
        if (code == 0xD9) {
            layout.complete = layout.scans > 0;
            return layout;
        }
        // Markers that stand alone: a second start, restarts, TEM.
        if (code == 0xD8 || (code >= 0xD0 && code <= 0xD7) || code == 0x01) continue;
        if (i + 2 > n) return layout;
        const qsizetype length = (qsizetype(at(i)) << 8) | at(i + 1);
        if (length < 2 || i + length > n) return layout;
        i += length;
        if (code != 0xDA) continue;
        if (++layout.scans > maxScans) return layout;
        // The scan's coded data: every 0xFF in it is followed by 0x00 or a
        // restart marker; anything else starts the next marker.
        while (i < n) {
            if (at(i) != 0xFF) {
                ++i;
                continue;
            }
            if (i + 1 >= n) return layout;
            const quint8 next = at(i + 1);
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                i += 2;
                continue;
            }
            if (next == 0xFF) {
                ++i;
                continue;
            }
            break;
        }
    }
    return layout;
}

QImage decode(const QByteArray& bytes, int milliseconds) {
    ++decodes;
    // The walk over a JPEG's markers counts against its time too.
    const qint64 started = threadMilliseconds();
    // Only the two formats a cover comes in, by their first bytes, and only
    // their own decoders: never one that a file name or the content would
    // pick (a compressed SVG inflates and parses whole before any limit).
    const Format format = formatOf(bytes);
    if (format == Format::unknown) return {};
    if (format == Format::jpeg) {
        // A JPEG whose data stop inside its last scan decodes without an
        // error, its missing rows filled with grey; such a file is refused,
        // and so is one of endless scans.
        const JpegLayout layout = jpegLayout(bytes);
        if (!layout.complete || layout.scans > kMaxJpegScans) return {};
    }
    if (format == Format::png) {
        const auto decoded = pngDecodedBytes(bytes);
        if (!decoded || *decoded > kMaxDecodedBytes) return {};
    } else {
        bool handled = true;
        const int left = int(std::max<qint64>(0, milliseconds - (threadMilliseconds() - started)));
        auto picture = decodeJpeg(bytes, left, handled);
        if (handled) {
            if (!picture) return {};
            // The orientation its EXIF data give, read from the header alone.
            QBuffer buffer(const_cast<QByteArray*>(&bytes));
            buffer.open(QIODevice::ReadOnly);
            QImageReader header(&buffer, QByteArrayLiteral("jpeg"));
            header.setAutoDetectImageFormat(false);
            const auto turn = header.transformation();
            if (turn != QImageIOHandler::TransformationNone) {
                // As Qt's reader turns it: mirrored and flipped first, then
                // a quarter turn clockwise.
                picture = picture->mirrored(turn & QImageIOHandler::TransformationMirror,
                                            turn & QImageIOHandler::TransformationFlip);
                if (turn & QImageIOHandler::TransformationRotate90)
                    picture = picture->transformed(QTransform().rotate(90));
            }
            return *picture;
        }
    }
    // A JPEG decoder takes its data in small steps, so one that works hard
    // between reads (scan after scan) is stopped soon; Qt's PNG reader wants
    // every read whole.
    const qint64 step = format == Format::jpeg ? 256 : std::numeric_limits<qint64>::max();
    DeadlineDevice device(bytes, milliseconds, step);
    if (!device.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return {};
    QImageReader reader(
        &device, format == Format::jpeg ? QByteArrayLiteral("jpeg") : QByteArrayLiteral("png"));
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    // The size from the header, before anything is allocated; never Qt's
    // process-wide allocation limit, which other pictures share.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return {};
    if (qint64(size.width()) * qint64(size.height()) > kMaxPixels) return {};
    if (format == Format::jpeg && std::max(size.width(), size.height()) > kMaxDecodedSide) {
        reader.setScaledSize(size.scaled(kMaxDecodedSide, kMaxDecodedSide, Qt::KeepAspectRatio));
    }
    QImage picture = reader.read();
    if (device.expired() || picture.isNull()) return {};
    return picture;
}
QImage trimmed(const QImage& picture) {
    if (picture.isNull()) return picture;
    const int w = picture.width();
    const int h = picture.height();
    if (w < 21 || h < 21) return picture;
    // Colours as drawn over black, as an opaque bitmap holds them; row 0 is the top.
    const QImage pixels = picture.convertToFormat(
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (pixels.isNull()) return picture;
    const int top = cut(pixels, Side::top);
    const int bottom = cut(pixels, Side::bottom);
    const int left = cut(pixels, Side::left);
    const int right = cut(pixels, Side::right);
    if (top + bottom + left + right == 0) return picture;
    const QRect keep(left, top, w - left - right, h - top - bottom);
    if (keep.width() <= 0 || keep.height() <= 0) return picture;
    QImage cropped = picture.copy(keep);
    return cropped.isNull() ? picture : cropped;
}

QImage readFile(const QString& path) {
    if (path.isEmpty()) return {};
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxFileBytes) {
        bytes = file.read(kMaxFileBytes + 1);
    }
    if (bytes.size() > kMaxFileBytes) bytes.clear();
    const QImage decoded = decode(bytes);
    if (decoded.isNull()) return {};
    return keepable(trimmed(decoded));
}

QImage cached(const QString& path) {
    if (path.isEmpty()) return {};
    if (const QImage* hit = pictures().object(path)) return *hit;
    return {};
}

namespace {

void keep(const QString& path, const QImage& picture) {
    pictures().insert(path, new QImage(picture), std::max<qsizetype>(1, picture.sizeInBytes()));
}

void readEnded(const QString& path, quint64 generation, const QImage& picture) {
    Background& b = background();
    if (b.reading.value(path) == generation) b.reading.remove(path);
    // A cache cleared meanwhile keeps nothing of it; the views then ask again.
    if (generation == b.generation && !picture.isNull()) keep(path, picture);
    emit b.loads.loaded(path, !picture.isNull());
}

}  // namespace

bool load(const QString& path) {
    if (path.isEmpty() || pictures().contains(path)) return false;
    Background& b = background();
    if (b.reading.contains(path)) return true;
    const quint64 generation = b.generation;
    b.reading.insert(path, generation);
    CoverLoads* loads = &b.loads;
    b.pool.start([path, generation, loads] {
        yieldToTheMainThread();
        const QImage picture = readFile(path);
        QMetaObject::invokeMethod(
            loads, [path, generation, picture] { readEnded(path, generation, picture); },
            Qt::QueuedConnection);
    });
    return true;
}

bool loading(const QString& path) {
    return background().reading.contains(path);
}

int pending() {
    const Background& b = background();
    return int(b.reading.size()) + b.decoding;
}

CoverLoads& loads() {
    return background().loads;
}

void decodeLater(const QByteArray& bytes, QObject* context, std::function<void(QImage)> done) {
    Background& b = background();
    ++b.decoding;
    const QPointer<QObject> guard(context);
    CoverLoads* loads = &b.loads;
    b.pool.start([bytes, guard, loads, done = std::move(done)]() mutable {
        yieldToTheMainThread();
        QImage picture = decode(bytes);
        if (std::max(picture.width(), picture.height()) > kMaxSide) {
            picture =
                picture.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        QMetaObject::invokeMethod(
            loads,
            [guard, picture, done = std::move(done)] {
                --background().decoding;
                if (guard) done(picture);
            },
            Qt::QueuedConnection);
    });
}

QImage image(const QString& path) {
    if (path.isEmpty()) return {};
    if (const QImage* hit = pictures().object(path)) return *hit;
    QImage kept = readFile(path);
    if (!kept.isNull()) keep(path, kept);
    return kept;
}

bool contains(const QString& path) {
    return pictures().contains(path);
}

QImage blur(const QImage& picture, qreal radius, const QSize& size) {
    if (picture.isNull() || size.isEmpty()) return {};
    const double sigma = std::max<qreal>(radius, 0) / 2;
    // Blurred at a quarter or less of the size, where a box of a few pixels does.
    const double scale = sigma > 6 ? 6 / sigma : 1.0;
    const QSize small(std::max(1, int(std::ceil(size.width() * scale))),
                      std::max(1, int(std::ceil(size.height() * scale))));
    QImage out = filled(picture, small);
    const double smallSigma = sigma * scale;
    if (smallSigma > 0.5) {
        // Three box passes come close to a Gaussian.
        const double width = std::sqrt(12 * smallSigma * smallSigma / 3 + 1);
        const int boxRadius = std::max(1, int(std::lround((width - 1) / 2)));
        for (int pass = 0; pass < 3; ++pass) {
            boxPass(out, boxRadius, true);
            boxPass(out, boxRadius, false);
        }
    }
    if (out.size() != size) {
        // Bilinear is enough for a blurred picture, and far cheaper than an
        // area-averaging scale up.
        QImage large(size, QImage::Format_RGB32);
        QPainter painter(&large);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), size), out);
        painter.end();
        out = large;
    }
    return out;
}

QImage blurred(const QImage& picture, const QString& path, qreal radius, const QSize& size) {
    if (picture.isNull() || size.isEmpty()) return {};
    // A picture that is no file's (a downloaded thumbnail) is not kept.
    if (path.isEmpty()) return blur(picture, radius, size);
    const QString key =
        QStringLiteral("%1\n%2\n%3x%4").arg(path).arg(radius).arg(size.width()).arg(size.height());
    if (const QImage* hit = blurs().object(key)) return *hit;
    QImage result = blur(picture, radius, size);
    blurs().insert(key, new QImage(result), std::max<qsizetype>(1, result.sizeInBytes()));
    return result;
}

int decodeCount() {
    return decodes;
}

qint64 cost() {
    return pictures().totalCost();
}

void clear() {
    pictures().clear();
    blurs().clear();
    ++background().generation;
}

}  // namespace tolvi::CoverCache
