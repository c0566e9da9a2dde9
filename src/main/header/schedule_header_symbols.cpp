/*
 * Draws each symbol as vector strokes into a fresh transparent pixmap and wraps that in a QIcon.
 * The coordinates in draw are fractions of the side length, so one set of numbers serves any size,
 * and icon prepares the pixmap and painter that draw relies on. Nothing is cached, so each call to
 * icon paints again.
 */
#include "main/header/schedule_header_symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ScheduleHeaderSymbols {

namespace {

void draw(QPainter &painter, Symbol symbol, qreal s, const QColor &color)
{
    // The stroke is a tenth of the side but at least 1.4: a side of 20 gives 2.0, and a side of 12
    // gives 1.4 instead of 1.2.
    QPen pen(color, std::max(1.4, s * 0.1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (symbol) {
    case Symbol::chevronLeft:
        painter.drawPolyline(QPolygonF({{s * 0.62, s * 0.2}, {s * 0.34, s * 0.5}, {s * 0.62, s * 0.8}}));
        break;
    case Symbol::chevronRight:
        painter.drawPolyline(QPolygonF({{s * 0.38, s * 0.2}, {s * 0.66, s * 0.5}, {s * 0.38, s * 0.8}}));
        break;
    case Symbol::arrowClockwise: {
        const QRectF ring(s * 0.18, s * 0.18, s * 0.64, s * 0.64);
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock. The
        // negative span runs clockwise for 300 degrees and leaves a gap of 60 for the head.
        painter.drawArc(ring, 80 * 16, -300 * 16);
        // Head at the arc's start, pointing along the turn.
        const QPointF tip(s * 0.56, s * 0.18);
        painter.drawPolyline(QPolygonF({{tip.x() - s * 0.14, tip.y() - s * 0.12}, tip, {tip.x() - s * 0.14, tip.y() + s * 0.12}}));
        break;
    }
    case Symbol::ellipsis:
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (qreal x : {0.22, 0.5, 0.78})
            painter.drawEllipse(QPointF(s * x, s * 0.5), s * 0.075, s * 0.075);
        break;
    case Symbol::checkmarkCircle:
        painter.drawEllipse(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
        painter.drawPolyline(QPolygonF({{s * 0.32, s * 0.52}, {s * 0.45, s * 0.65}, {s * 0.69, s * 0.37}}));
        break;
    case Symbol::exclamationmarkCircle:
        painter.drawEllipse(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
        painter.drawLine(QPointF(s * 0.5, s * 0.3), QPointF(s * 0.5, s * 0.55));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(s * 0.5, s * 0.69), s * 0.05, s * 0.05);
        break;
    }
}

} // namespace

QIcon icon(Symbol symbol, int size, const QColor &color, qreal devicePixelRatio)
{
    // A size of 16 at ratio 2 allocates 32 by 32 device pixels. Setting the ratio before the
    // painter opens lets draw keep working in units of 16.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, symbol, size, color);
    painter.end();
    return QIcon(pixmap);
}

} // namespace ScheduleHeaderSymbols
