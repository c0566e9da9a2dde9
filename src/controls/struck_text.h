#pragma once

// A laid-out title and, for a done item, the line through it, drawn as one filled rectangle per
// text line.
//
// QPainter's own strike-out goes through its cosmetic line stroker one pixel at a time: tens of
// microseconds a line, and a line of more than about a hundred pixels is handed to the raster
// engine's thread pool and waited for. It also puts each run at its own font's height, so a title
// mixing Chinese and Latin text gets a stepped line. This draws the line where Qt puts it for the
// tallest font of each text line (the same pixels for text in one script) in one straight piece.

#include <QPointF>

class QColor;
class QPainter;
class QTextLayout;

namespace StruckText {

// Draws `layout` (laid out with a font that is not struck out) at `position` in `color` and, when
// `struck`, the line through each of its text lines.
void draw(QPainter *painter, const QTextLayout &layout, const QPointF &position, const QColor &color, bool struck);

} // namespace StruckText
