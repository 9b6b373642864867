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

// The largest size the window's own area (decorations aside) can take on its
// screen (a sheet: its parent's): the work area less the decorations, as the
// window manager gave them, or gave the last fitted window.
QSize room(const QWidget* window);

// Minimum sizes given in points bow to the work area: the window's minimum is
// `minimum` where the work area holds it, else the room there is; so is its
// fixed size, for `setFixedWithin`. Kept up to date as the window shows, moves
// to another screen or the work area changes; the content scrolls or
// compacts in what is left.
void setMinimumWithin(QWidget* window, QSize minimum);
void setFixedWithin(QWidget* window, QSize size);

}  // namespace tolvi::ScreenFit
