#pragma once

// The compiled table of the Chinese lunar calendar: one record per lunar year, generated from
// data/lunar-years.tsv by scripts/gen-lunar-table into lunar_year_table.cpp. Only
// lunar_calendar.cpp reads it; everyone else goes through LunarCalendar.

#include <array>
#include <cstdint>

// Julian day number of a proleptic Gregorian date (years after 4800 BC), as QDate counts it.
constexpr int julianDayOf(int year, int month, int day)
{
    const int a = (14 - month) / 12;
    const int y = year + 4800 - a;
    const int m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

struct LunarYearRecord
{
    // The lunar year, named by the Gregorian year in which it begins.
    int year;
    // Julian day number of its first day (正月初一).
    int firstDay;
    // 0 when the year has no leap month; N when a leap month follows month N.
    int leapMonth;
    // Lengths of the months in order, the leap month in its place after month N; the
    // thirteenth is 0 in a year without a leap month.
    std::array<std::uint8_t, 13> monthDays;

    constexpr int monthCount() const { return leapMonth == 0 ? 12 : 13; }
    constexpr int dayCount() const
    {
        int days = 0;
        for (int length : monthDays)
            days += length;
        return days;
    }
};

extern const LunarYearRecord kLunarYears[];
extern const int kLunarYearCount;
// Julian day number of the day after the last day of the last year in the table.
extern const int kLunarYearsEndDay;
