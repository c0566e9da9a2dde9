/*
 * Turns dates and moments into text keys, period starts and lunar captions. The moment overloads
 * first reduce a QDateTime to a civil day with civilDay, in the system's zone or the one given,
 * then hand over to the QDate version, so the calendar rules sit in one place. An invalid day is
 * passed along rather than raised as an error. The only shared state is the constant name tables.
 */
#include "model/day_keys.h"

#include "model/lunar_calendar.h"

#include <array>

namespace {

// Fills from the right, so short values get leading zeros: 7 at width 2 gives "07". The value must
// not be negative, and digits beyond the width are dropped.
void putDigits(QChar *out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = QChar(u'0' + value % 10);
        value /= 10;
    }
}

const std::array<QString, 12> &lunarMonthNames()
{
    static const std::array<QString, 12> names = {
        QStringLiteral("正月"), QStringLiteral("二月"), QStringLiteral("三月"),
        QStringLiteral("四月"), QStringLiteral("五月"), QStringLiteral("六月"),
        QStringLiteral("七月"), QStringLiteral("八月"), QStringLiteral("九月"),
        QStringLiteral("十月"), QStringLiteral("冬月"), QStringLiteral("腊月")};
    return names;
}

const std::array<QString, 12> &lunarLeapMonthNames()
{
    static const std::array<QString, 12> names = {
        QStringLiteral("闰正月"), QStringLiteral("闰二月"), QStringLiteral("闰三月"),
        QStringLiteral("闰四月"), QStringLiteral("闰五月"), QStringLiteral("闰六月"),
        QStringLiteral("闰七月"), QStringLiteral("闰八月"), QStringLiteral("闰九月"),
        QStringLiteral("闰十月"), QStringLiteral("闰冬月"), QStringLiteral("闰腊月")};
    return names;
}

const std::array<QString, 30> &lunarDayNames()
{
    // Built on first use and then shared by reference. Index 0 is day 1, so callers subtract one.
    static const std::array<QString, 30> names = {
        QStringLiteral("初一"), QStringLiteral("初二"), QStringLiteral("初三"),
        QStringLiteral("初四"), QStringLiteral("初五"), QStringLiteral("初六"),
        QStringLiteral("初七"), QStringLiteral("初八"), QStringLiteral("初九"),
        QStringLiteral("初十"), QStringLiteral("十一"), QStringLiteral("十二"),
        QStringLiteral("十三"), QStringLiteral("十四"), QStringLiteral("十五"),
        QStringLiteral("十六"), QStringLiteral("十七"), QStringLiteral("十八"),
        QStringLiteral("十九"), QStringLiteral("二十"), QStringLiteral("廿一"),
        QStringLiteral("廿二"), QStringLiteral("廿三"), QStringLiteral("廿四"),
        QStringLiteral("廿五"), QStringLiteral("廿六"), QStringLiteral("廿七"),
        QStringLiteral("廿八"), QStringLiteral("廿九"), QStringLiteral("三十")};
    return names;
}

} // namespace

QDate civilDay(const QDateTime &moment)
{
    // Converts before taking the date, since a QDateTime gives its date in its own zone: 20:00 UTC
    // on 31 May is already 1 June at UTC+8.
    return moment.isValid() ? moment.toLocalTime().date() : QDate();
}

QDate civilDay(const QDateTime &moment, const QTimeZone &zone)
{
    return moment.isValid() ? moment.toTimeZone(zone).date() : QDate();
}

QString dayKey(QDate day)
{
    int year = 1, month = 1, dayOfMonth = 1;
    if (day.isValid())
        day.getDate(&year, &month, &dayOfMonth);
    // These years don't fit the fixed ten characters below, so the slower formatting widens the
    // key: 12345 gives "12345-01-01".
    if (year < 0 || year > 9999)
        return QString::asprintf("%04d-%02d-%02d", year, month, dayOfMonth);

    // The buffer starts uninitialized, so the writes below must cover all ten positions: 0-3, 4,
    // 5-6, 7 and 8-9.
    QString key(10, Qt::Uninitialized);
    QChar *out = key.data();
    putDigits(out, year, 4);
    out[4] = u'-';
    putDigits(out + 5, month, 2);
    out[7] = u'-';
    putDigits(out + 8, dayOfMonth, 2);
    return key;
}

QString dayKey(const QDateTime &moment)
{
    return dayKey(civilDay(moment));
}

QString dayKey(const QDateTime &moment, const QTimeZone &zone)
{
    return dayKey(civilDay(moment, zone));
}

QDate monthStart(QDate day)
{
    return day.isValid() ? QDate(day.year(), day.month(), 1) : QDate();
}

QDateTime monthStart(const QDateTime &moment)
{
    const QDate first = monthStart(civilDay(moment));
    return first.isValid() ? first.startOfDay() : moment;
}

QDateTime monthStart(const QDateTime &moment, const QTimeZone &zone)
{
    const QDate first = monthStart(civilDay(moment, zone));
    return first.isValid() ? first.startOfDay(zone) : moment;
}

QDate weekStart(QDate day)
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Monday moves by 0 days and a Sunday
    // by -6.
    return day.isValid() ? day.addDays(1 - day.dayOfWeek()) : QDate();
}

QDate periodStart(PlanScope scope, QDate day)
{
    switch (scope.value()) {
    case PlanScope::month:
        return monthStart(day);
    case PlanScope::week:
        return weekStart(day);
    case PlanScope::daily:
        break;
    }
    return day;
}

QString periodKey(PlanScope scope, QDate day)
{
    const QDate start = periodStart(scope, day);
    // For Wednesday 2024-05-15, the week scope gives "2024-05-13" and the month scope
    // "2024-05-01".
    return dayKey(start.isValid() ? start : day);
}

QString periodKey(PlanScope scope, const QDateTime &day)
{
    return periodKey(scope, civilDay(day));
}

QString periodKey(PlanScope scope, const QDateTime &day, const QTimeZone &zone)
{
    return periodKey(scope, civilDay(day, zone));
}

QString lunarCaption(QDate day)
{
    const std::optional<LunarDate> lunar = LunarCalendar::fromCivil(day);
    // Keeps the table index at the end within 0 to 29.
    if (!lunar || lunar->day < 1 || lunar->day > 30)
        return QString();
    // A first day whose month is outside 1 to 12 falls through to the day name "初一" instead of
    // indexing past the month table.
    if (lunar->day == 1 && lunar->month >= 1 && lunar->month <= 12) {
        const auto &names = lunar->isLeapMonth ? lunarLeapMonthNames() : lunarMonthNames();
        return names[lunar->month - 1];
    }
    return lunarDayNames()[lunar->day - 1];
}

QString lunarCaption(const QDateTime &moment)
{
    return lunarCaption(civilDay(moment));
}

QString lunarCaption(const QDateTime &moment, const QTimeZone &zone)
{
    return lunarCaption(civilDay(moment, zone));
}
