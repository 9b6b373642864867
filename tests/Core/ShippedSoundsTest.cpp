#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <cmath>

#include "Core/FocusSession.h"
#include "Core/LoopTrack.h"
#include "Core/MusicLibrary.h"
#include "Core/Playlist.h"

using namespace vorodudov;

namespace {

const QString kAssets = QStringLiteral(TOLVI_SOURCE_DIR "/assets");

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The parts of a RIFF WAVE file that matter here.
struct Wave {
    int format = 0;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    QList<qint16> samples;  // 16-bit PCM, interleaved

    double seconds() const { return double(samples.size()) / channels / rate; }
};

std::optional<Wave> readWave(const QString& path) {
    const QByteArray data = readAll(path);
    if (data.size() < 12 || !data.startsWith("RIFF") || data.mid(8, 4) != "WAVE") return {};
    Wave wave;
    bool haveFormat = false;
    bool haveData = false;
    for (qsizetype at = 12; at + 8 <= data.size();) {
        const QByteArray id = data.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(data.constData() + at + 4);
        const qsizetype body = at + 8;
        if (body + qsizetype(size) > data.size()) return {};
        const char* p = data.constData() + body;
        if (id == "fmt " && size >= 16) {
            wave.format = qFromLittleEndian<quint16>(p);
            wave.channels = qFromLittleEndian<quint16>(p + 2);
            wave.rate = int(qFromLittleEndian<quint32>(p + 4));
            wave.bits = qFromLittleEndian<quint16>(p + 14);
            haveFormat = true;
        } else if (id == "data" && haveFormat && wave.bits == 16) {
            for (quint32 i = 0; i + 1 < size; i += 2) {
                wave.samples.append(qFromLittleEndian<qint16>(p + i));
            }
            haveData = true;
        }
        at = body + size + (size & 1);
    }
    if (!haveFormat || !haveData || wave.channels <= 0 || wave.rate <= 0) return {};
    return wave;
}

QList<LoopTrack> shippedCatalog() {
    const auto catalog = LoopTrack::decodeCatalog(readAll(kAssets + "/loop_catalog.json"));
    return catalog.value_or(QList<LoopTrack>());
}

}  // namespace

TEST(ShippedSoundsTest, TheCatalogDecodesAndEveryFileIsThere) {
    const auto catalog = LoopTrack::decodeCatalog(readAll(kAssets + "/loop_catalog.json"));
    ASSERT_TRUE(catalog);
    ASSERT_FALSE(catalog->isEmpty());
    QSet<QString> ids;
    for (const LoopTrack& track : *catalog) {
        SCOPED_TRACE(track.id.toStdString());
        EXPECT_FALSE(ids.contains(track.id));
        ids.insert(track.id);
        EXPECT_TRUE(SoundGroup::fromRawValue(track.group));
        // Shipped tracks live among the resources, in the folder "audio".
        EXPECT_FALSE(track.isDownloadable());
        const auto wave = readWave(kAssets + "/audio/" + track.file);
        ASSERT_TRUE(wave);
        EXPECT_EQ(wave->format, 1);
        EXPECT_EQ(wave->bits, 16);
        EXPECT_NEAR(wave->seconds(), track.seconds, 1e-6);
        ASSERT_TRUE(track.localized && track.localized->contains("ko"));
        EXPECT_FALSE(track.named(QString("ko")).title.isEmpty());
        EXPECT_NE(track.named(QString("ko")).title, track.title);
        ASSERT_TRUE(track.cover);
        for (const char* folder : {"/covers/", "/previews/"}) {
            const QByteArray jpeg = readAll(kAssets + folder + *track.cover + ".jpg");
            EXPECT_TRUE(jpeg.startsWith("\xFF\xD8\xFF") && jpeg.endsWith("\xFF\xD9")) << folder;
        }
    }
}

