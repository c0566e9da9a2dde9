// Records by kind (calendar categories, preferences, anniversaries, daily summaries, the state of
// generated anniversary rows) and the import of legacy backups. Every change answers with the
// full snapshot; every change of an existing record must carry its current version.

#include "localservice/local_service.h"

#include "localservice/legacy_import.h"
#include "localservice/local_service_support.h"
#include "localservice/recurrence_expansion.h"

#include <QJsonArray>

using namespace LocalServiceSupport;

namespace {

const QString recordGoneText = QStringLiteral("记录不存在或已被删除，请刷新后重试。");
const QString colorText = QStringLiteral("颜色格式不正确。");
const QString notBackupText = QStringLiteral("不是可识别的旧版 ORV 备份");

} // namespace

// Decides by version first, then by id. A stored record needs its own version, anything else
// version 0. An id "cal-7" that is not stored is refused as stale with version 3 and as gone with
// version 0, unless createUnknownIds lets it through. On success a caller tells a new record from
// a stored one by index being -1 or not.
std::optional<LocalService::Reply> LocalService::findForChange(const QList<QJsonObject> &records,
                                                               const QString &id,
                                                               std::optional<qint64> version,
                                                               bool createUnknownIds, qsizetype &index)
{
    index = id.isEmpty() ? -1 : indexOfId(records, id);
    if (!version)
        return failure(400, badRequestText);
    if (index >= 0) {
        if (*version != versionOf(records.at(index)))
            return failure(409, staleText);
        return std::nullopt;
    }
    if (*version != 0)
        return failure(409, staleText);
    if (!id.isEmpty() && !createUnknownIds)
        return failure(409, recordGoneText);
    return std::nullopt;
}

std::optional<LocalService::Reply> LocalService::removeForDeletion(QList<QJsonObject> &records, const QString &id,
                                                                   const QJsonObject &body)
{
    // findForChange takes an empty id with version 0 for a new record and lets it pass with index
    // -1, which removeAt must not get. With an id given and createUnknownIds false, passing means
    // that index points at a stored record.
    if (id.isEmpty())
        return failure(400, badRequestText);
    qsizetype index = -1;
    if (auto refused = findForChange(records, id, integer(body, QStringLiteral("version")), false, index))
        return refused;
    records.removeAt(index);
    return std::nullopt;
}

// Creates a category when the body has no id and edits the stored one otherwise. Name, colour and
// the type of the id are checked before findForChange, so malformed input answers 400 even when
// the version is stale as well.
LocalService::Reply LocalService::changeCalendar(Call &call)
{
    Account &account = *call.account;
    const QString name = string(call.body, QStringLiteral("name")).value_or(QString());
    const QString color = string(call.body, QStringLiteral("color")).value_or(QString());
    if (isBlank(name))
        return failure(400, QStringLiteral("分类名称不能为空。"));
    if (LengthLimits::calendarName.tooLong(name))
        return failure(400, QStringLiteral("分类名称最多 %1 个字。").arg(LengthLimits::calendarName.maximum));
    if (!isHexColor(color))
        return failure(400, colorText);
    if (hasOtherThan(call.body, QStringLiteral("id"), QJsonValue::String))
        return failure(400, badRequestText);
    const QString id = string(call.body, QStringLiteral("id")).value_or(QString());
    qsizetype index = -1;
    const auto version = integer(call.body, QStringLiteral("version"));
    if (auto refused = findForChange(account.calendars, id, version, false, index))
        return *refused;

    // Only an empty id gets here with index -1, as createUnknownIds is false, so a new category
    // takes its id from newId and never from the client.
    if (index < 0) {
        account.calendars.append({{QStringLiteral("id"), newId(account, QStringLiteral("cal-"), account.calendars)},
                                  {QStringLiteral("name"), name},
                                  {QStringLiteral("color"), color},
                                  {QStringLiteral("version"), 1}});
    } else {
        QJsonObject &calendar = account.calendars[index];
        calendar.insert(QStringLiteral("name"), name);
        calendar.insert(QStringLiteral("color"), color);
        raiseVersion(calendar);
    }
    return snapshot(account);
}

