#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tolvi {

// The sound of a WAV file, read into memory whole: uncompressed PCM (8, 16,
// 24 or 32 bits) or 32-bit float samples, interleaved, little-endian, as the
// file holds them. A shipped loop is read once and then played from memory.
struct WavFile {
    enum class Sample { u8, s16, s24, s32, f32 };

    Sample sample = Sample::s16;
    int channels = 0;
    int rate = 0;
    // The samples, whole frames only.
    QByteArray frames;

    int bytesPerFrame() const;
    qint64 frameCount() const { return bytesPerFrame() > 0 ? frames.size() / bytesPerFrame() : 0; }
    // Seconds of sound.
    double duration() const;

    // The file's sound; none for a file that cannot be read, is no WAV file,
    // holds another encoding, no sound at all, or more than `limit` bytes of
    // it (longer music is better streamed from the file than held whole).
    static std::optional<WavFile> read(const QString& path, qint64 limit = 32 << 20);
    // The same from the bytes of a file.
    static std::optional<WavFile> parse(const QByteArray& bytes, qint64 limit = 32 << 20);
    // Whether `head`, the start of a file of `fileSize` bytes, is that of a
    // WAV file (in any encoding) that holds no sound: cut off after its
    // header, or with a sound chunk that is empty or missing.
    static bool holdsNoSound(const QByteArray& head, qint64 fileSize);
};

}  // namespace tolvi
