// The day functions of the root view and the month its header shows.

#include "app/orv_root.h"

#include "model/day_keys.h"
#include "model/schedule_month_grid.h"

QString OrvRoot::key(QDate day)
{
    return dayKey(day);
}

QString OrvRoot::key(const QDateTime &moment)
{
    return dayKey(moment);
}

QDate OrvRoot::monthStart(QDate day)
{
    // The leading :: reaches the free function; without it the name would find this member and
    // recurse endlessly.
    return ::monthStart(day);
}

QDateTime OrvRoot::monthStart(const QDateTime &moment)
{
    return ::monthStart(moment);
}

QString OrvRoot::period(PlanScope scope) const
{
    return periodKey(scope, m_dayPlan.day);
}

QString OrvRoot::lunarDay(QDate day)
{
    return lunarCaption(day);
}

QString OrvRoot::lunarDay(const QDateTime &moment)
{
    return lunarCaption(moment);
}

QDate OrvRoot::calendarHeadingMonth(const CalendarWeekID &week)
{
    const ScheduleMonthGrid grid(week.month);
    if (!grid.start.isValid())
        return week.month;
    // Blanks shift the row back to its Monday, and 3 more days give Thursday: for August 2026,
    // starting on a Saturday with 5 blanks, row 0 gives -2, so July 30 and a July heading.
    const QDate thursday = grid.start.addDays(7LL * week.index - grid.leadingBlanks + 3);
    if (!thursday.isValid())
        return week.month;
    return ::monthStart(thursday);
}

QDate OrvRoot::headerMonth() const
{
    if (m_calendar.showCalendar) {
        if (m_calendar.visibleCalendarRow)
            return calendarHeadingMonth(*m_calendar.visibleCalendarRow);
        // Returned as stored, so unlike the home view's result it need not be the 1st.
        return m_calendar.calendarWindowCenter;
    }
    return ::monthStart(m_dayPlan.day);
}
