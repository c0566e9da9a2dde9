#pragma once

// The week rows of the month calendar. A row is named by the month whose Monday-first grid holds
// it and its index in that grid; a week that spans two months has one id only, that of the month
// in which its Monday falls. The calendar window lists the rows of 37 months around a centre
// month without gaps or repeats.
//
// Everything here works on civil (Gregorian) days; callers holding a moment turn it into its
// civil day first.

#include <QDate>
#include <QHashFunctions>
#include <QList>

struct CalendarWeekID
{
    // The 1st of the month.
    QDate month;
    // The row in that month's grid, from 0.
    int index = 0;

    bool operator==(const CalendarWeekID &) const = default;
};

inline size_t qHash(const CalendarWeekID &week, size_t seed = 0) noexcept
{
    return qHashMulti(seed, week.month.toJulianDay(), week.index);
}

namespace CalendarWeeks {

// Months on each side of the centre month in the calendar window (37 months in all).
constexpr int windowRadius = 18;

// The row of the week that holds the day. An invalid day gives a row of an invalid month.
CalendarWeekID weekOf(QDate day);

// The 1st of the month that heads the row: the month of the row's Thursday, so a week that
// straddles two months heads the one holding at least four of its days. The row's own month when
// that Thursday cannot be formed.
QDate headingMonth(const CalendarWeekID &week);

// The Monday that begins the row; invalid when it cannot be formed.
QDate monday(const CalendarWeekID &week);

// The rows of the window around the centre month (any day of it), in date order: for each month
// from 18 before to 18 after, its rows, leaving out row 0 when it begins before the 1st (that
// week is the previous month's last row). Months that cannot be formed are skipped.
QList<CalendarWeekID> windowRows(QDate center);

} // namespace CalendarWeeks
