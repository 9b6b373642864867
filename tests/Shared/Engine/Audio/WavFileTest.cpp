// Which files play from memory: the WAV header reader, on files built byte by byte.
#include <gtest/gtest.h>

#include <QList>
#include <QtEndian>

#include "Shared/Engine/WavFile.h"
#include "tests/support/ToneWav.h"

namespace tolvi {
namespace {

QByteArray le16(quint16 v) {
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray le32(quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray chunk(const char* id, const QByteArray& body, qint64 declared = -1) {
    QByteArray c = QByteArray(id, 4) + le32(quint32(declared < 0 ? body.size() : declared)) + body;
    if (body.size() % 2) c += '\0';
    return c;
}
QByteArray fmt(quint16 format, quint16 channels, quint32 rate, quint16 bits) {
    const quint16 align = quint16(channels * bits / 8);
    return le16(format) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) +
           le16(bits);
}
QByteArray riff(const QByteArray& chunks) {
    return "RIFF" + le32(quint32(4 + chunks.size())) + "WAVE" + chunks;
}

TEST(WavFile, readsTheSoundOfUncompressedFiles) {
    const QByteArray samples(48, '\x11');
    const QByteArray extensible =
        fmt(0xFFFE, 2, 48000, 24) + le16(22) + le16(24) + le32(3) + le16(1) + QByteArray(14, '\0');
    struct Case {
        const char* name;
        QByteArray file;
        WavFile::Sample sample;
        int channels;
        int rate;
        qsizetype bytes;
    };
    const Case cases[] = {
        {"16-bit mono", riff(chunk("fmt ", fmt(1, 1, 22050, 16)) + chunk("data", samples)),
         WavFile::Sample::s16, 1, 22050, 48},
        {"8-bit", riff(chunk("fmt ", fmt(1, 1, 8000, 8)) + chunk("data", samples)),
         WavFile::Sample::u8, 1, 8000, 48},
        {"32-bit float stereo", riff(chunk("fmt ", fmt(3, 2, 44100, 32)) + chunk("data", samples)),
         WavFile::Sample::f32, 2, 44100, 48},
        {"extensible 24-bit", riff(chunk("fmt ", extensible) + chunk("data", samples)),
         WavFile::Sample::s24, 2, 48000, 48},
        // Three bytes a sample: 45 bytes are fifteen whole frames.
        {"24-bit mono", riff(chunk("fmt ", fmt(1, 1, 44100, 24)) + chunk("data", samples.left(45))),
         WavFile::Sample::s24, 1, 44100, 45},
        // Other chunks come first, one of odd length and so padded.
        {"other chunks",
         riff(chunk("LIST", "abc") + chunk("fmt ", fmt(1, 2, 44100, 32)) + chunk("fact", le32(3)) +
              chunk("data", samples)),
         WavFile::Sample::s32, 2, 44100, 48},
        // Cut short while it was written: whole frames of what is there.
        {"cut short",
         riff(chunk("fmt ", fmt(1, 2, 44100, 16)) + chunk("data", samples, 4000)).chopped(2),
         WavFile::Sample::s16, 2, 44100, 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto wav = WavFile::parse(c.file);
        ASSERT_TRUE(wav);
        EXPECT_EQ(wav->sample, c.sample);
        EXPECT_EQ(wav->channels, c.channels);
        EXPECT_EQ(wav->rate, c.rate);
        EXPECT_EQ(wav->frames.size(), c.bytes);
    }

    const auto tone = WavFile::parse(test::toneWav(0.5));
    ASSERT_TRUE(tone);
    EXPECT_EQ(tone->frameCount(), 22050);
    EXPECT_DOUBLE_EQ(tone->duration(), 0.5);
}

TEST(WavFile, refusesWhatItCannotPlayFromMemory) {
    const QByteArray samples(64, '\x22');
    const QByteArray good = chunk("fmt ", fmt(1, 1, 22050, 16));
    const QList<std::pair<const char*, QByteArray>> cases = {
        {"empty", {}},
        {"not RIFF", "RIFX" + riff(good + chunk("data", samples)).mid(4)},
        {"not WAVE", riff(good + chunk("data", samples)).replace(8, 4, "AVI ")},
        {"compressed", riff(chunk("fmt ", fmt(2, 1, 22050, 4)) + chunk("data", samples))},
        {"12-bit", riff(chunk("fmt ", fmt(1, 1, 22050, 12)) + chunk("data", samples))},
        {"no channels", riff(chunk("fmt ", fmt(1, 0, 22050, 16)) + chunk("data", samples))},
        {"absurd rate", riff(chunk("fmt ", fmt(1, 1, 7, 16)) + chunk("data", samples))},
        {"format too short",
         riff(chunk("fmt ", fmt(1, 1, 22050, 16).left(12)) + chunk("data", samples))},
        {"sound before format", riff(chunk("data", samples) + good)},
        {"no sound", riff(good + chunk("LIST", "abcd"))},
        {"empty sound", riff(good + chunk("data", {}))},
        {"format past the end", riff(chunk("fmt ", fmt(1, 1, 22050, 16), 400))},
    };
    for (const auto& [name, file] : cases) {
        EXPECT_FALSE(WavFile::parse(file)) << name;
    }
    // Longer than what is held in memory: played from the file instead.
    EXPECT_FALSE(WavFile::parse(riff(good + chunk("data", samples)), 32));
    EXPECT_TRUE(WavFile::parse(riff(good + chunk("data", samples)), 64));
}

// What cannot play at all: a WAV file cut off after its header, or whose sound
// is missing or empty, in any encoding. Its claimed length does not count.
TEST(WavFile, tellsAFileThatHoldsNoSound) {
    const QByteArray pcm = chunk("fmt ", fmt(1, 2, 44100, 16));
    const QByteArray adpcm = chunk("fmt ", fmt(2, 1, 22050, 4));
    // The header of a second of sound, and nothing after it.
    const QByteArray headerOnly = riff(pcm) + "data" + le32(176400);
    struct Case {
        const char* name;
        QByteArray file;
        bool silent;
    };
    const Case cases[] = {
        {"header only", headerOnly, true},
        {"header of another encoding only", riff(adpcm) + "data" + le32(4000), true},
        {"less than one frame", headerOnly + "ab", true},
        {"empty sound", riff(pcm + chunk("data", {})), true},
        {"no sound chunk", riff(pcm + chunk("LIST", "abcd")), true},
        {"one frame", headerOnly + "abcd", false},
        {"cut in half", riff(pcm) + "data" + le32(176400) + QByteArray(88200, '\x11'), false},
        {"another encoding with sound", riff(adpcm + chunk("data", QByteArray(64, '\x22'))), false},
        {"no WAV file", QByteArray(64, '\x22'), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WavFile::holdsNoSound(c.file.left(4096), c.file.size()), c.silent) << c.name;
    }
    // A sound chunk beyond what was read is not judged.
    const QByteArray late =
        riff(pcm + chunk("LIST", QByteArray(5000, 'x')) + chunk("data", "abcd"));
    EXPECT_FALSE(WavFile::holdsNoSound(late.left(4096), late.size()));
}

}  // namespace
}  // namespace tolvi
