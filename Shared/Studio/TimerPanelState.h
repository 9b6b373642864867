#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "Core/FocusSession.h"
#include "Core/Instant.h"

namespace tolvi {

// Everything the timer panel shows, worked out from the model in one value,
// so the panel touches a widget only when its part of the value differs.
struct TimerPanelState {
    // The primary button's title.
    enum class StartLabel { pause, resume, startBreak, startFocus };
    // What the sound button offers.
    enum class Sound { choose, pause, play };

    // The seconds shown: the dial's preview during a drag, else the time left.
    std::int64_t seconds = 0;
    bool rest = false;
    bool running = false;
    // "Reset Timer" in place of the empty slot: the phase was started.
    bool resetShown = false;
    StartLabel start = StartLabel::startFocus;
    bool minusEnabled = false;
    bool plusEnabled = false;
    Sound sound = Sound::choose;

    bool operator==(const TimerPanelState&) const = default;

    // `hasTrack`: the model has a current track; `soundOn`: it plays or a
    // stream was asked to. The start label and the reset slot read the time
    // left, never the preview, so a drag never shows "Resume".
    static TimerPanelState of(const vorodudov::FocusSession& session, vorodudov::Instant now,
                              std::optional<std::int64_t> preview, bool hasTrack, bool soundOn);

    static StartLabel startLabel(const vorodudov::FocusSession& session, vorodudov::Instant now);

    // The dial's side in a panel of w × h: 140 at least, 260 (compact) or 280 at most.
    static int dialSide(bool compact, int width, int height);

    // "mm:ss", the minutes not cut to two digits (7200 reads "120:00"); a
    // damaged negative time reads "00:00".
    static QString timeText(std::int64_t seconds);
    // "Time left: 24 minutes, 59 seconds" in the interface language.
    static QString timeAccessibleName(std::int64_t seconds);

    // The text keys and symbols of the buttons.
    static QString key(StartLabel label);
    static QString key(Sound sound);
    static QString symbol(Sound sound);
};

}  // namespace tolvi
