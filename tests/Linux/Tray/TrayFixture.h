#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include "Core/LoopTrack.h"
#include "Core/MusicAsset.h"
#include "Shared/Engine/AppBundle.h"
#include "tests/Shared/History/ViewFixture.h"
#include "tests/support/ModelFixture.h"

namespace tolvi::test {

// A model over a small bundle of its own for the tray panel and its card:
//   waves_1   ambience, shipped
//   jazz_1    shipped, composer "Ada Tester", cover "blue" (shipped, blue)
//   jazz_2    shipped, no composer, no cover (the house preview, green)
//   lofi_1    from the music store, no copy: streams; cover "gone" (nowhere)
// With `onlyStreams` the shipped music is left out, so the mix has nothing
// that plays without the network.
class TrayFixture : public ModelFixture {
public:
    static inline const QColor kBlue{20, 60, 200};
    static inline const QColor kGreen{30, 160, 60};

    QTemporaryDir bundle;

    void SetUp() override {
        warmUpFonts();
        AppBundle::setRoot(bundle.path());
    }
    void TearDown() override { AppBundle::setRoot(QString()); }

    static vorodudov::LoopTrack track(const QString& id, const QString& group, const QString& title,
                                      const QString& file) {
        vorodudov::LoopTrack t;
        t.id = id;
        t.group = group;
        t.title = title;
        t.file = file;
        t.seconds = 100;
        return t;
    }

    void writeFile(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    void writePicture(const QString& path, const QColor& color) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage image(60, 60, QImage::Format_RGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(path, "JPG", 100));
    }

    void writeBundle(bool onlyStreams) {
        auto waves = track("waves_1", "waves", "Evening Tide", "waves_1.wav");
        auto jazz1 = track("jazz_1", "jazz", "Blue Hour", "jazz/one.wav");
        jazz1.composer = QStringLiteral("Ada Tester");
        jazz1.cover = QStringLiteral("blue");
        auto jazz2 = track("jazz_2", "jazz", "Second Line", "jazz/two.wav");
        auto lofi = track("lofi_1", "lofi", "Streamed", "raraza/lofi/one.m4a");
        lofi.cover = QStringLiteral("gone");
        QList<vorodudov::LoopTrack> tracks{waves, lofi};
        if (!onlyStreams) tracks << jazz1 << jazz2;
        const QString assets = bundle.path() + "/assets";
        writeFile(assets + "/loop_catalog.json", vorodudov::LoopTrack::encodeCatalog(tracks));
        const QString lofiPath = QStringLiteral("audio/raraza/lofi/one.m4a");
        const QByteArray lofiBytes = "stored audio";
        QMap<QString, vorodudov::MusicAsset> manifest;
        manifest.insert(lofiPath, {lofiBytes.size(), vorodudov::MusicAsset::digest(lofiBytes)});
        writeFile(assets + "/music_manifest.json", vorodudov::MusicAsset::encodeManifest(manifest));
        for (const auto& t : tracks) {
            if (!t.isDownloadable()) writeFile(assets + "/audio/" + t.file, "RIFF");
        }
        writePicture(assets + "/covers/blue.jpg", kBlue);
        writePicture(assets + "/previews/cma-93234.jpg", kGreen);
    }

    // A model whose stored session holds this sound choice.
    std::unique_ptr<TolviModel> build(const QString& loop, std::optional<QString> trackID,
                                      bool onlyStreams = false) {
        writeBundle(onlyStreams);
        vorodudov::FocusSession s;
        s.loop = loop;
        s.trackID = std::move(trackID);
        store->setData("native.session", s.encode());
        return makeModel([](TolviModel::Services& services) {
            services.musicBaseAddress = QStringLiteral("https://music.example/store/");
            services.workspace = nullptr;
        });
    }
};

}  // namespace tolvi::test
