#pragma once

// The reader of legacy backups on the service side: turns the JSON of a backup saved by the old
// planner (optionally wrapped in an "orv" object) into the tasks, summaries, calendar categories
// and anniversaries it holds. A backup the client's preview would refuse is refused here too.
//
// Section keys: "goals" maps a month ("yyyy-MM" or a day of it) to a list of month items,
// "weeklys" a week (a day of it, or "yyyy-Www") to week items, "dailys" a day ("yyyy-MM-dd") to
// {"plan": items, "tomorrow": items of the next day, "summary": text}; "scheduleCalendars" maps
// "cal-…" ids to {"name", "color"}; "specialDays" lists anniversaries. Plans whose key names no
// date are passed over.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class LegacyImport
{
public:
    struct Task
    {
        QString scope;                                  // "month", "week", "daily"
        QString day;                                    // the period key
        QString title;
        bool done = false;
        QString unit;                                   // repeat unit, empty when it does not repeat
        qint64 interval = 1;
        QString legacyReminderID;
        QString legacyID;                               // the item's "id" in the backup
        QString repeatOf;                               // the id of the repeating item it copies
        // A copy the old planner made of a repeating item that the backup holds too; the series
        // makes it again. A copy whose series is missing stands on its own.
        bool repeatCopy = false;
    };
    struct Summary
    {
        QString day;
        QString text;
    };
    struct Calendar
    {
        QString id;
        QString name;
        QString color;
    };
    struct Anniversary
    {
        QString legacyID;
        QString name;
        QString calendar;                               // "solar" or "lunar"
        std::optional<qint64> year;
        qint64 month = 1;
        qint64 day = 1;
        QList<qint64> advances;
        bool visible = true;
    };

    QList<Task> tasks;
    QList<Summary> summaries;
    QList<Calendar> calendars;
    QList<Anniversary> anniversaries;

    // Nothing when the bytes are not a legacy backup.
    static std::optional<LegacyImport> read(const QByteArray &bytes);
};
