#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace tolvi::ScreenFit {

// `frame` (decorations included) moved into `available` and, where it is
// larger, shrunk to it; `minimum` is the least frame size it may take.
QRect fitted(QRect frame, QRect available, QSize minimum = {});

// Fits the window's frame into its screen's available geometry (the work
// area, without panels), keeping its size where it fits. The decorations are
// counted once the window manager has told them; before the window is first
// mapped, as the last window that was fitted had them.
void fit(QWidget* window);

// fit() now, for the first frame before the window shows, and again once it
// is on screen and its decorations are known.
void fitFirstFrame(QWidget* window);

}  // namespace tolvi::ScreenFit
