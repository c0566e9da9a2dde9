/*
 * Paints the rounded box from the two colours it was last given; setColors() stores them and asks
 * for a repaint.
 */
#include "controls/native_account_panel.h"

#include <QPainter>
#include <QPainterPath>

NativeAccountPanel::NativeAccountPanel(qreal radius, QWidget *parent) : QWidget(parent), m_radius(radius)
{
}

void NativeAccountPanel::setColors(const QColor &fill, const QColor &stroke)
{
    m_fill = fill;
    m_stroke = stroke;
    update();
}

void NativeAccountPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(shape, m_fill);
    // The default transparent stroke skips the outline.
    if (m_stroke.alpha() > 0) {
        // Inside the edge: the stroke's centre line runs half a pixel in.
        QPainterPath inner;
        // A radius of 10 becomes 9.5 here, which keeps the outline's corners parallel to the
        // fill's.
        inner.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius - 0.5, m_radius - 0.5);
        painter.setPen(QPen(m_stroke, 1));
        painter.drawPath(inner);
    }
}
