#pragma once

#include <QColor>

// The six accent colours, the same in light and dark appearance. By phase they
// come in pairs: clay and forest as accents, sand and sage as light tints,
// clayOnArt and sageOnArt over cover art.
namespace tolvi::DezedEdire {

QColor clay();       // focus accent; the tint of the studio, settings and sheets
QColor sand();       // light companion of clay
QColor clayOnArt();  // clay over cover art
QColor forest();     // break accent
QColor sage();       // light companion of forest
QColor sageOnArt();  // sage over cover art

}  // namespace tolvi::DezedEdire
