/*
 * Paints a rounded panel with an optional border behind its child widgets. The setters store a
 * colour and request a repaint only when it differs.
 */
#include "account/auth_surface.h"

#include <QPainter>
#include <QPainterPath>

AuthSurface::AuthSurface(qreal radius, QWidget *parent) : QWidget(parent), m_radius(radius)
{
}

void AuthSurface::setFill(const QColor &fill)
{
    if (fill == m_fill)
        return;
    m_fill = fill;
    update();
}

void AuthSurface::setBorder(const QColor &border)
{
    if (border == m_border)
        return;
    m_border = border;
    update();
}

void AuthSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(shape, m_fill);
    // An invalid or fully transparent border colour leaves just the fill.
    if (m_border.isValid() && m_border.alpha() > 0) {
        // A 1-pixel line inside the edge: stroke half a pixel in.
        QPainterPath inner;
        inner.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius - 0.5, m_radius - 0.5);
        // The path's radius shrank by the same half pixel, keeping the line parallel to the
        // rounded edge.
        painter.setPen(QPen(m_border, 1));
        painter.drawPath(inner);
    }
}
