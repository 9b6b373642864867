#pragma once

class QWidget;

namespace tolvi::Sheets {

// The window a sheet belongs to: for a dialog (or a popup) opened over a
// window, the first window up its parents that is neither; any other window
// is its own.
QWidget* owner(QWidget* window);

// The application's window that has the keyboard, or none. Taken from the
// focus window, which is already the new one while the change is announced.
QWidget* activeWindow();

// Whether `window` is in front: active itself, or through one of its own
// sheets, which take the keyboard but leave the window where it was.
bool inFront(const QWidget* window);

}  // namespace tolvi::Sheets
