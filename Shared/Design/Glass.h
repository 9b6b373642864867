#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

// The glass material, drawn without a blur (X11 gives no backdrop): a
// translucent white fill with a hairline border, lighter under the pointer
// where it is interactive.
namespace tolvi::Glass {

enum class Shape { capsule, circle, roundedRectangle };
enum class Interaction { none, hovered, pressed };

// The outline of `shape` in `rect`; a circle is the largest centred in it,
// `radius` is the corner radius of a rounded rectangle.
QPainterPath path(const QRectF& rect, Shape shape, qreal radius = 0);

// Regular glass: light white 60 % with a black 6 % border, dark white 10 %
// with a white 16 % border; interactive glass adds 8 % hovered, 14 % pressed.
void paintRegular(QPainter& painter, const QPainterPath& path, bool dark,
                  Interaction interaction = Interaction::none);
// Regular glass with `tint`, at its own opacity, on top.
void paintTinted(QPainter& painter, const QPainterPath& path, bool dark, const QColor& tint,
                 Interaction interaction = Interaction::none);
// The prominent style: the accent as fill with a white highlight at its top
// (15 % fading to none); its label is white.
void paintProminent(QPainter& painter, const QPainterPath& path, const QColor& accent);

// The fill and border opacities of regular glass, for tests and for views
// that build their own layers.
qreal fillOpacity(bool dark, Interaction interaction);
QColor borderColor(bool dark);

}  // namespace tolvi::Glass