LocalService::Reply LocalService::deleteCalendar(Call &call)
{
    Account &account = *call.account;
    const QString id = string(call.body, QStringLiteral("id")).value_or(QString());
    if (auto refused = removeForDeletion(account.calendars, id, call.body))
        return *refused;

    // Nothing keeps pointing at the removed category.
    const QString key = QStringLiteral("calendarID");
    for (QList<QJsonObject> *records : {&account.tasks, &account.occurrences}) {
        for (QJsonObject &record : *records) {
            // A record without the key reads as an empty string, which cannot match:
            // removeForDeletion has already refused an empty id. The version goes up because the
            // record changed, so a client still holding the old version of this task gets a 409
            // and has to refresh.
            if (record.value(key).toString() == id) {
                record.remove(key);
                raiseVersion(record);
            }
        }
    }
    if (account.preferences && account.preferences->value(QStringLiteral("defaultCalendarID")).toString() == id) {
        account.preferences->remove(QStringLiteral("defaultCalendarID"));
        raiseVersion(*account.preferences);
    }
    return snapshot(account);
}

LocalService::Reply LocalService::changePreferences(Call &call)
{
    Account &account = *call.account;
    const QJsonObject &body = call.body;
    const auto version = integer(body, QStringLiteral("version"));
    if (!version)
        return failure(400, badRequestText);
    const QStringList keys{QStringLiteral("defaultCalendarID"), QStringLiteral("repeatColor"),
                           QStringLiteral("anniversaryColor")};
    bool any = false;
    // The first pass only checks and the second only writes, so a body with a good repeatColor and
    // a bad anniversaryColor stores neither.
    for (const QString &key : keys) {
        if (!body.contains(key))
            continue;
        any = true;
        if (!body.value(key).isString())
            return failure(400, badRequestText);
        const QString value = body.value(key).toString();
        if (key == keys.first() && indexOfId(account.calendars, value) < 0)
            return failure(400, QStringLiteral("日历分类不存在。"));
        if (key != keys.first() && !isHexColor(value))
            return failure(400, colorText);
    }
    if (!any)
        return failure(400, badRequestText);
    // Preferences that were never stored count as version 0, so the first write must send 0.
    if (*version != (account.preferences ? versionOf(*account.preferences) : 0))
        return failure(409, staleText);

    QJsonObject preferences = account.preferences.value_or(QJsonObject{{QStringLiteral("version"), 0}});
    for (const QString &key : keys) {
        if (body.contains(key))
            preferences.insert(key, body.value(key));
    }
    raiseVersion(preferences);
    account.preferences = preferences;
    return snapshot(account);
}

