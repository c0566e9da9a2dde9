#pragma once

// What the date strip shows, without widgets: one tile per day of the selected day's month, each
// with its day number, weekday name, selection, today ring and the count badge of its daily rows
// (items not done, or all items once every one is done), and the badge's size and colours.

#include "main/schedule/cached_calendar_day.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>

#include <functional>

struct DateStripDay
{
    QDate date;
    bool selected = false;
    bool today = false;
    int total = 0;
    int remaining = 0;

    int dayNumber() const { return date.day(); }
    // "周日" … "周六".
    QString weekdayName() const;
    // "无事项", "3 项，全部完成" or "1 项未完成".
    QString accessibleValue() const;
    bool hasBadge() const { return total >= 1; }

    bool operator==(const DateStripDay &) const = default;
};

namespace DateStripDays {

// The tiles of the month that holds `selected`, first day first; `rows` gives a day's rows.
QList<DateStripDay> month(QDate selected, QDate today, const std::function<CachedCalendarDay(QDate)> &rows);

// The badge: the number it shows, its diameter, its font's pixel size and its fill.
int badgeNumber(int total, int remaining);
int badgeDiameter(int number);
int badgeFontSize(int number);
QColor badgeFill(int remaining);
// The badge's ring: black in the dark scheme, white in the light one.
QColor badgeBorder(bool dark);

} // namespace DateStripDays
