#pragma once

#include <QColor>
#include <QWidget>

// A rounded box behind the content of an account screen: filled, and optionally outlined on the
// inside by a 1-pixel stroke. The colours are given by the screen, which follows the palette.
class NativeAccountPanel : public QWidget
{
public:
    explicit NativeAccountPanel(qreal radius, QWidget *parent = nullptr);

    void setColors(const QColor &fill, const QColor &stroke = Qt::transparent);
    QColor fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
    QColor m_fill;
    QColor m_stroke = Qt::transparent;
};
