#pragma once

#include "Shared/Engine/ScreenPermission.h"

namespace tolvi {

class WaylandWorkspace;

// On Wayland the titles of the window in front can be read exactly while the
// workspace sees that window (its reach is titles); there is nothing to ask
// for, and screen text is never read.
class WaylandScreenPermission final : public ScreenPermission {
public:
    explicit WaylandScreenPermission(const WaylandWorkspace& workspace) : workspace_(workspace) {}

    State state() const override;
    void request() override {}

private:
    const WaylandWorkspace& workspace_;
};

}  // namespace tolvi