// Creates or edits an anniversary. Apart from startDate and the id, the body has to describe the
// whole record each time: an edit that leaves out the name is refused, and one that leaves out the
// year drops the stored year.
LocalService::Reply LocalService::changeAnniversary(Call &call)
{
    Account &account = *call.account;
    const QJsonObject &body = call.body;
    const QString name = string(body, QStringLiteral("name")).value_or(QString());
    const QString calendar = string(body, QStringLiteral("calendar")).value_or(QString());
    const auto month = integer(body, QStringLiteral("month"));
    const auto day = integer(body, QStringLiteral("day"));
    const auto year = integer(body, QStringLiteral("year"));
    const auto visible = boolean(body, QStringLiteral("visible"));
    if (isBlank(name))
        return failure(400, QStringLiteral("纪念日名称不能为空。"));
    if (LengthLimits::anniversaryName.tooLong(name))
        return failure(400, QStringLiteral("纪念日名称最多 %1 个字。").arg(LengthLimits::anniversaryName.maximum));
    if (calendar != QLatin1String("solar") && calendar != QLatin1String("lunar"))
        return failure(400, QStringLiteral("历法只能是公历或农历。"));
    const bool lunar = calendar == QLatin1String("lunar");
    // The year is optional, and null means the same as absent; any other value must be a whole
    // number from 1 to 9999. Testing the raw value keeps a year such as "abc" from passing for a
    // missing one.
    const bool yearOk = !body.contains(QStringLiteral("year")) || body.value(QStringLiteral("year")).isNull()
                        || (year && *year >= 1 && *year <= 9999);
    // Month and day are tested for presence first, since the rest dereferences them. A solar date
    // without a year is tried in 2000, a leap year, so 29 February passes; with the year 2023 it
    // fails. A lunar date only gets range checks, month 1 to 12 and day 1 to 30, as QDate's
    // default calendar cannot judge it.
    const bool dateOk = month && day && yearOk
                        && (lunar ? *month >= 1 && *month <= 12 && *day >= 1 && *day <= 30
                                  : QDate(int(year.value_or(2000)), int(*month), int(*day)).isValid());
    if (!dateOk)
        return failure(400, QStringLiteral("日期无效。"));
    QJsonArray advances;
    if (!body.value(QStringLiteral("advances")).isArray())
        return failure(400, badRequestText);
    for (const QJsonValue &advance : body.value(QStringLiteral("advances")).toArray()) {
        // integer() reads a key of an object, so each array element is wrapped in a one-key object
        // to get the same number check as the other fields. 0 to 366 days are accepted; a single
        // bad entry refuses the whole change.
        const auto days = integer(QJsonObject{{QStringLiteral("n"), advance}}, QStringLiteral("n"));
        if (!days || *days < 0 || *days > 366)
            return failure(400, QStringLiteral("提醒天数无效。"));
        advances.append(*days);
    }
    if (!visible)
        return failure(400, badRequestText);
    const auto startDate = string(body, QStringLiteral("startDate"));
    if (hasOtherThan(body, QStringLiteral("startDate"), QJsonValue::String)
        || (startDate && !RecurrenceExpansion::parseDayKey(*startDate).isValid())
        || hasOtherThan(body, QStringLiteral("id"), QJsonValue::String))
        return failure(400, badRequestText);
    const QString id = string(body, QStringLiteral("id")).value_or(QString());
    qsizetype index = -1;
    const auto version = integer(body, QStringLiteral("version"));
    if (auto refused = findForChange(account.anniversaries, id, version, false, index))
        return *refused;

    // An edit starts from a copy of the stored record, so fields this endpoint does not handle,
    // such as the legacyID set by importLegacy, survive. A new record starts at version 0 and goes
    // through the same raiseVersion as an edit.
    QJsonObject anniversary = index >= 0
                                  ? account.anniversaries.at(index)
                                  : QJsonObject{{QStringLiteral("id"),
                                                 newId(account, QStringLiteral("ann-"), account.anniversaries)},
                                                {QStringLiteral("version"), 0}};
    anniversary.insert(QStringLiteral("name"), name);
    anniversary.insert(QStringLiteral("calendar"), calendar);
    anniversary.insert(QStringLiteral("month"), *month);
    anniversary.insert(QStringLiteral("day"), *day);
    if (year)
        anniversary.insert(QStringLiteral("year"), *year);
    else
        anniversary.remove(QStringLiteral("year"));
    anniversary.insert(QStringLiteral("advances"), advances);
    anniversary.insert(QStringLiteral("visible"), *visible);
    // Unlike the year, a start date missing from the body leaves the stored one in place.
    if (startDate)
        anniversary.insert(QStringLiteral("startDate"), *startDate);
    raiseVersion(anniversary);
    if (index >= 0)
        account.anniversaries[index] = anniversary;
    else
        account.anniversaries.append(anniversary);
    return snapshot(account);
}

LocalService::Reply LocalService::deleteAnniversary(Call &call)
{
    Account &account = *call.account;
    const QString id = string(call.body, QStringLiteral("id")).value_or(QString());
    if (auto refused = removeForDeletion(account.anniversaries, id, call.body))
        return *refused;
    // The stored state of its generated rows goes with it.
    account.occurrences.removeIf([&](const QJsonObject &occurrence) {
        // The dash ends the id: without it, deleting "ann-1" would also take the rows of "ann-12",
        // whose ids begin with the same characters.
        return occurrence.value(QStringLiteral("id")).toString().startsWith(id + QLatin1Char('-'));
    });
    return snapshot(account);
}

// The day key serves as the id, so a second write for the same day finds the first record and
// needs its version. An empty text is accepted and stays stored as a record, which importLegacy
// may later fill.
LocalService::Reply LocalService::changeSummary(Call &call)
{
    Account &account = *call.account;
    const QString id = string(call.body, QStringLiteral("id")).value_or(QString());
    const auto text = string(call.body, QStringLiteral("text"));
    if (!RecurrenceExpansion::parseDayKey(id).isValid() || !text)
        return failure(400, badRequestText);
    if (LengthLimits::summaryText.tooLong(*text))
        return failure(400, QStringLiteral("总结最多 %1 字。").arg(LengthLimits::summaryText.maximum));
    qsizetype index = -1;
    // A day's summary is created by its first write.
    const auto version = integer(call.body, QStringLiteral("version"));
    if (auto refused = findForChange(account.summaries, id, version, true, index))
        return *refused;
    if (index < 0) {
        account.summaries.append({{QStringLiteral("id"), id},
                                  {QStringLiteral("text"), *text},
                                  {QStringLiteral("version"), 1}});
    } else {
        QJsonObject &summary = account.summaries[index];
        summary.insert(QStringLiteral("text"), *text);
        raiseVersion(summary);
    }
    return snapshot(account);
}

