/*
 * Draws symbols as strokes on a transparent pixmap, in coordinates that scale with the requested
 * size, and keeps the results as icons. The pen and boxes are prepared first, then the name picks
 * the branch that uses them. The stroke helpers draw with whatever pen the painter holds, so one
 * cross or tick serves both as a plain mark and as a hole in a disc.
 */
#include "widget/desktop_widget_symbol.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

void strokeCross(QPainter &p, const QRectF &box)
{
    p.drawLine(box.topLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomLeft());
}

void strokeTick(QPainter &p, const QRectF &box)
{
    // One path, not two lines, so the pen's round join applies at the corner. A 10 by 10 box at
    // the origin gives (0, 5.5), (3.8, 10), (10, 0).
    QPainterPath tick;
    tick.moveTo(box.left(), box.top() + box.height() * 0.55);
    tick.lineTo(box.left() + box.width() * 0.38, box.bottom());
    tick.lineTo(box.right(), box.top());
    p.drawPath(tick);
}

} // namespace

QPixmap DesktopWidgetSymbol::pixmap(const QString &name, int size, const QColor &color, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    // Set before the painter opens, so that all drawing below is in logical units from 0 to
    // `size`.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // Size 18 gives a stroke of 2; size 9 would give 1 and is raised to 1.3.
    const qreal stroke = std::max<qreal>(1.3, s / 9);
    QPen pen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Inset by half a stroke, or the outline would be clipped at the pixmap's edge.
    const QRectF full(stroke / 2, stroke / 2, s - stroke, s - stroke);
    const QPointF centre(s / 2, s / 2);
    const qreal inner = s * 0.28;
    const QRectF innerBox(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner);

    // A filled disc with the mark cut out in the background (transparent).
    auto filledDisc = [&](auto drawMark) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(0, 0, s, s));
        // Clear erases what the pen covers, so its black never shows; only its width and shape
        // count.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        QPen cut(Qt::black, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(cut);
        p.setBrush(Qt::NoBrush);
        drawMark();
    };

    if (name == QLatin1String("plus")) {
        p.drawLine(QPointF(centre.x(), s * 0.15), QPointF(centre.x(), s * 0.85));
        p.drawLine(QPointF(s * 0.15, centre.y()), QPointF(s * 0.85, centre.y()));
    } else if (name == QLatin1String("minus")) {
        p.drawLine(QPointF(s * 0.15, centre.y()), QPointF(s * 0.85, centre.y()));
    } else if (name == QLatin1String("xmark")) {
        strokeCross(p, QRectF(s * 0.2, s * 0.2, s * 0.6, s * 0.6));
    } else if (name == QLatin1String("checkmark")) {
        strokeTick(p, QRectF(s * 0.15, s * 0.25, s * 0.7, s * 0.5));
    } else if (name == QLatin1String("circle")) {
        p.drawEllipse(full);
    } else if (name == QLatin1String("minus.circle.fill")) {
        filledDisc([&] { p.drawLine(QPointF(innerBox.left(), centre.y()), QPointF(innerBox.right(), centre.y())); });
    } else if (name == QLatin1String("xmark.circle.fill")) {
        filledDisc([&] { strokeCross(p, innerBox.adjusted(inner * 0.2, inner * 0.2, -inner * 0.2, -inner * 0.2)); });
    } else if (name == QLatin1String("checkmark.circle.fill")) {
        filledDisc([&] { strokeTick(p, innerBox.adjusted(0, inner * 0.3, 0, -inner * 0.3)); });
    } else if (name == QLatin1String("arrow.clockwise")) {
        // Angles run counterclockwise from three o'clock in sixteenths of a degree: from 60° the
        // arc sweeps 300° clockwise to 120°, leaving the gap at the top.
        const QRectF ring(s * 0.18, s * 0.18, s * 0.64, s * 0.64);
        // An open ring from the top, clockwise, with the head at its start.
        p.drawArc(ring, 60 * 16, -300 * 16);
        const qreal angle = 60 * M_PI / 180;
        const QPointF tip(ring.center().x() + ring.width() / 2 * std::cos(angle),
                          ring.center().y() - ring.height() / 2 * std::sin(angle));
        QPainterPath head;
        head.moveTo(tip + QPointF(-s * 0.2, -s * 0.04));
        head.lineTo(tip);
        head.lineTo(tip + QPointF(-s * 0.02, s * 0.2));
        p.drawPath(head);
    } else {
        p.end();
        return {};
    }
    // The painter must let go of the pixmap before it is returned.
    p.end();
    return pixmap;
}

QIcon DesktopWidgetSymbol::Cache::icon(const QString &name, int size, const QColor &color, qreal devicePixelRatio)
{
    // Every input that changes the drawing is in the key, alpha included, as in
    // "plus|16|ff000000|2".
    const QString key = name + QLatin1Char('|') + QString::number(size) + QLatin1Char('|')
        + QString::number(color.rgba(), 16) + QLatin1Char('|') + QString::number(devicePixelRatio);
    auto found = m_icons.constFind(key);
    if (found == m_icons.constEnd())
        found = m_icons.insert(key, QIcon(pixmap(name, size, color, devicePixelRatio)));
    return *found;
}
