#pragma once

// The few symbols the desktop widget's buttons show, drawn here since no symbol font exists on
// Linux. Named after the symbols they stand for ("plus", "checkmark.circle.fill", ...).

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace DesktopWidgetSymbol {

// The symbol `name`, `size` pixels square in `color`, sharp at the device pixel ratio; an empty
// pixmap for an unknown name.
QPixmap pixmap(const QString &name, int size, const QColor &color, qreal devicePixelRatio);

// Draws each symbol once per size, colour and pixel ratio, as one icon that every button showing
// it shares (and with it the dimmed look the style makes of it once). Its owner empties it when
// the palette or the pixel ratio changes, and sets its buttons' icons again.
class Cache
{
public:
    QIcon icon(const QString &name, int size, const QColor &color, qreal devicePixelRatio);
    void clear() { m_icons.clear(); }

private:
    QHash<QString, QIcon> m_icons;
};

} // namespace DesktopWidgetSymbol
