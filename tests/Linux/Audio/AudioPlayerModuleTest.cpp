// The players from their module: nothing of sound is in memory until the
// first player is asked for; then the module's players play like the
// engine's own. The test program links none of the players itself.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "Linux/Platform/Audio/AudioPlayerModule.h"

namespace tolvi {
namespace {

// Whether a library whose file name starts with `name` is mapped into this process.
bool mapped(const QByteArray& name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    return maps.readAll().contains("/" + name);
}

TEST(AudioPlayerModule, SoundLibrariesComeWithTheFirstPlayer) {
    AudioPlayerModule players;
    const QString module = players.modulePath();
    ASSERT_FALSE(module.isEmpty()) << "no module in " << moduleFolders().join(' ').toStdString();
    for (const char* library : {"libtolvi_audio", "libQt6Multimedia", "libpulse"}) {
        EXPECT_FALSE(mapped(library)) << library << " before the first player";
    }
    EXPECT_FALSE(isModuleLoaded(module));

    // The shipped loop, played from memory by the module's player.
    const QString loop = QStringLiteral(TOLVI_SOURCE_DIR "/assets/audio/waves_1.wav");
    std::unique_ptr<LocalAudioPlayer> player = players.makeLocalPlayer(QUrl::fromLocalFile(loop));
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(isModuleLoaded(module));
    for (const char* library : {"libtolvi_audio", "libQt6Multimedia", "libpulse"}) {
        EXPECT_TRUE(mapped(library)) << library << " after the first player";
    }
    player->setNumberOfLoops(-1);
    ASSERT_TRUE(player->play());
    EXPECT_TRUE(QTest::qWaitFor([&] { return player->currentTime() > 0.3; }, 10000))
        << "the loop does not move";
    EXPECT_NEAR(player->duration(), 20.0, 0.5);
    player->pause();
    EXPECT_FALSE(player->isPlaying());

    // What cannot be played gives no player; a stream always gives one.
    EXPECT_EQ(players.makeLocalPlayer(QUrl::fromLocalFile(QStringLiteral("/no/such.wav"))),
              nullptr);
    EXPECT_NE(players.makeStreamPlayer(QUrl(QStringLiteral("http://127.0.0.1:9/a.m4a"))), nullptr);
}

// Without its module nothing plays, and nothing breaks.
TEST(AudioPlayerModule, WithoutTheModuleThereAreNoPlayers) {
    QTemporaryDir empty;
    AudioPlayerModule players({empty.path()});
    EXPECT_TRUE(players.modulePath().isEmpty());
    EXPECT_EQ(players.makeLocalPlayer(QUrl::fromLocalFile(empty.filePath(QStringLiteral("a.wav")))),
              nullptr);
    EXPECT_EQ(players.makeStreamPlayer(QUrl(QStringLiteral("http://127.0.0.1:9/a.m4a"))), nullptr);
}

}  // namespace
}  // namespace tolvi
