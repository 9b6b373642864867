#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace tolvi::Symbols {

// The symbol `name` tinted with `color`, fitted into a square of `size` pixels
// (logical: the picture holds size × devicePixelRatio device pixels). Cached per
// name, size, colour and ratio. An unknown name gives a transparent picture and
// one warning for that name.
QPixmap pixmap(const QString& name, qreal size, const QColor& color, qreal devicePixelRatio = 1.0);

// Draws the symbol centred in `box`, as large as the shorter side allows, at the
// painter's device pixel ratio.
void paint(QPainter& painter, const QRectF& box, const QString& name, const QColor& color);

// Whether a drawing exists for `name`.
bool exists(const QString& name);

// How many tinted pictures the cache holds now.
int cachedCount();

// Drops the tinted pictures and the parsed drawings; a later call reads and
// draws them anew.
void clearCache();

}  // namespace tolvi::Symbols
