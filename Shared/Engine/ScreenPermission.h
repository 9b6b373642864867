#pragma once

namespace tolvi {

// Whether Tolvi may read what is on screen (window titles and a picture of the
// front window), and the way to ask for it. One implementation per platform,
// fakes in tests.
class ScreenPermission {
public:
    enum class State {
        // Reading the screen works now.
        granted,
        // Not yet, but the desktop can be asked.
        askable,
        // This session cannot read the screen at all (Wayland, no X server).
        unavailable,
    };

    virtual ~ScreenPermission() = default;

    virtual State state() const = 0;
    bool granted() const { return state() == State::granted; }
    // Asks the desktop; the answer shows in a later state().
    virtual void request() = 0;
};

}  // namespace tolvi
