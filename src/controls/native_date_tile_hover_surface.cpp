/*
 * Draws a hover highlight behind a tile's content, with the hover state held elsewhere. attach()
 * ties the surface to two things: its parent, whose size it copies through an event filter, and
 * the closest lifting pointer feedback above it, whose changed signal repaints it. It runs at
 * construction, on reparenting, on show and after the feedback is destroyed, and paintEvent()
 * reads the current opacity each time.
 */
#include "controls/native_date_tile_hover_surface.h"

#include <QEvent>
#include <QPainter>

NativeDateTileHoverSurface::NativeDateTileHoverSurface(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("nativeDateTileHoverSurface"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    // A ParentChange sent while the base class is being built would not reach this class's
    // event(), so the first parent is attached here.
    attach();
}

NativeDateTileHighlight NativeDateTileHoverSurface::highlight() const
{
    return m_feedback ? m_feedback->dateTileHighlight() : NativeDateTileHighlight{};
}

double NativeDateTileHoverSurface::opacity() const
{
    return m_feedback ? m_feedback->opacity() : 0;
}

void NativeDateTileHoverSurface::paint(QPainter *painter, const QRectF &rect, double opacity)
{
    if (opacity <= 0)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(NativePointerFeedback::highlightColor(opacity));
    painter->drawRoundedRect(rect, cornerRadius, cornerRadius);
    painter->restore();
}

void NativeDateTileHoverSurface::attach()
{
    // Fill the parent and sit under its other children.
    if (m_watchedParent != parentWidget()) {
        if (m_watchedParent)
            m_watchedParent->removeEventFilter(this);
        m_watchedParent = parentWidget();
        if (m_watchedParent) {
            m_watchedParent->installEventFilter(this);
            setGeometry(m_watchedParent->rect());
            lower();
        }
    }

    // The highlight comes from the nearest enclosing date-tile feedback.
    NativePointerFeedback *feedback = nullptr;
    // Feedback that does not lift is passed over rather than ending the search: a plain button
    // inside a tile still leads to the tile. The window itself is looked at before the walk ends.
    for (QWidget *widget = parentWidget(); widget && !feedback; widget = widget->parentWidget()) {
        NativePointerFeedback *candidate = NativePointerFeedback::of(widget);
        if (candidate && candidate->liftOnHover())
            feedback = candidate;
        if (widget->isWindow())
            break;
    }
    // Show events repeat this search; leaving early avoids connecting twice to the same feedback.
    if (feedback == m_feedback)
        return;
    disconnect(m_changed);
    disconnect(m_replaced);
    m_feedback = feedback;
    if (feedback) {
        m_changed = connect(feedback, &NativePointerFeedback::changed, this, qOverload<>(&QWidget::update));
        // A tile that changes its form replaces its feedback: look again once
        // the new one is in place.
        m_replaced = connect(feedback, &QObject::destroyed, this, &NativeDateTileHoverSurface::attach,
                             Qt::QueuedConnection);
    }
    update();
}

bool NativeDateTileHoverSurface::event(QEvent *event)
{
    // Feedback can be put on an ancestor after this widget was built, with no ParentChange here,
    // so showing searches again.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        attach();
    return QWidget::event(event);
}

bool NativeDateTileHoverSurface::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedParent && event->type() == QEvent::Resize)
        setGeometry(m_watchedParent->rect());
    return QWidget::eventFilter(watched, event);
}

void NativeDateTileHoverSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(&painter, rect(), opacity());
}
