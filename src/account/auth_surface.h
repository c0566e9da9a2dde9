#pragma once

#include <QColor>
#include <QWidget>

// A rounded, filled panel of the sign-in screen: the card, the field boxes, the mode-tab track
// and the selected tab, the submit button's face. It paints its shape only; children lay out
// on top. Clicks on it are not taken, so they reach whatever lies behind.
class AuthSurface : public QWidget
{
    Q_OBJECT
public:
    explicit AuthSurface(qreal radius, QWidget *parent = nullptr);

    qreal radius() const { return m_radius; }
    QColor fill() const { return m_fill; }
    void setFill(const QColor &fill);
    // A hairline drawn inside the shape; none while invalid.
    QColor border() const { return m_border; }
    void setBorder(const QColor &border);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
    QColor m_fill = Qt::transparent;
    QColor m_border;
};
