#pragma once

#include <QPointer>
#include <QWidget>

#include "controls/native_pointer_feedback.h"

class QPainter;

// The hover highlight of a date tile, drawn in the tile's own shape: a grey
// rounded rectangle (radius 10) at the opacity the tile's date-tile pointer
// feedback shows. A tile puts one over its background (it fills its parent
// and stays below the parent's other children); with no date-tile button
// around it, the surface stays invisible. It takes no clicks and no focus.
class NativeDateTileHoverSurface : public QWidget
{
    Q_OBJECT

public:
    static constexpr double cornerRadius = 10;

    explicit NativeDateTileHoverSurface(QWidget *parent = nullptr);

    // The highlight of the nearest enclosing date tile (target opacity and
    // animation), or the invisible default.
    NativeDateTileHighlight highlight() const;

    // The opacity drawn right now (follows the tile's animation).
    double opacity() const;

    // Paints the surface; for tiles that draw themselves in one widget.
    static void paint(QPainter *painter, const QRectF &rect, double opacity);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void attach();

    QPointer<NativePointerFeedback> m_feedback;
    QPointer<QWidget> m_watchedParent;
    QMetaObject::Connection m_changed;
    QMetaObject::Connection m_replaced;
};
