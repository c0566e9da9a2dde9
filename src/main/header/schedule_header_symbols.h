#pragma once

// The symbols the schedule header and its sync chip draw themselves (no symbol font exists
// here): chevrons left and right, the circular arrow of "同步", the ellipsis of "更多", and the
// circled checkmark and exclamation mark of the sync outcome.

#include <QColor>
#include <QIcon>

namespace ScheduleHeaderSymbols {

enum class Symbol { chevronLeft, chevronRight, arrowClockwise, ellipsis, checkmarkCircle, exclamationmarkCircle };

// The symbol in `color`, `size` pixels square, sharp at the device pixel ratio.
QIcon icon(Symbol symbol, int size, const QColor &color, qreal devicePixelRatio);

} // namespace ScheduleHeaderSymbols
