/*
 * Converts between civil days and lunar dates by way of Julian day numbers. fromCivil finds the
 * year record by day number and walks its months forward; toCivil finds it by year number and adds
 * the month lengths up again, so each undoes the other. Both read the same constant table and keep
 * no state, so calls need no order.
 */
#include "model/lunar_calendar.h"

#include "model/lunar_year_table.h"

#include <algorithm>

namespace {

const LunarYearRecord *recordOfYear(int year)
{
    // Works only while the records are consecutive years: with 1899 first, 1901 is index 2.
    const int index = year - kLunarYears[0].year;
    if (index < 0 || index >= kLunarYearCount)
        return nullptr;
    return &kLunarYears[index];
}

} // namespace

namespace LunarCalendar {

std::optional<LunarDate> fromCivil(QDate day)
{
    if (!day.isValid())
        return std::nullopt;
    const qint64 julianDay = day.toJulianDay();
    if (julianDay < kLunarYears[0].firstDay || julianDay >= kLunarYearsEndDay)
        return std::nullopt;

    // The last year that begins on or before the day.
    const LunarYearRecord *end = kLunarYears + kLunarYearCount;
    // The range check above guarantees that a record precedes the one found, so stepping back
    // stays inside the table.
    const LunarYearRecord *record =
        std::upper_bound(kLunarYears, end, julianDay,
                         [](qint64 value, const LunarYearRecord &r) { return value < r.firstDay; })
        - 1;

    int offset = int(julianDay - record->firstDay);
    int index = 0;
    while (offset >= record->monthDays[index]) {
        offset -= record->monthDays[index];
        ++index;
    }

    LunarDate date;
    date.year = record->year;
    date.day = offset + 1;
    // With leapMonth 4, index 3 is month 4, index 4 is leap month 4 and index 5 is month 5.
    if (record->leapMonth == 0 || index < record->leapMonth) {
        date.month = index + 1;
    } else {
        date.month = index;
        date.isLeapMonth = index == record->leapMonth;
    }
    return date;
}

std::optional<QDate> toCivil(int year, int month, int day, bool isLeapMonth)
{
    const LunarYearRecord *record = recordOfYear(year);
    if (!record || month < 1 || month > 12 || day < 1)
        return std::nullopt;
    if (isLeapMonth && record->leapMonth != month)
        return std::nullopt;

    // Months after the leap month sit one place later.
    const bool afterLeap = record->leapMonth != 0
        && (month > record->leapMonth || (isLeapMonth && month == record->leapMonth));
    const int index = month - 1 + (afterLeap ? 1 : 0);
    // Without this a 30th in a 29-day month would run over into the next month.
    if (day > record->monthDays[index])
        return std::nullopt;

    int julianDay = record->firstDay + day - 1;
    for (int i = 0; i < index; ++i)
        julianDay += record->monthDays[i];
    return QDate::fromJulianDay(julianDay);
}

QDate firstDay()
{
    return QDate::fromJulianDay(kLunarYears[0].firstDay);
}

QDate lastDay()
{
    return QDate::fromJulianDay(kLunarYearsEndDay - 1);
}

} // namespace LunarCalendar
