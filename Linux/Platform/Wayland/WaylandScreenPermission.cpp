#include "Linux/Platform/Wayland/WaylandScreenPermission.h"

#include "Linux/Platform/Wayland/WaylandWorkspace.h"

namespace tolvi {

ScreenPermission::State WaylandScreenPermission::state() const {
    return workspace_.reach() == Workspace::Reach::titles ? State::granted : State::unavailable;
}

}  // namespace tolvi
