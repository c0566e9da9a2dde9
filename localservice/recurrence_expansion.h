#pragma once

// Date arithmetic of the local service: day keys, plan periods and the occurrences of a
// repeating task within one month.

#include <QDate>
#include <QString>
#include <QStringList>

class RecurrenceExpansion
{
public:
    // The repeat units the service knows: "daily", "weekly", "monthly", "quarterly", "yearly".
    static bool isUnit(const QString &unit);
    static constexpr qint64 maxInterval = 999;

    // "yyyy-MM-dd"; parseDayKey accepts exactly that form of a valid date, else an invalid date.
    static QString dayKey(const QDate &date);
    static QDate parseDayKey(const QString &key);

    // The first day of the plan period that holds the date: the date itself for "daily", its
    // Monday for "week", the first of its month for "month".
    static QDate periodStart(const QDate &date, const QString &scope);

    // The period keys of a series' occurrences in the month that starts on monthStart, ascending
    // and without repeats. A period counts when it starts within the month, or for weeks when it
    // overlaps the month's first day. The series' own period never counts.
    static QStringList periodKeysInMonth(const QDate &seriesDay, const QString &scope,
                                         const QString &unit, qint64 interval,
                                         const QDate &monthStart);
};
