#pragma once

// The Monday-first layout of one month, as the month calendar draws it: blank cells before the
// 1st, then one cell per day, in rows of seven. Cells are civil days; a view that needs the
// moment of a cell takes its startOfDay in the time zone it works in.

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <optional>

struct ScheduleMonthGrid
{
    // The 1st of the month; invalid for a grid made from an invalid date.
    QDate start;
    // Blank cells before the 1st: 0 when the month begins on a Monday, 6 on a Sunday.
    int leadingBlanks = 0;
    // Days in the month (28 to 31); 0 for a grid made from an invalid date.
    int dayCount = 0;

    ScheduleMonthGrid() = default;
    // The grid of the month that contains the day.
    explicit ScheduleMonthGrid(QDate month);
    // The grid of the month that contains the moment, in the system's time zone or the one given.
    explicit ScheduleMonthGrid(const QDateTime &month);
    ScheduleMonthGrid(const QDateTime &month, const QTimeZone &zone);

    // Rows of seven cells: (leadingBlanks + dayCount + 6) / 7.
    int weekCount() const { return (leadingBlanks + dayCount + 6) / 7; }

    // The day shown in row `week` (from 0) and column `weekday` (Monday 0 to Sunday 6); none for
    // a blank or out-of-range cell.
    std::optional<QDate> date(int week, int weekday) const;

    bool operator==(const ScheduleMonthGrid &) const = default;
};
