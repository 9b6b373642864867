#pragma once

#include <functional>

namespace tolvi {

// What the tray panel asks of the application shell. Each may be empty.
struct TrayActions {
    // Open the window "studio" and activate the application.
    std::function<void()> openStudio;
    // Close the mini player's window when it exists.
    std::function<void()> closeMiniPlayer;
    // Show the mini player (it keeps `openStudio` as its way back) and
    // dismiss the window "studio".
    std::function<void()> openMiniPlayer;
    // Activate the application and open the settings window.
    std::function<void()> openSettings;
    // End the application.
    std::function<void()> quit;
    // Store the model (`TolviModel::persist`).
    std::function<void()> persist;
};

}  // namespace tolvi
