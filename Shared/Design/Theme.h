#pragma once

#include <QColor>
#include <QPalette>

// The foreground colours of the interface, derived from a palette so that a
// widget follows its own palette (the sound views force a dark one).
namespace tolvi::Theme {

// The text colour (`WindowText`).
QColor primary(const QPalette& palette);
// The text colour at 50 %.
QColor secondary(const QPalette& palette);
// The text colour at 25 %.
QColor tertiary(const QPalette& palette);
// The background of text views and sheets (`Base`).
QColor textBackground(const QPalette& palette);
// Whether the palette is a dark one: its window is darker than its text.
bool isDark(const QPalette& palette);

}  // namespace tolvi::Theme
