#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "Core/LoopTrack.h"
#include "Core/MusicAsset.h"
#include "Shared/Engine/AppBundle.h"
#include "tests/support/FakeAudioPlayers.h"
#include "tests/support/FakeNowPlayingCenter.h"
#include "tests/support/ModelFixture.h"
#include "tests/support/QtPrinters.h"

namespace tolvi::test {

// A model on fake players and a fake now-playing display, over a bundle of its
// own: shipped tracks in several groups, downloadable tracks with and without
// a stored copy, and one the store does not list.
//
//   waves_1, rain_1          ambiences, shipped
//   jazz_1 .. jazz_3         shipped ("jazz/one.wav" ...), 120, 90 and 60 seconds
//   jazz_4                   downloadable, not stored: streams
//   lofi_1                   downloadable, stored copy in the music folder
//   lofi_2                   downloadable, not stored: streams
//   lofi_3                   downloadable, not in the manifest: no address
//   lr_nocturne, japan_1     shipped
//   odd_1                    a group no version knows
class SoundFixture : public ModelFixture {
public:
    QTemporaryDir bundle;
    // The display the model publishes to; tests on the bus put the real one here.
    NowPlayingCenter* nowPlaying = &center;
    QString musicBase = QStringLiteral("https://music.example/store/");
    bool loopbackBase = false;

    void SetUp() override {
        ModelFixture::SetUp();
        writeBundle();
        AppBundle::setRoot(bundle.path());
    }
    void TearDown() override {
        AppBundle::setRoot(QString());
        ModelFixture::TearDown();
    }

    static vorodudov::LoopTrack track(const QString& id, const QString& group, const QString& title,
                                      const QString& file, double seconds) {
        vorodudov::LoopTrack t;
        t.id = id;
        t.group = group;
        t.title = title;
        t.file = file;
        t.seconds = seconds;
        return t;
    }

    static QList<vorodudov::LoopTrack> catalogTracks() {
        auto jazz1 = track("jazz_1", "jazz", "Blue Hour", "jazz/one.wav", 120);
        jazz1.localized = QMap<QString, vorodudov::LoopTrack::Names>{
            {"ko", {QString::fromUtf8("푸른 시간"), std::nullopt}}};
        return {
            track("waves_1", "waves", "Evening Tide", "waves_1.wav", 20),
            track("rain_1", "rain", "Rain on the Roof", "rain_1.wav", 20),
            jazz1,
            track("jazz_2", "jazz", "Second Line", "jazz/two.wav", 90),
            track("jazz_3", "jazz", "Late Set", "jazz/three.wav", 60),
            track("jazz_4", "jazz", "Far Away", "raraza/jazz/four.m4a", 150),
            track("lofi_1", "lofi", "Kept", "raraza/lofi/one.m4a", 100),
            track("lofi_2", "lofi", "Streamed", "raraza/lofi/two.m4a", 110),
            track("lofi_3", "lofi", "Unlisted", "raraza/lofi/three.m4a", 130),
            track("lr_nocturne", "lateromantic", "Nocturne", "lateromantic/nocturne.wav", 200),
            track("japan_1", "japan", "Hillside", "japan/one.wav", 80),
            track("odd_1", "nosuch", "Odd", "odd.wav", 10),
        };
    }

    // The content of each downloadable file, by manifest path.
    static QByteArray storeContent(const QString& path) {
        return "stored audio of " + path.toUtf8();
    }
    static vorodudov::MusicAsset storeAsset(const QString& path) {
        const QByteArray bytes = storeContent(path);
        return {bytes.size(), vorodudov::MusicAsset::digest(bytes)};
    }

    QString shippedPath(const QString& file) const {
        return bundle.path() + "/assets/audio/" + file;
    }
    QUrl shipped(const QString& file) const { return QUrl::fromLocalFile(shippedPath(file)); }
    QString copyPath(const QString& path) const {
        return musicFolder() + "/" + storeAsset(path).objectName(path);
    }
    QUrl storedCopy(const QString& path) const { return QUrl::fromLocalFile(copyPath(path)); }
    QUrl remote(const QString& path) const {
        return QUrl(musicBase + "objects/" + storeAsset(path).objectName(path));
    }

    static void writeFile(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }

    void writeBundle() {
        writeFile(bundle.path() + "/assets/loop_catalog.json",
                  vorodudov::LoopTrack::encodeCatalog(catalogTracks()));
        QMap<QString, vorodudov::MusicAsset> manifest;
        for (const char* path : {"audio/raraza/jazz/four.m4a", "audio/raraza/lofi/one.m4a",
                                 "audio/raraza/lofi/two.m4a"})
            manifest.insert(path, storeAsset(path));
        writeFile(bundle.path() + "/assets/music_manifest.json",
                  vorodudov::MusicAsset::encodeManifest(manifest));
        for (const vorodudov::LoopTrack& t : catalogTracks()) {
            if (!t.isDownloadable()) writeFile(shippedPath(t.file), "RIFF");
        }
        writeFile(copyPath("audio/raraza/lofi/one.m4a"), storeContent("audio/raraza/lofi/one.m4a"));
    }

    // A model whose stored session holds this sound choice.
    std::unique_ptr<TolviModel> build(const QString& loop, std::optional<QString> trackID,
                                      bool shuffle = false) {
        vorodudov::FocusSession s;
        s.loop = loop;
        s.trackID = std::move(trackID);
        s.shuffle = shuffle;
        store->setData("native.session", s.encode());
        return makeModel([&](TolviModel::Services& services) {
            services.musicBaseAddress = musicBase;
            services.loopbackMusicBaseForTests = loopbackBase;
            services.nowPlaying = nowPlaying;
            services.workspace = nullptr;
        });
    }

    // Runs the main-thread tasks that are waiting (the players' reports, the commands).
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents();
    }

    void resetCenter() {
        center.info.reset();
        center.playing = false;
        center.nextTrackEnabled = true;
        center.repeatModeEnabled = true;
        center.repeatOne = false;
    }

    // The stored session's bytes, to tell whether anything was written.
    QByteArray storedSessionData() { return store->data("native.session").value_or(QByteArray()); }

    static QString sessionTrack(const TolviModel& model) {
        return model.session().trackID.value_or(QStringLiteral("<none>"));
    }
};

}  // namespace tolvi::test