TEST(ShippedSoundsTest, EveryAmbienceLoopsAndTheDefaultSessionPlaysAtOnce) {
    const QList<LoopTrack> catalog = shippedCatalog();
    for (SoundGroup group : {SoundGroup::waves, SoundGroup::rain, SoundGroup::fire}) {
        EXPECT_FALSE(Playlist::tracks(group, catalog).isEmpty()) << group.rawValue().toStdString();
    }
    const FocusSession session;
    const auto group = SoundGroup::fromRawValue(session.loop);
    ASSERT_TRUE(group && session.trackID);
    const QList<LoopTrack> playlist = Playlist::tracks(*group, catalog);
    EXPECT_TRUE(std::any_of(playlist.cbegin(), playlist.cend(),
                            [&](const LoopTrack& t) { return t.id == *session.trackID; }));
    EXPECT_EQ(*session.trackID, "waves_1");

    // No click where a loop runs back to its start: the jump from the last
    // sample to the first is no sharper than the steps around it, and the
    // level on both sides is the same.
    for (const LoopTrack& track : catalog) {
        SCOPED_TRACE(track.id.toStdString());
        const auto wave = readWave(kAssets + "/audio/" + track.file);
        ASSERT_TRUE(wave);
        ASSERT_EQ(wave->channels, 1);
        const QList<qint16>& s = wave->samples;
        const qsizetype near = wave->rate / 10;
        ASSERT_GT(s.size(), 4 * near);
        int largest = 0;
        double head = 0;
        double tail = 0;
        for (qsizetype i = 1; i < near; ++i) {
            largest = std::max({largest, std::abs(s[i] - s[i - 1]),
                                std::abs(s[s.size() - i] - s[s.size() - i - 1])});
        }
        for (qsizetype i = 0; i < near; ++i) {
            head += double(s[i]) * s[i];
            tail += double(s[s.size() - 1 - i]) * s[s.size() - 1 - i];
        }
        EXPECT_LE(std::abs(s.first() - s.last()), largest);
        const double ratio = std::sqrt(head / tail);
        EXPECT_GT(ratio, 1 / 1.5);
        EXPECT_LT(ratio, 1.5);
        EXPECT_GT(wave->seconds(), 10.0);  // long enough not to sound like a loop
    }
}

TEST(ShippedSoundsTest, TheCompletionChimeAndTheDefaultCover) {
    const auto chime = readWave(kAssets + "/audio/complete.wav");
    ASSERT_TRUE(chime);
    EXPECT_EQ(chime->format, 1);
    EXPECT_EQ(chime->bits, 16);
    EXPECT_GT(chime->seconds(), 0.5);
    EXPECT_LT(chime->seconds(), 5.0);
    // It starts and ends in silence, so it never clicks.
    EXPECT_LE(std::abs(chime->samples.first()), 64);
    EXPECT_LE(std::abs(chime->samples.last()), 64);
    const int peak =
        std::abs(*std::max_element(chime->samples.cbegin(), chime->samples.cend(),
                                   [](qint16 a, qint16 b) { return std::abs(a) < std::abs(b); }));
    EXPECT_GT(peak, 8000);
    EXPECT_LT(peak, 32000);  // headroom, no clipping

    for (const char* folder : {"/covers/", "/previews/"}) {
        const QByteArray jpeg = readAll(kAssets + folder + "cma-93234.jpg");
        EXPECT_TRUE(jpeg.startsWith("\xFF\xD8\xFF") && jpeg.endsWith("\xFF\xD9")) << folder;
    }
}

TEST(ShippedSoundsTest, TheManifestDecodesAndEveryEntryIsKept) {
    const auto manifest = MusicAsset::decodeManifest(readAll(kAssets + "/music_manifest.json"));
    ASSERT_TRUE(manifest);
    for (auto it = manifest->cbegin(); it != manifest->cend(); ++it) {
        EXPECT_TRUE(it.value().isValid(it.key())) << it.key().toStdString();
    }
}

TEST(ShippedSoundsTest, TheBuildTreeHoldsWhatShips) {
    const QString built = QStringLiteral(TOLVI_BINARY_DIR "/share/tolvi/assets");
    QStringList files;
    QDirIterator it(kAssets, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(kAssets).relativeFilePath(it.next());
        if (relative.startsWith("tools/") || relative == "CMakeLists.txt") continue;
        files.append(relative);
    }
    for (const char* needed : {"loop_catalog.json", "music_manifest.json", "audio/complete.wav"}) {
        EXPECT_TRUE(files.contains(needed)) << needed;
    }
    for (const QString& file : files) {
        EXPECT_EQ(readAll(built + "/" + file), readAll(kAssets + "/" + file)) << file.toStdString();
    }
}
