#pragma once

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "Core/MusicAsset.h"
#include "Shared/Sound/CoverCache.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/SoundFixture.h"

namespace tolvi::test {

// Waits until no cover is read or decoded in the background any more and
// what was read has reached the views.
inline bool settleCovers(int milliseconds = 10000) {
    return QTest::qWaitFor([] { return CoverCache::pending() == 0; }, milliseconds);
}

// A model over a bundle with covers and previews, a music folder with stored
// covers and a loopback store that serves thumbnails and logs every request.
// Pictures are plain colours, so a grab tells where a cover came from.
//
// Beyond SoundFixture's tracks:
//   jazz_1, jazz_2            cover "jazz_a" (shipped, red)
//   jazz_3                    cover "jazz_b" (only a preview, yellow)
//   baroque_1                 downloadable, audio and cover stored
//   renaissance_1             downloadable, only its cover stored
//   japan_2                   shipped, titled "<i>x</i>", no cover
class CoverFixture : public SoundFixture {
public:
    LoopbackHttpServer server;
    // Store files beyond the audio: manifest path to bytes.
    QMap<QString, QByteArray> listed;

    static inline const QColor kBundle{220, 40, 40};
    static inline const QColor kLocal{40, 200, 60};
    static inline const QColor kRemote{40, 80, 220};
    static inline const QColor kPreview{230, 210, 40};

    void SetUp() override {
        ASSERT_TRUE(server.listen());
        musicBase = server.baseUrl().toString();
        loopbackBase = true;
        SoundFixture::SetUp();
        CoverCache::clear();
        shipCover("jazz_a", jpeg(kBundle));
        shipPreview("jazz_b", jpeg(kPreview));
        storeCover("baroque_1", jpeg(kLocal));
        storeCover("renaissance_1", jpeg(kLocal));
        listed.insert("audio/raraza/baroque/one.m4a", "baroque audio");
        writeCopy("audio/raraza/baroque/one.m4a", "baroque audio");
        listed.insert("audio/raraza/renaissance/one.m4a", "renaissance audio");
        writeStore();
    }
    void TearDown() override {
        CoverCache::clear();
        SoundFixture::TearDown();
    }

    static QList<vorodudov::LoopTrack> coverTracks() {
        QList<vorodudov::LoopTrack> tracks = catalogTracks();
        for (vorodudov::LoopTrack& t : tracks) {
            if (t.id == "jazz_1" || t.id == "jazz_2") t.cover = "jazz_a";
            if (t.id == "jazz_3") t.cover = "jazz_b";
            if (t.id == "jazz_1") t.composer = "Ada Quill";
        }
        auto baroque = track("baroque_1", "baroque", "Sarabande", "raraza/baroque/one.m4a", 140);
        baroque.cover = "baroque_1";
        baroque.composer = "J. Example";
        auto renaissance =
            track("renaissance_1", "renaissance", "Pavane", "raraza/renaissance/one.m4a", 95);
        renaissance.cover = "renaissance_1";
        tracks << baroque << renaissance
               << track("japan_2", "japan", "<i>x</i>", "japan/two.wav", 70);
        return tracks;
    }

    // A picture of one colour, as JPEG bytes.
    static QByteArray jpeg(const QColor& colour, QSize size = {64, 64}) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        return encode(image, "JPG");
    }
    static QByteArray encode(const QImage& image, const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format, 95);
        return bytes;
    }

    void shipCover(const QString& name, const QByteArray& bytes) {
        writeFile(bundle.path() + "/assets/covers/" + name + ".jpg", bytes);
    }
    void shipPreview(const QString& name, const QByteArray& bytes) {
        writeFile(bundle.path() + "/assets/previews/" + name + ".jpg", bytes);
    }
    // Listed in the manifest and kept in the music folder.
    void storeCover(const QString& name, const QByteArray& bytes) {
        const QString path = "covers/" + name + ".jpg";
        listed.insert(path, bytes);
        writeCopy(path, bytes);
    }
    void writeCopy(const QString& path, const QByteArray& bytes) {
        const vorodudov::MusicAsset asset(bytes.size(), vorodudov::MusicAsset::digest(bytes));
        writeFile(musicFolder() + "/" + asset.objectName(path), bytes);
    }
    // Listed in the manifest as `listedBytes` (the file's own when empty) and
    // served by the store as `served`.
    QString serveThumbnail(const QString& name, const QByteArray& served,
                           const QByteArray& listedBytes = {}) {
        const QString path = "thumbnails/" + name + ".jpg";
        const QByteArray asListed = listedBytes.isEmpty() ? served : listedBytes;
        listed.insert(path, asListed);
        const vorodudov::MusicAsset asset(asListed.size(), vorodudov::MusicAsset::digest(asListed));
        const QString object = "/objects/" + asset.objectName(path);
        server.serve(object, served, "image/jpeg");
        return object;
    }

    // The catalog and the manifest as they stand now; call before build().
    void writeStore() {
        writeFile(bundle.path() + "/assets/loop_catalog.json",
                  vorodudov::LoopTrack::encodeCatalog(coverTracks()));
        QMap<QString, vorodudov::MusicAsset> manifest;
        for (const char* path : {"audio/raraza/jazz/four.m4a", "audio/raraza/lofi/one.m4a",
                                 "audio/raraza/lofi/two.m4a"})
            manifest.insert(path, storeAsset(path));
        for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
            manifest.insert(it.key(),
                            vorodudov::MusicAsset(it.value().size(),
                                                  vorodudov::MusicAsset::digest(it.value())));
        }
        writeFile(bundle.path() + "/assets/music_manifest.json",
                  vorodudov::MusicAsset::encodeManifest(manifest));
        writeFile(shippedPath("japan/two.wav"), "RIFF");
    }

    // The object requests the store received.
    QStringList objectRequests() const {
        QStringList list;
        for (const QString& path : server.requests()) {
            if (path.startsWith("/objects/")) list << path;
        }
        return list;
    }
};

}  // namespace tolvi::test
