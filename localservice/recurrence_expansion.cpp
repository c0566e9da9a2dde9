/*
 * Turns a repeat rule into the period keys that fall in one month. The month becomes a window of
 * dates, a starting step is computed close to its beginning, and dates are then generated one by
 * one until they leave it. Every date is mapped to its plan period before it becomes a key. All
 * functions are stateless.
 */
#include "localservice/recurrence_expansion.h"

#include <algorithm>

namespace {

// Accepts ASCII digits only. toInt alone would also take a sign, as in "+123".
bool isDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// The n-th date of the series: its first day stepped n times by the rule.
QDate nthDate(const QDate &first, const QString &unit, qint64 interval, qint64 n)
{
    // Counted from the first date, not from the previous one, so short months cause no drift:
    // monthly from 2024-01-31 gives 02-29 and then 03-31.
    const qint64 steps = n * interval;
    if (unit == QLatin1String("daily"))
        return first.addDays(steps);
    if (unit == QLatin1String("weekly"))
        return first.addDays(7 * steps);
    if (unit == QLatin1String("monthly"))
        return first.addMonths(int(steps));
    if (unit == QLatin1String("quarterly"))
        return first.addMonths(int(3 * steps));
    return first.addYears(int(steps));
}

// A step count from which stepping forward reaches the window start without passing it.
qint64 firstStepNear(const QDate &first, const QString &unit, qint64 interval, const QDate &windowStart)
{
    if (unit == QLatin1String("daily") || unit == QLatin1String("weekly")) {
        const qint64 stepDays = interval * (unit == QLatin1String("daily") ? 1 : 7);
        // Never below 1, as step 0 is the series' own day. Every 3 days from May 1 with a window
        // from June 1: 31 / 3 = 10, which is May 31, and step 11 is June 3.
        return std::max<qint64>(1, first.daysTo(windowStart) / stepDays);
    }
    qint64 stepMonths = interval;
    if (unit == QLatin1String("quarterly"))
        stepMonths *= 3;
    else if (unit == QLatin1String("yearly"))
        stepMonths *= 12;
    const qint64 months = qint64(windowStart.year() - first.year()) * 12
                          + (windowStart.month() - first.month());
    // One step back, because the month difference ignores the day. Monthly from 2024-01-30 with a
    // window from 04-29 gives 3 - 1 = 2, March 30; step 3 would already be past the start.
    return std::max<qint64>(1, months / stepMonths - 1);
}

} // namespace

bool RecurrenceExpansion::isUnit(const QString &unit)
{
    static const QStringList units{QStringLiteral("daily"), QStringLiteral("weekly"),
                                   QStringLiteral("monthly"), QStringLiteral("quarterly"),
                                   QStringLiteral("yearly")};
    return units.contains(unit);
}

QString RecurrenceExpansion::dayKey(const QDate &date)
{
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

QDate RecurrenceExpansion::parseDayKey(const QString &key)
{
    if (key.size() != 10 || key.at(4) != QLatin1Char('-') || key.at(7) != QLatin1Char('-'))
        return {};
    const QStringView view(key);
    if (!isDigits(view.mid(0, 4)) || !isDigits(view.mid(5, 2)) || !isDigits(view.mid(8, 2)))
        return {};
    // QDate yields an invalid date for a day that does not exist, such as 2024-02-30.
    return QDate(view.mid(0, 4).toInt(), view.mid(5, 2).toInt(), view.mid(8, 2).toInt());
}

QDate RecurrenceExpansion::periodStart(const QDate &date, const QString &scope)
{
    if (scope == QLatin1String("week"))
        return date.addDays(1 - date.dayOfWeek());
    if (scope == QLatin1String("month"))
        return QDate(date.year(), date.month(), 1);
    return date;
}

QStringList RecurrenceExpansion::periodKeysInMonth(const QDate &seriesDay, const QString &scope,
                                                   const QString &unit, qint64 interval,
                                                   const QDate &monthStart)
{
    QStringList keys;
    if (!seriesDay.isValid() || !monthStart.isValid() || !isUnit(unit) || interval < 1
        || interval > maxInterval)
        return keys;
    // For weeks this can lie in the previous month: May 2024 starts on a Wednesday, so its window
    // opens on April 29.
    const QDate windowStart = periodStart(monthStart, scope);
    const QDate windowEnd = monthStart.addMonths(1).addDays(-1);
    if (seriesDay > windowEnd)
        return keys;
    const QDate ownPeriod = periodStart(seriesDay, scope);
    // Ends through the break below, since dates grow with n for an interval of at least 1.
    for (qint64 n = firstStepNear(seriesDay, unit, interval, windowStart);; ++n) {
        const QDate date = nthDate(seriesDay, unit, interval, n);
        if (!date.isValid() || date > windowEnd)
            break;
        if (date < windowStart)
            continue;
        const QDate period = periodStart(date, scope);
        if (period == ownPeriod)
            continue;
        const QString key = dayKey(period);
        // Several dates can share a period: a daily rule with "week" scope meets the same Monday
        // up to seven times.
        if (!keys.contains(key))
            keys.append(key);
    }
    return keys;
}
