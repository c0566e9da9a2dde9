#pragma once

// The few symbols the desktop widget's buttons show, drawn here since no symbol font exists on
// Linux. Named after the symbols they stand for ("plus", "checkmark.circle.fill", ...).

#include <QColor>
#include <QPixmap>
#include <QString>

namespace DesktopWidgetSymbol {

// The symbol `name`, `size` pixels square in `color`, sharp at the device pixel ratio; an empty
// pixmap for an unknown name.
QPixmap pixmap(const QString &name, int size, const QColor &color, qreal devicePixelRatio);

} // namespace DesktopWidgetSymbol
