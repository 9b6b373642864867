#pragma once

#include <QIcon>
#include <QString>

// The desktop's icon themes, as desktop entries name their icons.
namespace tolvi::DesktopIconTheme {

// Points the toolkit's theme lookup at the desktop's icon folders:
// $XDG_DATA_HOME/icons and each $XDG_DATA_DIRS/icons, then /usr/share/pixmaps;
// the theme is the platform's, else "hicolor". Without this a platform that
// has no theme of its own (offscreen) finds no themed icon at all. Call it
// again when the environment changes.
void setUp();

// The icon an entry's Icon value names: a plain name (no "/", a trailing
// ".png", ".svg" or ".xpm" dropped) in the theme, or an absolute path used
// whole when it is a readable regular file of one of those kinds. Anything
// else, and a name the theme lacks, gives a null icon. No path is made from
// the value.
QIcon icon(const QString& value);

}  // namespace tolvi::DesktopIconTheme