// Stores the state of a generated row under the row's id. The row need not have a stored record:
// the first change for an unknown id makes one, provided it carries version 0. Deleting sets a
// flag on the record instead of removing it, so the state of the row is kept.
LocalService::Reply LocalService::changeOccurrence(Call &call)
{
    Account &account = *call.account;
    const QJsonObject &body = call.body;
    const QString id = string(body, QStringLiteral("id")).value_or(QString());
    if (isBlank(id))
        return failure(400, badRequestText);
    // Exactly one change: done or hidden as a Boolean, or deleted as true.
    QString field;
    int changes = 0;
    for (const QString &key : {QStringLiteral("done"), QStringLiteral("hidden"), QStringLiteral("deleted")}) {
        if (!body.contains(key))
            continue;
        ++changes;
        field = key;
        if (!body.value(key).isBool() || (key == QLatin1String("deleted") && !body.value(key).toBool()))
            return failure(400, badRequestText);
    }
    if (changes != 1)
        return failure(400, badRequestText);
    qsizetype index = -1;
    const auto version = integer(body, QStringLiteral("version"));
    if (auto refused = findForChange(account.occurrences, id, version, true, index))
        return *refused;

    QJsonObject occurrence = index >= 0
                                 ? account.occurrences.at(index)
                                 : QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("version"), 0}};
    occurrence.insert(field, body.value(field));
    raiseVersion(occurrence);
    if (index >= 0)
        account.occurrences[index] = occurrence;
    else
        account.occurrences.append(occurrence);
    return snapshot(account);
}

