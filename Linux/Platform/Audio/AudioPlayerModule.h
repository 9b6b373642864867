#pragma once

#include <QString>
#include <QStringList>

#include "Linux/Platform/Modules.h"
#include "Shared/Engine/AudioPlayerFactory.h"

namespace tolvi {

// The players of sound from a module of their own, libtolvi_audio.so, loaded
// when the first player is asked for: Qt Multimedia, GStreamer and the sound
// server's library are not in a Tolvi's memory until it first plays a sound.
// Once loaded, the module stays (Qt Multimedia cannot be unloaded).
//
// Without the module no player can be made: a file gives none, and a stream
// gives none either, so the model says it could not play. Main thread only.
class AudioPlayerModule final : public AudioPlayerFactory {
public:
    // Looks for the module in `folders`, in order.
    explicit AudioPlayerModule(QStringList folders = moduleFolders());

    std::unique_ptr<LocalAudioPlayer> makeLocalPlayer(const QUrl& file) override;
    std::unique_ptr<StreamPlayer> makeStreamPlayer(const QUrl& address) override;

    // The module's file, where it was found; empty when it is nowhere.
    QString modulePath() const;

private:
    // The module's factory, loading the module the first time; none when it
    // cannot be loaded (said once).
    AudioPlayerFactory* factory();

    QStringList folders_;
    AudioPlayerFactory* factory_ = nullptr;
    bool tried_ = false;
};

// The module's one entry point, by this name: its factory, which lives as
// long as the process.
using AudioPlayerFactoryEntry = AudioPlayerFactory* (*)();
inline constexpr const char* kAudioPlayerFactory = "tolvi_audio_player_factory";

}  // namespace tolvi
