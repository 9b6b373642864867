#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include "Brand/MarkBeat.h"

namespace tolvi::MarkPictures {

// The menu bar picture's size in logical pixels when its stored picture is missing.
inline constexpr QSize kMenuBarSize{16, 18};

// The application icon's sizes, in pixels, as shipped.
inline const QList<int> kIconSizes{16, 24, 32, 48, 64, 128, 256, 512};

// The clay the icon's tile is painted in.
inline constexpr unsigned kClay = 0xffac7050;  // (172, 112, 80)

// One tray picture for `pose`: the design rectangle x 318–706, y 268–712 drawn
// upright at four times (size × scale) pixels and scaled down smoothly to
// size × scale. Black ink with opacity on transparent (premultiplied ARGB).
QImage menuBar(const MarkBeat::Pose& pose, QSize size, int scale);

// The brand mark at rest (pose 0), cropped to its ink, `scale` pixels per
// design unit. Black ink on transparent.
QImage restingMark(double scale);

// The application icon: the white mark on a clay tile that fills the central
// 824 of 1024 units, drawn at size × size pixels.
QImage appIcon(int size);
// The same icon as SVG, from the same geometry.
QByteArray appIconSvg();

// The pictures compiled into the program: "RudavUzid" (scale 1 only) and
// "MenuBarIcon" (scales 1 and 2), at device pixel ratio 1 whatever the
// scale. A null image when missing.
QImage stored(const QString& name, int scale = 1);

}  // namespace tolvi::MarkPictures
