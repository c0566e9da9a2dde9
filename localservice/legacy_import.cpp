/*
 * Turns the JSON text of an old backup into a LegacyImport of tasks, summaries, calendars and
 * anniversaries, without storing anything itself. The plan sections are read first; their keys
 * become dates through the key helpers, and each list goes through one item reader. A wrong shape
 * in a plan list or a summary is thrown as NotABackup and gives up the whole import, while a
 * well-formed entry that is merely unusable, such as one with a blank title, is dropped alone.
 * Repeat copies are marked only after all plan lists are in, because that needs the full set of
 * item ids.
 */
#include "localservice/legacy_import.h"

#include "localservice/local_service_support.h"
#include "localservice/recurrence_expansion.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

using namespace LocalServiceSupport;

namespace {

// Thrown inside the reader when the backup has the wrong shape.
struct NotABackup
{
};

// Stands in for a calendar colour that is missing or that isHexColor rejects.
const QString defaultColor = QStringLiteral("#0071E3");

// Maps the noun forms to the adverb forms ("week" becomes "weekly") and lets other words through
// unchanged to the isUnit check. An unknown or missing unit comes back as an empty string.
QString unitFromLegacy(const QString &unit)
{
    static const QHash<QString, QString> aliases{
        {QStringLiteral("day"), QStringLiteral("daily")},
        {QStringLiteral("week"), QStringLiteral("weekly")},
        {QStringLiteral("month"), QStringLiteral("monthly")},
        {QStringLiteral("quarter"), QStringLiteral("quarterly")},
        {QStringLiteral("year"), QStringLiteral("yearly")},
    };
    const QString known = aliases.value(unit, unit);
    return RecurrenceExpansion::isUnit(known) ? known : QString();
}

// Accepts a full day key or a bare month: "2024-03-17" and "2024-03" both give 1 March 2024. Any
// other key gives an invalid date, which makes readItems drop the items.
QDate monthOfKey(const QString &key)
{
    const QDate day = RecurrenceExpansion::parseDayKey(key);
    if (day.isValid())
        return QDate(day.year(), day.month(), 1);
    return RecurrenceExpansion::parseDayKey(key + QStringLiteral("-01"));
}

// Accepts a day key, moved to the start of its week, or an ISO week such as "2024-W10". An invalid
// date means the key was neither.
QDate weekOfKey(const QString &key)
{
    const QDate day = RecurrenceExpansion::parseDayKey(key);
    if (day.isValid())
        return RecurrenceExpansion::periodStart(day, QStringLiteral("week"));
    static const QRegularExpression isoWeek(QStringLiteral("^(\\d{4})-W(\\d{2})$"));
    const QRegularExpressionMatch match = isoWeek.match(key);
    if (!match.hasMatch())
        return {};
    const int week = match.captured(2).toInt();
    // The Monday of ISO week 1 is the Monday of the week that holds 4 January.
    const QDate fourth(match.captured(1).toInt(), 1, 4);
    // For 2024-W10, 4 January is a Thursday (day 4), so going back 3 days gives Monday 1 January,
    // and 9 weeks on is 4 March.
    const QDate monday = fourth.addDays(1 - fourth.dayOfWeek()).addDays(7 * (week - 1));
    int weekYear = 0;
    // Converting back catches weeks the year doesn't have: 2024-W53 lands on 30 December 2024,
    // which is week 1 of 2025, so it is refused.
    if (week < 1 || monday.weekNumber(&weekYear) != week || weekYear != match.captured(1).toInt())
        return {};
    return monday;
}

// The items of one plan list; the list and every item must have the shape of a backup.
QList<LegacyImport::Task> readItems(const QJsonValue &list, const QString &scope, const QDate &period)
{
    if (!list.isArray())
        throw NotABackup{};
    QList<LegacyImport::Task> tasks;
    for (const QJsonValue &entry : list.toArray()) {
        LegacyImport::Task task;
        task.scope = scope;
        // An invalid period doesn't end the reading here: the items still have their shape
        // checked, and are left out at the end of the loop.
        task.day = period.isValid() ? RecurrenceExpansion::dayKey(period) : QString();
        if (entry.isString()) {
            task.title = entry.toString();
        } else if (entry.isObject() && !entry.toObject().isEmpty()
                   && entry.toObject().value(QStringLiteral("text")).isString()) {
            const QJsonObject item = entry.toObject();
            task.title = item.value(QStringLiteral("text")).toString();
            // "done" wins when it is a boolean; otherwise "completed" decides, and with neither
            // the item is open.
            task.done = item.value(QStringLiteral("done")).toBool(item.value(QStringLiteral("completed")).toBool());
            task.legacyID = item.value(QStringLiteral("id")).toString();
            task.repeatOf = item.value(QStringLiteral("repeatOf")).toString();
            const QJsonObject repeat = item.value(QStringLiteral("repeat")).toObject();
            task.unit = unitFromLegacy(repeat.value(QStringLiteral("unit")).toString());
            // A missing interval counts as 1, and one out of range is pulled to the nearest bound,
            // so 0 becomes 1.
            task.interval = std::clamp<qint64>(integer(repeat, QStringLiteral("interval")).value_or(1), 1,
                                               RecurrenceExpansion::maxInterval);
            // The first non-empty id wins, in this order; the item's own id is the last resort,
            // and only with the "special-" prefix.
            for (const QString &key : {QStringLiteral("legacyReminderID"), QStringLiteral("reminderID")}) {
                if (task.legacyReminderID.isEmpty())
                    task.legacyReminderID = item.value(key).toString();
            }
            const QString id = item.value(QStringLiteral("id")).toString();
            if (task.legacyReminderID.isEmpty() && id.startsWith(QLatin1String("special-")))
                task.legacyReminderID = id;
        } else {
            throw NotABackup{};
        }
        if (period.isValid() && !isBlank(task.title))
            tasks.append(task);
    }
    return tasks;
}

// Returns nothing for an entry without a usable name or date; the caller then skips that entry and
// keeps the rest.
std::optional<LegacyImport::Anniversary> readAnniversary(const QJsonObject &entry)
{
    LegacyImport::Anniversary anniversary;
    anniversary.name = entry.value(QStringLiteral("name")).toString();
    if (isBlank(anniversary.name))
        return std::nullopt;
    const QJsonValue id = entry.value(QStringLiteral("id"));
    // Ids may be numbers or strings in the backup; both are kept as text.
    anniversary.legacyID = id.isDouble() ? QString::number(id.toInteger()) : id.toString();
    const bool lunar = entry.value(QStringLiteral("calendar")).toString() == QLatin1String("lunar")
                       || entry.value(QStringLiteral("lunar")).toBool()
                       || entry.value(QStringLiteral("isLunar")).toBool();
    anniversary.calendar = lunar ? QStringLiteral("lunar") : QStringLiteral("solar");

    auto month = integer(entry, QStringLiteral("month"));
    auto day = integer(entry, QStringLiteral("day"));
    anniversary.year = integer(entry, QStringLiteral("year"));
    const QString date = entry.value(QStringLiteral("date")).toString();
    // The date text is used only when month or day is missing, and then replaces both.
    // "1990-05-12" also sets the year to 1990, while "05-12" leaves the one from the "year" field.
    if ((!month || !day) && !date.isEmpty()) {
        const QStringList parts = date.split(QLatin1Char('-'));
        bool monthOk = false;
        bool dayOk = false;
        if (parts.size() == 3 || parts.size() == 2) {
            month = parts.at(parts.size() - 2).toInt(&monthOk);
            day = parts.last().toInt(&dayOk);
            if (parts.size() == 3)
                anniversary.year = parts.first().toInt();
        }
        if (!monthOk || !dayOk)
            return std::nullopt;
    }
    // A lunar month has at most 30 days.
    const qint64 lastDay = lunar ? 30 : 31;
    if (!month || !day || *month < 1 || *month > 12 || *day < 1 || *day > lastDay)
        return std::nullopt;
    anniversary.month = *month;
    anniversary.day = *day;

    for (const QString &key : {QStringLiteral("advances"), QStringLiteral("remindDays")}) {
        // "remindDays" is read only if "advances" yielded no usable value.
        if (!anniversary.advances.isEmpty() || !entry.value(key).isArray())
            continue;
        for (const QJsonValue &advance : entry.value(key).toArray()) {
            // Keeps whole numbers from 0 to 366 and skips the others: [1, 7.5, 400] leaves just 1.
            if (advance.isDouble() && advance.toDouble() == double(advance.toInteger()) && advance.toInteger() >= 0
                && advance.toInteger() <= 366)
                anniversary.advances.append(advance.toInteger());
        }
    }
    if (anniversary.advances.isEmpty())
        anniversary.advances = {0};
    anniversary.visible = entry.value(QStringLiteral("visible")).toBool(true);
    return anniversary;
}

} // namespace

