// The audio module's one entry point (see AudioPlayerModule).
#include "Linux/Platform/Audio/AudioPlayerModule.h"
#include "Shared/Engine/MediaPlayerFactory.h"

extern "C" __attribute__((visibility("default"))) tolvi::AudioPlayerFactory*
tolvi_audio_player_factory() {
    // Lives as long as the process: the module is never unloaded.
    static tolvi::MediaPlayerFactory factory;
    return &factory;
}
