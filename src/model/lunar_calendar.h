#pragma once

// The Chinese lunar calendar, read from the compiled year table (lunar years 1899 to 2100, that
// is civil dates from 1899-02-10 to 2101-01-28). A lunar date depends only on the civil date, so
// callers first turn a moment into its civil day in the time zone they work in. Dates outside
// the table have no lunar date. A lookup is a binary search over the table: no cache is needed.

#include <QDate>

#include <optional>

struct LunarDate
{
    // Serial lunar year: the Gregorian year in which the lunar year begins. It grows by one per
    // lunar year, so differences count lunar years.
    int year = 0;
    // 1 to 12; a leap month has the number of the month it follows.
    int month = 0;
    // 1 to 30.
    int day = 0;
    bool isLeapMonth = false;

    bool operator==(const LunarDate &) const = default;
};

namespace LunarCalendar {

// The lunar date of a civil day; none outside the table or for an invalid date.
std::optional<LunarDate> fromCivil(QDate day);

// The civil day of a lunar date, in the leap month when isLeapMonth is set; none when the
// table does not hold that year, the year has no such (leap) month or the month is shorter.
std::optional<QDate> toCivil(int year, int month, int day, bool isLeapMonth = false);

// The first and the last civil day that the table covers.
QDate firstDay();
QDate lastDay();

} // namespace LunarCalendar
