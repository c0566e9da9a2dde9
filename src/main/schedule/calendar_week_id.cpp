/*
 * Converts between days and week rows by counting cells in a month's grid, where the 1st comes
 * after the leading blanks. weekOf() goes from day to row; monday() and headingMonth() go back,
 * counting days from the 1st.
 */
#include "main/schedule/calendar_week_id.h"

#include "model/day_keys.h"
#include "model/schedule_month_grid.h"

namespace CalendarWeeks {

CalendarWeekID weekOf(QDate day)
{
    // Qt numbers weekdays from Monday = 1, so the Monday is (dayOfWeek - 1) days back.
    const QDate weekMonday = day.isValid() ? day.addDays(1 - day.dayOfWeek()) : day;
    const QDate first = weekMonday.isValid() ? weekMonday : day;
    const ScheduleMonthGrid grid(first);
    if (!grid.start.isValid())
        return CalendarWeekID{QDate(), 0};
    // With the 1st on a Wednesday there are two leading blanks, so Monday the 6th gives (2 + 6 -
    // 1) / 7 = row 1.
    return CalendarWeekID{grid.start, (grid.leadingBlanks + first.day() - 1) / 7};
}

QDate headingMonth(const CalendarWeekID &week)
{
    const ScheduleMonthGrid grid(week.month);
    if (!grid.start.isValid())
        return week.month;
    // In that same month row 0 gives 0 - 2 + 3 = 1, one day after the 1st: Thursday the 2nd.
    const QDate thursday = grid.start.addDays(7LL * week.index - grid.leadingBlanks + 3);
    if (!thursday.isValid())
        return week.month;
    return monthStart(thursday);
}

QDate monday(const CalendarWeekID &week)
{
    const ScheduleMonthGrid grid(week.month);
    if (!grid.start.isValid())
        return QDate();
    return grid.start.addDays(7LL * week.index - grid.leadingBlanks);
}

QList<CalendarWeekID> windowRows(QDate center)
{
    QList<CalendarWeekID> rows;
    const QDate first = monthStart(center);
    if (!first.isValid())
        return rows;
    // Room for 37 * 5 = 185 rows; this is only a hint, and the list can grow past it.
    rows.reserve((2 * windowRadius + 1) * 5);
    for (int offset = -windowRadius; offset <= windowRadius; ++offset) {
        const ScheduleMonthGrid grid(first.addMonths(offset));
        if (!grid.start.isValid() || grid.dayCount == 0)
            continue;
        for (int index = grid.leadingBlanks > 0 ? 1 : 0; index < grid.weekCount(); ++index)
            rows.append(CalendarWeekID{grid.start, index});
    }
    return rows;
}

} // namespace CalendarWeeks