// Returns nothing when the text isn't a JSON object, a required section is missing or a section
// has the wrong shape.
std::optional<LegacyImport> LegacyImport::read(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QJsonObject sections = document.object();
    if (sections.contains(QStringLiteral("orv"))) {
        if (!sections.value(QStringLiteral("orv")).isObject())
            return std::nullopt;
        // The sections may sit at the top level or inside an "orv" object; from here on both look
        // the same.
        sections = sections.value(QStringLiteral("orv")).toObject();
    }
    for (const QString &required : {QStringLiteral("goals"), QStringLiteral("weeklys"), QStringLiteral("dailys")}) {
        if (!sections.value(required).isObject())
            return std::nullopt;
    }

    LegacyImport backup;
    // Whatever was collected before a throw is discarded with the backup, so no half-read result
    // gets out.
    try {
        const QJsonObject goals = sections.value(QStringLiteral("goals")).toObject();
        for (auto it = goals.begin(); it != goals.end(); ++it)
            backup.tasks += readItems(it.value(), QStringLiteral("month"), monthOfKey(it.key()));
        const QJsonObject weeks = sections.value(QStringLiteral("weeklys")).toObject();
        for (auto it = weeks.begin(); it != weeks.end(); ++it)
            backup.tasks += readItems(it.value(), QStringLiteral("week"), weekOfKey(it.key()));

        const QJsonObject days = sections.value(QStringLiteral("dailys")).toObject();
        for (auto it = days.begin(); it != days.end(); ++it) {
            if (!it.value().isObject())
                throw NotABackup{};
            const QJsonObject entry = it.value().toObject();
            const QDate day = RecurrenceExpansion::parseDayKey(it.key());
            const QDate next = day.isValid() ? day.addDays(1) : QDate();
            // A day's "tomorrow" list belongs to the following date: under "2024-02-28" its items
            // are filed on 29 February.
            for (const auto &[key, date] : {std::pair{QStringLiteral("plan"), day},
                                            std::pair{QStringLiteral("tomorrow"), next}}) {
                if (entry.contains(key))
                    backup.tasks += readItems(entry.value(key), QStringLiteral("daily"), date);
            }
            if (entry.contains(QStringLiteral("summary"))) {
                if (!entry.value(QStringLiteral("summary")).isString())
                    throw NotABackup{};
                const QString text = entry.value(QStringLiteral("summary")).toString();
                if (day.isValid() && !isBlank(text))
                    backup.summaries.append({RecurrenceExpansion::dayKey(day), text});
            }
        }
    } catch (const NotABackup &) {
        return std::nullopt;
    }
    // A copy may be read before its original, hence a separate pass to collect the ids. Items
    // dropped earlier are not among them.
    QSet<QString> itemIDs;
    for (const Task &task : std::as_const(backup.tasks)) {
        if (!task.legacyID.isEmpty())
            itemIDs.insert(task.legacyID);
    }
    // An item is a copy only if it points to another item that was kept. If "b" repeats "a" and
    // "a" is absent, "b" stays an ordinary task.
    for (Task &task : backup.tasks)
        task.repeatCopy = !task.repeatOf.isEmpty() && task.repeatOf != task.legacyID && itemIDs.contains(task.repeatOf);

    if (sections.contains(QStringLiteral("scheduleCalendars"))) {
        if (!sections.value(QStringLiteral("scheduleCalendars")).isObject())
            return std::nullopt;
        const QJsonObject calendars = sections.value(QStringLiteral("scheduleCalendars")).toObject();
        for (auto it = calendars.begin(); it != calendars.end(); ++it) {
            const QJsonObject entry = it.value().toObject();
            // An entry with a foreign key or no name is skipped; only a wrong shape of the section
            // itself refuses the backup.
            if (!it.key().startsWith(QLatin1String("cal-")) || !entry.value(QStringLiteral("name")).isString())
                continue;
            const QString color = entry.value(QStringLiteral("color")).toString();
            backup.calendars.append({it.key(), entry.value(QStringLiteral("name")).toString(),
                                     isHexColor(color) ? color : defaultColor});
        }
    }

    if (sections.contains(QStringLiteral("specialDays"))) {
        if (!sections.value(QStringLiteral("specialDays")).isArray())
            return std::nullopt;
        for (const QJsonValue &entry : sections.value(QStringLiteral("specialDays")).toArray()) {
            // Stricter than for calendars: a single entry that isn't an object refuses the whole
            // backup.
            if (!entry.isObject())
                return std::nullopt;
            if (const auto anniversary = readAnniversary(entry.toObject()))
                backup.anniversaries.append(*anniversary);
        }
    }
    return backup;
}
