#pragma once

// Day rows for the month calendar suites: rows set by the test, lunar captions from the lunar
// calendar.

#include "main/calendar/month_calendar_days.h"
#include "model/day_keys.h"

#include <QHash>

class FakeCalendarDays final : public MonthCalendarDays
{
public:
    QList<OrvTask> prioritized(QDate day) override { return rows.value(day); }
    QString lunarCaption(QDate day) override { return ::lunarCaption(day); }
    int itemCount(QDate day) override { return int(rows.value(day).size()); }
    QString contentStamp() override { return QString::number(stamp); }

    // `count` undone items titled "事项 <n>" on the day.
    void fill(QDate day, int count)
    {
        QList<OrvTask> list;
        for (int i = 0; i < count; ++i) {
            OrvTask task;
            task.id = dayKey(day) + QLatin1Char('-') + QString::number(i);
            task.day = dayKey(day);
            task.title = QStringLiteral("事项 ") + QString::number(i);
            list.append(task);
        }
        rows.insert(day, list);
        ++stamp;
    }

    QHash<QDate, QList<OrvTask>> rows;
    int stamp = 0;
};
