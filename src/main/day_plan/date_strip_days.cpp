/*
 * Builds the date strip's tiles for one month and works out their texts and badge looks from plain
 * values. month() fills each tile's counts from the caller's row lookup, and the tile's own
 * methods turn them into texts. The badge functions keep no state; they take either those counts
 * or the number badgeNumber() derives from them.
 */
#include "main/day_plan/date_strip_days.h"

using namespace Qt::StringLiterals;

QString DateStripDay::weekdayName() const
{
    // QDate numbers Monday 1 … Sunday 7.
    static const QString names[] = {u"周一"_s, u"周二"_s, u"周三"_s, u"周四"_s, u"周五"_s, u"周六"_s, u"周日"_s};
    const int weekday = date.dayOfWeek();
    // An invalid date has weekday 0, which would index the array at -1 without this check.
    return weekday >= 1 && weekday <= 7 ? names[weekday - 1] : QString();
}

QString DateStripDay::accessibleValue() const
{
    // The empty day is tested first, because it also has nothing remaining and would otherwise be
    // announced as all done.
    if (total == 0)
        return u"无事项"_s;
    if (remaining < 1)
        return QString::number(total) + u" 项，全部完成"_s;
    return QString::number(remaining) + u" 项未完成"_s;
}

namespace DateStripDays {

QList<DateStripDay> month(QDate selected, QDate today, const std::function<CachedCalendarDay(QDate)> &rows)
{
    QList<DateStripDay> days;
    if (!selected.isValid())
        return days;
    const QDate start(selected.year(), selected.month(), 1);
    // February 2024 gives 29, so the offsets 0 to 28 cover the month exactly.
    const int count = selected.daysInMonth();
    days.reserve(count);
    for (int offset = 0; offset < count; ++offset) {
        DateStripDay day;
        day.date = start.addDays(offset);
        if (!day.date.isValid())
            continue;
        day.selected = day.date == selected;
        day.today = day.date == today;
        // Without a lookup the counts stay 0 and the tiles show no badge.
        if (rows) {
            const CachedCalendarDay cached = rows(day.date);
            day.total = int(cached.items.size());
            day.remaining = cached.remaining;
        }
        days.append(day);
    }
    return days;
}

// With 5 items of which 2 are open the badge shows 2; once none is open it shows 5.
int badgeNumber(int total, int remaining)
{
    return remaining < 1 ? total : remaining;
}

int badgeDiameter(int number)
{
    return number < 100 ? 17 : 19;
}

// Two digits already need the smaller font, while the circle grows only from 100 on: 10 gets size
// 8 in a diameter of 17.
int badgeFontSize(int number)
{
    return number < 10 ? 9 : 8;
}

QColor badgeFill(int remaining)
{
    // The fill tells which count the number is: red for open items, grey for the total of a
    // finished day.
    return remaining >= 1 ? QColor::fromRgbF(0.88f, 0.20f, 0.17f) : QColor::fromRgbF(0.38f, 0.40f, 0.43f);
}

QColor badgeBorder(bool dark)
{
    return dark ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace DateStripDays
