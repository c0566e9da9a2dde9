#include "model/anniversary_occurrence_date.h"

#include "model/lunar_calendar.h"

#include <QtNumeric>

#include <algorithm>

namespace {

// Years beyond this are not formed into dates: they only come from bad service values, and
// keeping them small keeps date arithmetic far from overflow.
constexpr qint64 kLargestYear = 1'000'000;

std::optional<QDate> formDate(qint64 year, int month, int day)
{
    if (year < -kLargestYear || year > kLargestYear)
        return std::nullopt;
    const QDate date{int(year), month, day};
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// The serial lunar year that a base year stands for: that of 1 July of the base year.
std::optional<int> lunarBaseYear(qint64 year)
{
    const std::optional<QDate> july = formDate(year, 7, 1);
    if (!july)
        return std::nullopt;
    const std::optional<LunarDate> lunar = LunarCalendar::fromCivil(*july);
    if (!lunar)
        return std::nullopt;
    return lunar->year;
}

std::optional<qint64> yearsBetween(qint64 from, qint64 to)
{
    qint64 years = 0;
    if (qSubOverflow(to, from, &years))
        return std::nullopt;
    return years;
}

} // namespace

namespace AnniversaryOccurrenceDate {

bool matches(QDate date, std::optional<qint64> year, qint64 month, qint64 day, bool isLunar)
{
    if (!date.isValid())
        return false;
    if (isLunar) {
        const std::optional<LunarDate> lunar = LunarCalendar::fromCivil(date);
        if (!lunar || lunar->isLeapMonth || lunar->month != month || lunar->day != day)
            return false;
        if (!year)
            return true;
        const std::optional<int> base = lunarBaseYear(*year);
        return !base || lunar->year >= *base;
    }
    int civilYear = 0, civilMonth = 0, civilDay = 0;
    date.getDate(&civilYear, &civilMonth, &civilDay);
    if (civilMonth != month || civilDay != day)
        return false;
    return !year || civilYear >= *year;
}

std::optional<qint64> elapsedYears(std::optional<qint64> from, QDate to, bool isLunar)
{
    if (!from || !to.isValid())
        return std::nullopt;
    if (!isLunar)
        return yearsBetween(*from, to.year());
    const std::optional<int> base = lunarBaseYear(*from);
    const std::optional<LunarDate> lunar = LunarCalendar::fromCivil(to);
    if (!base || !lunar)
        return std::nullopt;
    return lunar->year - *base;
}

// The occurrences of a month and day come once a year in increasing order, so instead of
// walking the scan day by day this forms the candidate of each year and keeps the first one
// inside the scan that passes the base-year gate. The result is the same.
std::optional<Next> next(std::optional<qint64> year, qint64 month, qint64 day, bool isLunar,
                         std::optional<QDate> startsOn, QDate today)
{
    if (month < 1 || month > 12 || day < 1 || day > (isLunar ? 30 : 31) || !today.isValid())
        return std::nullopt;

    QDate scanStart = today;
    if (year) {
        if (const std::optional<QDate> yearStart = formDate(*year, 1, 1))
            scanStart = std::max(scanStart, *yearStart);
    }
    if (startsOn && startsOn->isValid())
        scanStart = std::max(scanStart, *startsOn);
    const QDate scanEnd = scanStart.addYears(12);
    if (!scanEnd.isValid() || scanEnd <= scanStart)
        return std::nullopt;

    const auto found = [&](QDate date, std::optional<qint64> elapsed) {
        return Next{date, today.daysTo(date), elapsed};
    };

    if (!isLunar) {
        for (int civilYear = scanStart.year(); civilYear <= scanEnd.year(); ++civilYear) {
            const QDate candidate{civilYear, int(month), int(day)};
            if (!candidate.isValid() || candidate < scanStart)
                continue;
            if (candidate >= scanEnd)
                break;
            if (year && civilYear < *year)
                continue;
            return found(candidate, year ? yearsBetween(*year, civilYear) : std::nullopt);
        }
        return std::nullopt;
    }

    // Days outside the lunar table have no lunar date and never match.
    const std::optional<LunarDate> first =
        LunarCalendar::fromCivil(std::max(scanStart, LunarCalendar::firstDay()));
    if (!first)
        return std::nullopt;
    const std::optional<int> base = year ? lunarBaseYear(*year) : std::nullopt;
    const int baseYear = base.value_or(0);
    // Twelve civil years span at most thirteen lunar years.
    for (int lunarYear = first->year; lunarYear <= first->year + 13; ++lunarYear) {
        const std::optional<QDate> candidate =
            LunarCalendar::toCivil(lunarYear, int(month), int(day));
        if (!candidate || *candidate < scanStart)
            continue;
        if (*candidate >= scanEnd)
            break;
        if (base && lunarYear < baseYear)
            continue;
        return found(*candidate, base ? std::optional<qint64>(lunarYear - baseYear) : std::nullopt);
    }
    return std::nullopt;
}

} // namespace AnniversaryOccurrenceDate
