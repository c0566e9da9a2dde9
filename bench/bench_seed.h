#pragma once

// The large account the start-up and desktop-widget benchmarks share: tasks spread over three
// years around today (four in six daily, one weekly, one monthly; a quarter done; two categories)
// and two categories, as the service's JSON records.

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace benchseed {

inline QJsonObject task(int i, const QDate &today)
{
    static const char *const scopes[] = {"daily", "daily", "daily", "daily", "week", "month"};
    const QString scope = QString::fromLatin1(scopes[i % 6]);
    QDate day = today.addDays(i % 1100 - 550);
    if (scope == QLatin1String("week"))
        day = day.addDays(1 - day.dayOfWeek());
    else if (scope == QLatin1String("month"))
        day = QDate(day.year(), day.month(), 1);
    QJsonObject object{{"id", QStringLiteral("bench-%1").arg(i)},
                       {"day", day.toString(Qt::ISODate)},
                       {"title", QStringLiteral("整理第 %1 次会议的记录和待办事项").arg(i)},
                       {"done", i % 4 == 0},
                       {"version", 1 + i % 7},
                       {"scope", scope}};
    object.insert("calendarID", i % 3 ? QStringLiteral("cal-work-default") : QStringLiteral("cal-life"));
    return object;
}

inline QJsonArray calendars()
{
    return {QJsonObject{{"id", "cal-work-default"}, {"name", "工作"}, {"color", "#0071E3"}, {"version", 1}},
            QJsonObject{{"id", "cal-life"}, {"name", "生活"}, {"color", "#34C759"}, {"version", 1}}};
}

} // namespace benchseed
