/*
 * Paints small line symbols and dots in code, in a given colour. pixmap() and dot() both take a
 * transparent bitmap from canvas(), which settles its resolution, and then paint in logical units
 * from 0 to the size; icon() wraps the result of pixmap(). Nothing is cached, so each call paints
 * anew.
 */
#include "settings/native_settings_symbols.h"

#include <QPainter>
#include <QPainterPath>

namespace NativeSettingsSymbols {

namespace {

QPixmap canvas(int size, qreal devicePixelRatio)
{
    // At least two device pixels per logical one: size 12 at ratio 1 gives a 24 by 24 bitmap that
    // still counts as 12 by 12.
    const qreal scale = qMax<qreal>(devicePixelRatio, 2);
    QPixmap pixmap(QSize(size, size) * scale);
    // Must be set before a painter opens on the pixmap, since the drawing below uses logical
    // coordinates.
    pixmap.setDevicePixelRatio(scale);
    // A new pixmap holds undefined content until it is filled.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QPixmap pixmap(Symbol symbol, int size, const QColor &color, qreal devicePixelRatio)
{
    QPixmap result = canvas(size, devicePixelRatio);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // A tenth of the size, but never under 1.2: size 10 gets 1.2, size 20 gets 2.
    QPen pen(color, qMax<qreal>(1.2, s / 10.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (symbol) {
    case Symbol::bell: {
        QPainterPath body;
        body.moveTo(s * 0.18, s * 0.74);
        body.lineTo(s * 0.82, s * 0.74);
        body.cubicTo(s * 0.72, s * 0.62, s * 0.74, s * 0.52, s * 0.74, s * 0.42);
        body.cubicTo(s * 0.74, s * 0.22, s * 0.62, s * 0.14, s * 0.5, s * 0.14);
        body.cubicTo(s * 0.38, s * 0.14, s * 0.26, s * 0.22, s * 0.26, s * 0.42);
        body.cubicTo(s * 0.26, s * 0.52, s * 0.28, s * 0.62, s * 0.18, s * 0.74);
        painter.drawPath(body);
        // Angles count sixteenths of a degree; half a turn from 180 degrees draws the lower half
        // of the ellipse, under the rim.
        painter.drawArc(QRectF(s * 0.4, s * 0.72, s * 0.2, s * 0.16), 180 * 16, 180 * 16);
        break;
    }
    case Symbol::plus:
        painter.drawLine(QPointF(s * 0.5, s * 0.18), QPointF(s * 0.5, s * 0.82));
        painter.drawLine(QPointF(s * 0.18, s * 0.5), QPointF(s * 0.82, s * 0.5));
        break;
    case Symbol::xmark:
        painter.drawLine(QPointF(s * 0.22, s * 0.22), QPointF(s * 0.78, s * 0.78));
        painter.drawLine(QPointF(s * 0.78, s * 0.22), QPointF(s * 0.22, s * 0.78));
        break;
    case Symbol::ellipsis: {
        // The dots are filled; a pen would widen them by its stroke.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        const qreal r = s * 0.08;
        for (const qreal x : {0.22, 0.5, 0.78})
            painter.drawEllipse(QPointF(s * x, s * 0.5), r, r);
        break;
    }
    case Symbol::chevronRight:
        painter.drawPolyline(QPolygonF{QPointF(s * 0.36, s * 0.2), QPointF(s * 0.66, s * 0.5),
                                       QPointF(s * 0.36, s * 0.8)});
        break;
    case Symbol::checkmark:
        painter.drawPolyline(QPolygonF{QPointF(s * 0.2, s * 0.52), QPointF(s * 0.42, s * 0.74),
                                       QPointF(s * 0.8, s * 0.28)});
        break;
    }
    return result;
}

QIcon icon(Symbol symbol, int size, const QColor &color, qreal devicePixelRatio)
{
    return QIcon(pixmap(symbol, size, color, devicePixelRatio));
}

QPixmap dot(int diameter, const QColor &color, qreal devicePixelRatio)
{
    QPixmap result = canvas(diameter, devicePixelRatio);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, diameter, diameter));
    return result;
}

} // namespace NativeSettingsSymbols
