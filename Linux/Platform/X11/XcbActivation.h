#pragma once

#include <QByteArray>

class QWidget;

namespace tolvi {

// Lets a window that a request brings up come to the front under a window
// manager's focus-stealing prevention, and ends the launcher's startup
// feedback. Does nothing off X11.
namespace XcbActivation {

// Whether the application runs on the xcb platform.
bool available();

// Before bringing `window` up for a request: with a launcher's startup id,
// the id is given to the toolkit (it goes on the next window shown and ends
// the launcher's feedback there) and the user time becomes the launch's time
// stamp; without one the user time becomes a fresh server time stamp, since
// the request (a bus call, a tray click) carries none.
void prepare(const QByteArray& startupId);

// After an already visible window was raised for a request with a startup
// id: tells the launcher that the startup is complete.
void completeStartup(const QByteArray& startupId);

// The "_TIME" stamp at the end of a startup id, or 0.
unsigned int startupTime(const QByteArray& startupId);

}  // namespace XcbActivation

}  // namespace tolvi
