#pragma once

#include <QAccessible>
#include <QString>

class QWidget;

// The accessibility tree of the sound views: containers that leave out the
// children a view hides from assistive technology (artwork, buttons a sound
// group never offers), and the button interface of the painted buttons.
namespace tolvi::SoundAccessibility {

// Leaves `widget` out of the children its container reports. A widget hidden
// with hide() is left out too.
void hide(QWidget* widget, bool hidden = true);
bool isHidden(const QWidget* widget);

// Reports `widget` as one element of `role` named by its accessible name,
// whose children are its child widgets less the hidden ones. Call before the
// widget is first asked for (in its constructor).
void makeContainer(QWidget* widget, QAccessible::Role role = QAccessible::Client);

// Installs the interfaces once; the constructors above call it.
void install();

}  // namespace tolvi::SoundAccessibility
