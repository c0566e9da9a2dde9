// The day functions of the root view and the month its header shows.

#include "shell/orv_root.h"

#include "model/day_keys.h"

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
    // The leading :: picks the free function. Inside the class the plain name finds this member
    // first, so without the qualifier the call would resolve to itself and recurse without end.
    return ::monthStart(day);
}

QDateTime OrvRoot::monthStart(const QDateTime &moment)
{
    // Qualified for the same reason as the QDate overload.
    return ::monthStart(moment);
}

QString OrvRoot::period(PlanScope scope) const
{
    return m_mainScreen->period(scope);
}

QString OrvRoot::lunarDay(QDate day)
{
    return lunarCaption(day);
}

QString OrvRoot::lunarDay(const QDateTime &moment)
{
    return lunarCaption(moment);
}

OrvRoot::CalendarWeekID OrvRoot::calendarWeekID(QDate day)
{
    return CalendarWeeks::weekOf(day);
}

QDate OrvRoot::calendarHeadingMonth(const CalendarWeekID &week)
{
    return CalendarWeeks::headingMonth(week);
}

QList<OrvRoot::CalendarWeekID> OrvRoot::monthRows(QDate center) const
{
    return m_mainScreen->viewport().monthRows(center);
}

void OrvRoot::refreshScheduledTaskIndex() const
{
    m_mainScreen->viewport().refreshScheduledTaskIndex();
}

OrvRoot::CachedCalendarDay OrvRoot::cachedCalendarDay(QDate day) const
{
    return m_mainScreen->cachedCalendarDay(day);
}

QDate OrvRoot::headerMonth() const
{
    // refreshLoop() passes this date through monthStart() and key() to choose the month it
    // prepares, so what the header shows also decides what gets fetched.
    return m_mainScreen->headerMonth();
}
