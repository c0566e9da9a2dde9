#pragma once

// The few symbols the schedule settings draw themselves (no symbol font exists here): the bell,
// the plus, the cross, the ellipsis, the chevron to the right and the checkmark.

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace NativeSettingsSymbols {

enum class Symbol { bell, plus, xmark, ellipsis, chevronRight, checkmark };

// The symbol in `color`, `size` pixels square, sharp at the device pixel ratio.
QPixmap pixmap(Symbol symbol, int size, const QColor &color, qreal devicePixelRatio);
QIcon icon(Symbol symbol, int size, const QColor &color, qreal devicePixelRatio);

// A filled circle of `diameter` pixels, the dot of a colour.
QPixmap dot(int diameter, const QColor &color, qreal devicePixelRatio);

} // namespace NativeSettingsSymbols
