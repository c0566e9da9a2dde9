/*
 * Lays a month out in Monday-first weeks and maps a cell back to its day; the other constructors
 * reduce a moment to a civil day first.
 */
#include "model/schedule_month_grid.h"

#include "model/day_keys.h"

ScheduleMonthGrid::ScheduleMonthGrid(QDate month)
    : start(monthStart(month))
{
    if (start.isValid()) {
        leadingBlanks = start.dayOfWeek() - 1;
        dayCount = start.daysInMonth();
    }
}

ScheduleMonthGrid::ScheduleMonthGrid(const QDateTime &month)
    : ScheduleMonthGrid(civilDay(month))
{
}

ScheduleMonthGrid::ScheduleMonthGrid(const QDateTime &month, const QTimeZone &zone)
    : ScheduleMonthGrid(civilDay(month, zone))
{
}

std::optional<QDate> ScheduleMonthGrid::date(int week, int weekday) const
{
    if (week < 0 || week >= weekCount() || weekday < 0 || weekday > 6)
        return std::nullopt;
    // In March 2025, which starts on a Saturday, leadingBlanks is 5, so week 1, weekday 0 gives 7
    // + 0 - 5 = 2, the 3rd.
    const int offset = week * 7 + weekday - leadingBlanks;
    if (offset < 0 || offset >= dayCount)
        return std::nullopt;
    return start.addDays(offset);
}
