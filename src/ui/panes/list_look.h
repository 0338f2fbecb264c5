#pragma once
// What the play list's owner-drawn items share: the pale blue selection
// (outline, then the vertical gradient inside it) and the sunken edge along
// an item's bottom.

#include <QRect>

class QColor;
class QPainter;

namespace wendax {

// Draws the outline around `rect` and shrinks `rect` by one pixel on every
// side; `fill` (when valid) goes under the gradient painted inside.
void PaintListSelection(QPainter& p, QRect& rect, const QColor& fill);
// A sunken edge along the bottom side of `rect`.
void PaintSunkenBottomEdge(QPainter& p, const QRect& rect);

} // namespace wendax
