#pragma once

#include "Shared/Engine/ScreenCapture.h"

namespace tolvi {

class WaylandWorkspace;

// Readings of the window in front on Wayland: its title only. Wayland lets no
// program take a picture of another's window without asking the user each
// time, so the picture stays empty and no text is recognized; the title comes
// from the same source that tells the workspace the window in front.
class WaylandScreenCapture final : public ScreenCapture {
public:
    explicit WaylandScreenCapture(WaylandWorkspace& workspace) : workspace_(workspace) {}

    bool allowed() const override;
    void captureFrontWindow(QObject* context, Done done) override;

private:
    WaylandWorkspace& workspace_;
};

}  // namespace tolvi
