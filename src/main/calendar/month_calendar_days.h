#pragma once

// What the month calendar reads about days: the rows of a day as the day cache orders them, the
// lunar caption, and the number of rows of any day of the 37-month window (row growth needs
// every day, so counting must not go through the bounded day cache).

#include "model/orv_records.h"

#include <QDate>
#include <QList>
#include <QString>

class MonthCalendarDays
{
public:
    virtual ~MonthCalendarDays() = default;

    // The day's rows, not done first, each group in the day's order.
    virtual QList<OrvTask> prioritized(QDate day) = 0;
    // The lunar caption; empty when there is none.
    virtual QString lunarCaption(QDate day) = 0;
    // The number of rows of the day.
    virtual int itemCount(QDate day) = 0;
    // Changes whenever the rows of any day may have changed (revisions, pending deletions,
    // time zone).
    virtual QString contentStamp() = 0;
};
