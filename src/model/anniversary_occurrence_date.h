#pragma once

// The date rules of anniversaries: whether a day is an occurrence, how many years have passed
// since the base year, and when the next occurrence comes. Days are civil (Gregorian) days; a
// lunar anniversary is matched in the Chinese calendar of the same civil day.
//
// The month and day of an anniversary must exist in a year for it to occur that year: 29
// February, 31 April or the 30th of a 29-day lunar month is not moved to a neighbouring day, and
// a lunar anniversary never falls in a leap month. A month outside 1 to 12 or a day outside 1 to
// 31 never occurs. A base year is always a Gregorian year; for a lunar anniversary it stands for
// the lunar year that contains 1 July of that year, the lunar year that begins in it.

#include <QDate>
#include <QtGlobal>

#include <optional>

namespace AnniversaryOccurrenceDate {

struct Next
{
    // The occurrence day.
    QDate date;
    // Days from today to that day; 0 = today.
    qint64 daysRemaining = 0;
    // Years since the base year at that day; none without a base year or when it cannot be
    // computed; 0 in the base year itself.
    std::optional<qint64> elapsedYears;

    bool operator==(const Next &) const = default;
};

// Whether the day is an occurrence of the month and day (in the lunar calendar when isLunar),
// not before the base year.
bool matches(QDate date, std::optional<qint64> year, qint64 month, qint64 day, bool isLunar);

// Years from the base year to the day: the difference of civil years, or of lunar years for a
// lunar anniversary; none without a base year or when it cannot be computed.
std::optional<qint64> elapsedYears(std::optional<qint64> from, QDate to, bool isLunar);

// The first occurrence on or after the latest of today, the start date and 1 January of the
// base year, looking at most 12 years ahead; none when there is none.
std::optional<Next> next(std::optional<qint64> year, qint64 month, qint64 day, bool isLunar,
                         std::optional<QDate> startsOn, QDate today);

} // namespace AnniversaryOccurrenceDate
