#include "Linux/Platform/X11/X11ScreenPermission.h"

#include "Linux/Platform/X11/X11Display.h"

namespace tolvi {

ScreenPermission::State X11ScreenPermission::state() const {
    if (!state_) state_ = X11Display::open() ? State::granted : State::unavailable;
    return *state_;
}

}  // namespace tolvi
