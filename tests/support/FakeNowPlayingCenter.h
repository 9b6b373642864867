#pragma once

#include <optional>

#include "Shared/Engine/NowPlayingCenter.h"

namespace tolvi::test {

// A now-playing display that keeps what was published.
class FakeNowPlayingCenter final : public NowPlayingCenter {
    Q_OBJECT
public:
    using NowPlayingCenter::NowPlayingCenter;

    void setNowPlayingInfo(const std::optional<NowPlayingInfo>& value) override {
        info = value;
        ++infoUpdates;
    }
    void setPlaying(bool value) override { playing = value; }
    void setNextTrackEnabled(bool value) override { nextTrackEnabled = value; }
    void setRepeatModeEnabled(bool value) override { repeatModeEnabled = value; }
    void setRepeatOne(bool value) override { repeatOne = value; }
    void setVolume(double value) override { volume = value; }

    std::optional<NowPlayingInfo> info;
    int infoUpdates = 0;
    bool playing = false;
    bool nextTrackEnabled = true;
    bool repeatModeEnabled = true;
    bool repeatOne = false;
    double volume = -1;
};

}  // namespace tolvi::test