// Merges a backup into the account without versions: it adds what is not there yet, counts the
// rest as skipped and overwrites nothing but blank summaries. The size and the format are checked
// before the first change, so a refused backup leaves the account as it was. Each kind has its own
// test for a record that exists already.
LocalService::Reply LocalService::importLegacy(Call &call)
{
    if (call.request.body.size() > backupByteLimit)
        return failure(413, backupTooLargeText);
    const std::optional<LegacyImport> backup = LegacyImport::read(call.request.body);
    if (!backup)
        return failure(400, notBackupText);

    Account &account = *call.account;
    qint64 tasks = 0;
    qint64 summaries = 0;
    qint64 calendars = 0;
    qint64 anniversaries = 0;
    qint64 skipped = 0;

    for (const LegacyImport::Calendar &calendar : backup->calendars) {
        // Categories are matched by id alone and keep the id from the backup, so importing the
        // same file twice in a row adds them once. A second entry with the same id inside one
        // backup is skipped too, as the first is already in the list.
        if (indexOfId(account.calendars, calendar.id) >= 0) {
            ++skipped;
            continue;
        }
        account.calendars.append({{QStringLiteral("id"), calendar.id},
                                  {QStringLiteral("name"), calendar.name},
                                  {QStringLiteral("color"), calendar.color},
                                  {QStringLiteral("version"), 1}});
        ++calendars;
    }

    // A task already exists when a task of the same plan period has the same title.
    const auto taskKey = [](const QString &scope, const QString &day, const QString &title) {
        // The newlines keep the parts apart. The title is trimmed for the comparison only, so
        // "Rent " matches a stored "Rent", while a new task keeps its title as it came.
        return scope + QLatin1Char('\n') + day + QLatin1Char('\n') + title.trimmed();
    };
    QSet<QString> &ids = taskIds(account);
    QSet<QString> existing;
    // as_const prevents the loop from detaching a shared list: a detach would move the storage
    // that taskIdIndex compares to notice changes.
    for (const QJsonObject &task : std::as_const(account.tasks)) {
        existing.insert(taskKey(task.value(QStringLiteral("scope")).toString(),
                                task.value(QStringLiteral("day")).toString(),
                                task.value(QStringLiteral("title")).toString()));
    }
    for (const LegacyImport::Task &item : backup->tasks) {
        // Copies of repeating items stand for occurrences, which the series makes again: they are
        // left out, and not counted as records that existed already.
        if (item.repeatCopy)
            continue;
        const QString key = taskKey(item.scope, item.day, item.title);
        if (existing.contains(key)) {
            ++skipped;
            continue;
        }
        existing.insert(key);
        QJsonObject task{{QStringLiteral("id"), newId(account, QStringLiteral("t"), ids)},
                         {QStringLiteral("day"), item.day},
                         {QStringLiteral("title"), item.title},
                         {QStringLiteral("done"), item.done},
                         {QStringLiteral("version"), 1},
                         {QStringLiteral("scope"), item.scope}};
        // An empty unit means no repetition, so the task is stored without a rule. A task with a
        // rule takes the place of the copies left out above.
        if (!item.unit.isEmpty()) {
            task.insert(QStringLiteral("recurrence"),
                        QJsonObject{{QStringLiteral("unit"), item.unit}, {QStringLiteral("interval"), item.interval}});
        }
        if (!item.legacyReminderID.isEmpty())
            task.insert(QStringLiteral("legacyReminderID"), item.legacyReminderID);
        account.tasks.append(task);
        // The append changed the length and perhaps the storage of the list. Recording that here
        // keeps the next taskIds call from reading every task again.
        keepTaskIds(account);
        ++tasks;
    }

    // Maps each day to its position in account.summaries, so the loop below need not search the
    // list for each entry. The positions stay right because the loop only appends or edits in
    // place.
    QHash<QString, qsizetype> summaryIndex;
    for (qsizetype i = 0; i < account.summaries.size(); ++i)
        summaryIndex.insert(account.summaries.at(i).value(QStringLiteral("id")).toString(), i);
    for (const LegacyImport::Summary &summary : backup->summaries) {
        const qsizetype index = summaryIndex.value(summary.day, -1);
        // A stored text wins over the backup, while a stored but blank summary is filled in and
        // counts as imported.
        if (index >= 0 && !isBlank(account.summaries.at(index).value(QStringLiteral("text")).toString())) {
            ++skipped;
            continue;
        }
        if (index >= 0) {
            account.summaries[index].insert(QStringLiteral("text"), summary.text);
            raiseVersion(account.summaries[index]);
        } else {
            summaryIndex.insert(summary.day, account.summaries.size());
            account.summaries.append({{QStringLiteral("id"), summary.day},
                                      {QStringLiteral("text"), summary.text},
                                      {QStringLiteral("version"), 1}});
        }
        ++summaries;
    }

    for (const LegacyImport::Anniversary &item : backup->anniversaries) {
        // An item with a legacyID is matched by that alone, so it counts as new even if an
        // anniversary of the same name and date is stored without one. An item without it needs
        // name, calendar, month and day to agree; the year is not compared.
        const bool known = std::any_of(account.anniversaries.cbegin(), account.anniversaries.cend(),
                                       [&](const QJsonObject &stored) {
                                           if (!item.legacyID.isEmpty())
                                               return stored.value(QStringLiteral("legacyID")).toString() == item.legacyID;
                                           return stored.value(QStringLiteral("name")).toString() == item.name
                                                  && stored.value(QStringLiteral("calendar")).toString() == item.calendar
                                                  && stored.value(QStringLiteral("month")).toInteger() == item.month
                                                  && stored.value(QStringLiteral("day")).toInteger() == item.day;
                                       });
        if (known) {
            ++skipped;
            continue;
        }
        QJsonArray advances;
        for (qint64 advance : item.advances)
            advances.append(advance);
        QJsonObject anniversary{{QStringLiteral("id"), newId(account, QStringLiteral("ann-"), account.anniversaries)},
                                {QStringLiteral("version"), 1},
                                {QStringLiteral("name"), item.name},
                                {QStringLiteral("calendar"), item.calendar},
                                {QStringLiteral("month"), item.month},
                                {QStringLiteral("day"), item.day},
                                {QStringLiteral("advances"), advances},
                                {QStringLiteral("visible"), item.visible}};
        if (item.year)
            anniversary.insert(QStringLiteral("year"), *item.year);
        // Storing the legacyID is what lets the next import of the same backup recognise this
        // record, even after it was renamed.
        if (!item.legacyID.isEmpty())
            anniversary.insert(QStringLiteral("legacyID"), item.legacyID);
        account.anniversaries.append(anniversary);
        ++anniversaries;
    }

    // The reply holds counts, not a snapshot, so the new records have to be fetched separately.
    // For a backup of 5 tasks, with 2 repeat copies and 1 task already stored, it reports 2 tasks
    // and 1 skipped.
    return json({{QStringLiteral("tasks"), tasks},
                 {QStringLiteral("summaries"), summaries},
                 {QStringLiteral("calendars"), calendars},
                 {QStringLiteral("anniversaries"), anniversaries},
                 {QStringLiteral("skipped"), skipped}});
}
