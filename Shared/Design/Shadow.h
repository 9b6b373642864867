#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>

class QPainter;

// Drop shadows: the shape filled offscreen and blurred with a Gaussian of
// σ = radius / 2, kept in a cache so a repaint only copies pixels.
namespace tolvi::Shadow {

// The shadow picture of `shape` in `color`; its top-left corner belongs at
// `origin(shape, radius)` in the shape's coordinates. The image carries
// `devicePixelRatio`.
QImage image(const QPainterPath& shape, const QColor& color, qreal radius,
             qreal devicePixelRatio = 1.0);
QPointF origin(const QPainterPath& shape, qreal radius);

// Draws the shadow of `shape` moved by `offset`, to be covered by the shape.
void paint(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal radius,
           QPointF offset = {});

// How many pictures the cache holds now.
int cachedCount();

// Empties the cache and the blurred masks; a later paint blurs anew.
void clearCache();

}  // namespace tolvi::Shadow
