// The month calendar view's keyboard: the one Tab stop of the list, the focused day that the
// arrow and page keys move, and Return selecting it.

#include "main/calendar/orv_month_calendar_view.h"

#include "main/calendar/month_calendar_accessibility.h"

#include <QKeyEvent>

#include <algorithm>

namespace {

// Where a key moves the keyboard's day: a day or a week with the arrows, a month with the pages.
QDate keyTarget(QDate day, int key)
{
    switch (key) {
    case Qt::Key_Left: return day.addDays(-1);
    case Qt::Key_Right: return day.addDays(1);
    case Qt::Key_Up: return day.addDays(-7);
    case Qt::Key_Down: return day.addDays(7);
    case Qt::Key_PageUp: return day.addMonths(-1);
    case Qt::Key_PageDown: return day.addMonths(1);
    default: return {};
    }
}

} // namespace

void OrvMonthCalendarView::keyPressEvent(QKeyEvent *event)
{
    interruptScrollAnimation();
    if (!m_focusedDay.isValid())
        m_focusedDay = visibleFocusDay();
    if (!m_focusedDay.isValid() || (event->modifiers() & ~Qt::KeypadModifier)) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        Q_EMIT daySelected(m_focusedDay);
    } else if (const QDate target = keyTarget(m_focusedDay, key); target.isValid()) {
        setFocusedDay(target);
    } else {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void OrvMonthCalendarView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The keyboard starts from a day the user can see.
    const QDate start = visibleFocusDay();
    if (start.isValid())
        m_focusedDay = start;
    viewport()->update();
    announceMonthCalendarFocus(this);
}

void OrvMonthCalendarView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void OrvMonthCalendarView::setFocusedDay(QDate day)
{
    if (!day.isValid())
        return;
    m_focusedDay = day;
    if (rowIndex(CalendarWeeks::weekOf(day)) < 0) {
        Q_EMIT dayFocusedOutsideWindow(day);
    } else {
        ensureDayVisible(day);
    }
    viewport()->update();
    if (hasFocus())
        announceMonthCalendarFocus(this);
}

QDate OrvMonthCalendarView::visibleFocusDay() const
{
    if (!m_listVisible)
        return m_focusedDay;
    // The days of the rows shown whole; of the partly shown ones when no row fits.
    QList<QDate> whole;
    QList<QDate> shown;
    const qreal height = visibleHeight();
    for (const Cell &cell : visibleCells()) {
        shown.append(cell.date);
        const QRectF rect = cellRect(cell.row, cell.column);
        if (rect.top() >= 0 && rect.bottom() <= height)
            whole.append(cell.date);
    }
    const QList<QDate> &days = whole.isEmpty() ? shown : whole;
    for (const QDate &day : {m_focusedDay, m_selectedDay, m_today}) {
        if (day.isValid() && days.contains(day))
            return day;
    }
    return days.isEmpty() ? m_focusedDay : days.first();
}

void OrvMonthCalendarView::ensureDayVisible(QDate day)
{
    const int row = rowIndex(CalendarWeeks::weekOf(day));
    if (row < 0)
        return;
    // Just enough to show the row, its top first when it is taller than the list.
    const qreal top = m_geometry.rowTop(row);
    const qreal bottom = top + m_geometry.rowHeight(row);
    const qreal offset = scrollOffset();
    if (top < offset)
        setScrollOffset(top);
    else if (bottom > offset + visibleHeight())
        setScrollOffset(std::min(top, bottom - visibleHeight()));
}
