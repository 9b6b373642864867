#include "Linux/Platform/Audio/AudioPlayerModule.h"

#include <dlfcn.h>

#include <QFile>
#include <QLoggingCategory>

namespace tolvi {

Q_LOGGING_CATEGORY(lcAudioModule, "audio.module")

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
