#pragma once

#include <QByteArray>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace tolvi::test {

// A 16-bit stereo PCM WAV file (44.1 kHz) of a sine tone lasting `seconds`,
// for the real players to decode.
inline QByteArray toneWav(double seconds, double frequency = 440.0, double amplitude = 3000.0) {
    constexpr int rate = 44100;
    constexpr int channels = 2;
    const auto frames = static_cast<qint32>(std::lround(seconds * rate));
    const qint32 dataSize = frames * channels * 2;
    QByteArray wav(44 + dataSize, Qt::Uninitialized);
    char* p = wav.data();
    std::memcpy(p, "RIFF", 4);
    qToLittleEndian<quint32>(36 + dataSize, p + 4);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, p + 16);
    qToLittleEndian<quint16>(1, p + 20);
    qToLittleEndian<quint16>(channels, p + 22);
    qToLittleEndian<quint32>(rate, p + 24);
    qToLittleEndian<quint32>(rate * channels * 2, p + 28);
    qToLittleEndian<quint16>(channels * 2, p + 32);
    qToLittleEndian<quint16>(16, p + 34);
    std::memcpy(p + 36, "data", 4);
    qToLittleEndian<quint32>(dataSize, p + 40);
    for (qint32 i = 0; i < frames; ++i) {
        const auto sample =
            static_cast<qint16>(std::lround(amplitude * std::sin(2 * M_PI * frequency * i / rate)));
        for (int c = 0; c < channels; ++c) {
            qToLittleEndian<qint16>(sample, p + 44 + (i * channels + c) * 2);
        }
    }
    return wav;
}

}  // namespace tolvi::test
