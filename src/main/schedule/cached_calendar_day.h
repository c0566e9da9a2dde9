#pragma once

// The finished rows of one calendar day, as the day plan, the date strip and the month calendar
// show them.

#include "model/orv_records.h"

#include <QList>

#include <algorithm>

struct CachedCalendarDay
{
    // The day's daily items in the model's order, then its generated anniversary rows.
    QList<OrvTask> items;
    // The same rows, those not done first and the done ones after them, each group in the
    // order of `items`.
    QList<OrvTask> prioritized;
    // How many rows are not done.
    int remaining = 0;

    static CachedCalendarDay fromRows(QList<OrvTask> rows)
    {
        CachedCalendarDay day;
        day.remaining = int(std::count_if(rows.cbegin(), rows.cend(), [](const OrvTask &task) { return !task.done; }));
        day.items = std::move(rows);
        day.prioritized = day.items; // shared until a done row has to move back
        if (day.remaining != day.items.size()) {
            std::stable_partition(day.prioritized.begin(), day.prioritized.end(),
                                  [](const OrvTask &task) { return !task.done; });
        }
        return day;
    }
};
