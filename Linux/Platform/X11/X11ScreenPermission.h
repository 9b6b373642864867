#pragma once

#include <optional>

#include "Shared/Engine/ScreenPermission.h"

namespace tolvi {

// X11 lets any client read window titles and pictures, so reading the screen
// is granted exactly when the X display opens; a Wayland session, or no X
// server, makes it unavailable. There is nothing to ask for. The answer is
// taken once: a session does not change kind while Tolvi runs.
class X11ScreenPermission final : public ScreenPermission {
public:
    State state() const override;
    void request() override {}

private:
    mutable std::optional<State> state_;
};

}  // namespace tolvi
