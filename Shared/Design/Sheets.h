#pragma once

class QWidget;

namespace tolvi::Sheets {

// The window a sheet belongs to: for a dialog opened over a window, the first
// window up its parents that is no dialog; any other window is its own.
QWidget* owner(QWidget* window);

// Whether `window` is in front: active itself, or through one of its own
// sheets, which take the keyboard but leave the window where it was.
bool inFront(const QWidget* window);

}  // namespace tolvi::Sheets
