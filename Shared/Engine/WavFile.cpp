#include "Shared/Engine/WavFile.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>

namespace tolvi {

namespace {

constexpr quint16 formatPcm = 1;
constexpr quint16 formatFloat = 3;
constexpr quint16 formatExtensible = 0xFFFE;

quint16 u16(const char* p) {
    return qFromLittleEndian<quint16>(p);
}
quint32 u32(const char* p) {
    return qFromLittleEndian<quint32>(p);
}

}  // namespace

int WavFile::bytesPerFrame() const {
    static constexpr int sampleBytes[] = {1, 2, 3, 4, 4};
    return channels * sampleBytes[static_cast<int>(sample)];
}

double WavFile::duration() const {
    return rate > 0 ? double(frameCount()) / rate : 0.0;
}

std::optional<WavFile> WavFile::read(const QString& path, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // The header and the chunks before the sound are small; a file far larger
    // than the limit is not read at all.
    if (file.size() > limit + (1 << 16)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return parse(bytes, limit);
}

namespace {

// The sound's format from a "fmt " chunk of `length` bytes at `body`; none
// for an encoding that is not read here.
std::optional<WavFile> formatAt(const char* body, qint64 length) {
    if (length < 16) return std::nullopt;
    quint16 format = u16(body);
    const int channels = u16(body + 2);
    const quint32 rate = u32(body + 4);
    const int bits = u16(body + 14);
    if (format == formatExtensible) {
        // The sub-format's first two bytes name the encoding.
        if (length < 40) return std::nullopt;
        format = u16(body + 24);
    }
    WavFile candidate;
    candidate.channels = channels;
    candidate.rate = static_cast<int>(rate);
    if (format == formatPcm && bits == 8) {
        candidate.sample = WavFile::Sample::u8;
    } else if (format == formatPcm && bits == 16) {
        candidate.sample = WavFile::Sample::s16;
    } else if (format == formatPcm && bits == 24) {
        candidate.sample = WavFile::Sample::s24;
    } else if (format == formatPcm && bits == 32) {
        candidate.sample = WavFile::Sample::s32;
    } else if (format == formatFloat && bits == 32) {
        candidate.sample = WavFile::Sample::f32;
    } else {
        return std::nullopt;
    }
    if (channels < 1 || channels > 8 || rate < 1000 || rate > 384000) return std::nullopt;
    return candidate;
}

bool isWave(const QByteArray& bytes) {
    return bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE";
}

}  // namespace

bool WavFile::holdsNoSound(const QByteArray& head, qint64 fileSize) {
    if (!isWave(head)) return false;
    const char* data = head.constData();
    const qint64 size = head.size();
    std::optional<WavFile> format;
    for (qint64 at = 12; at + 8 <= size;) {
        const QByteArray id(data + at, 4);
        const qint64 length = u32(data + at + 4);
        const qint64 body = at + 8;
        if (id == "fmt " && body + length <= size) {
            format = formatAt(data + body, length);
        } else if (id == "data") {
            // What the file holds of the sound: whole frames where the
            // encoding is known, any byte at all otherwise.
            const qint64 available = std::max<qint64>(0, std::min(length, fileSize - body));
            return format ? available < format->bytesPerFrame() : available == 0;
        }
        at = body + length + (length & 1);
    }
    // No sound chunk in a file that was read whole.
    return fileSize <= size;
}

std::optional<WavFile> WavFile::parse(const QByteArray& bytes, qint64 limit) {
    if (!isWave(bytes)) return std::nullopt;
    const char* data = bytes.constData();
    const qint64 size = bytes.size();
    std::optional<WavFile> wav;
    qint64 at = 12;
    // Chunks in any order; the format must come before the sound.
    while (at + 8 <= size) {
        const QByteArray id(data + at, 4);
        const qint64 length = u32(data + at + 4);
        const qint64 body = at + 8;
        if (id == "fmt ") {
            if (body + length > size) return std::nullopt;
            wav = formatAt(data + body, length);
            if (!wav) return std::nullopt;
        } else if (id == "data") {
            if (!wav) return std::nullopt;
            // A length past the end (a file cut short, or written while
            // streaming) keeps what is there.
            const qint64 available = std::min(length, size - body);
            const qint64 whole = available - available % wav->bytesPerFrame();
            if (whole <= 0 || whole > limit) return std::nullopt;
            wav->frames = bytes.mid(body, whole);
            return wav;
        }
        // Chunks are padded to an even length.
        at = body + length + (length & 1);
    }
    return std::nullopt;
}

}  // namespace tolvi
