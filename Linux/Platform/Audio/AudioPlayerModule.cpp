#include "Linux/Platform/Audio/AudioPlayerModule.h"

#include <dlfcn.h>

#include <QFile>
#include <QLoggingCategory>

namespace tolvi {

Q_LOGGING_CATEGORY(lcAudioModule, "audio.module")

// The module's players derive from these interfaces, whose vtables and type
// information the loading program lends it (players.dynamic-list). Named here,
// with external linkage so no optimiser drops them, every program that can
// load the module links them in, however little of them it uses itself: an
// optimised program that only holds the players through their base classes
// otherwise leaves them out, and the module then fails to load.
extern const QMetaObject* const lentPlayerInterfaces[];
const QMetaObject* const lentPlayerInterfaces[] = {&LocalAudioPlayer::staticMetaObject,
                                                   &StreamPlayer::staticMetaObject};

AudioPlayerModule::AudioPlayerModule(QStringList folders) : folders_(std::move(folders)) {}

QString AudioPlayerModule::modulePath() const {
    return findModule(QStringLiteral(TOLVI_AUDIO_MODULE), folders_);
}

AudioPlayerFactory* AudioPlayerModule::factory() {
    if (factory_ != nullptr || tried_) return factory_;
    tried_ = true;
    const QString path = modulePath();
    if (path.isEmpty()) {
        qCWarning(lcAudioModule) << "no audio module: nothing can be played";
        return nullptr;
    }
    // Never closed: Qt Multimedia and GStreamer do not unload cleanly.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        qCWarning(lcAudioModule) << "the audio module could not be loaded:" << dlerror();
        return nullptr;
    }
    const auto entry =
        reinterpret_cast<AudioPlayerFactoryEntry>(dlsym(handle, kAudioPlayerFactory));
    factory_ = entry != nullptr ? entry() : nullptr;
    if (factory_ == nullptr) qCWarning(lcAudioModule) << "the audio module gives no players";
    return factory_;
}

std::unique_ptr<LocalAudioPlayer> AudioPlayerModule::makeLocalPlayer(const QUrl& file) {
    AudioPlayerFactory* players = factory();
    return players != nullptr ? players->makeLocalPlayer(file) : nullptr;
}

std::unique_ptr<StreamPlayer> AudioPlayerModule::makeStreamPlayer(const QUrl& address) {
    AudioPlayerFactory* players = factory();
    return players != nullptr ? players->makeStreamPlayer(address) : nullptr;
}

}  // namespace tolvi
