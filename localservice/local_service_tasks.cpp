// The task list, single tasks and the expansion of repeating tasks into months.

#include "localservice/local_service.h"

#include "localservice/local_service_support.h"
#include "localservice/recurrence_expansion.h"

#include <QJsonArray>

using namespace LocalServiceSupport;

namespace {

// Serves an account's task list and turns repeating tasks into stored occurrences, one month at a
// time. A task with a valid rule is a series; expandMonth appends its occurrences to the same list
// and records their origin in seriesOfOccurrence and the finished months in expandedMonths.
// Changing or ending a rule goes through restartSeries or endSeries, which rewrite the list and
// clear those months. Edits and deletions must name the stored version of the task. Code that
// changes the list must also call keepTaskIds or forgetTaskIds when ids come or go, since taskIds
// caches them.
const QString taskGoneText = QStringLiteral("事项不存在或已被删除。");
const QString unknownCalendarText = QStringLiteral("日历分类不存在。");

QJsonArray array(const QList<QJsonObject> &objects)
{
    QJsonArray list;
    for (const QJsonObject &object : objects)
        list.append(object);
    return list;
}

bool isScope(const QString &scope)
{
    return scope == QLatin1String("month") || scope == QLatin1String("week")
           || scope == QLatin1String("daily");
}

// Empty when the title can be stored, else the reason.
QString titleProblem(const QString &title)
{
    if (isBlank(title))
        return QStringLiteral("事项内容不能为空。");
    // The limit counts characters after trimming: 300 pass, 301 do not.
    if (LengthLimits::taskTitle.tooLong(title))
        return QStringLiteral("事项最多 %1 字。").arg(LengthLimits::taskTitle.maximum);
    return {};
}

// A valid repeat rule of a task, or none.
std::optional<QJsonObject> ruleOf(const QJsonObject &task)
{
    // A missing or null recurrence becomes an empty object here, which has no interval and so ends
    // as no rule.
    const QJsonObject rule = task.value(QStringLiteral("recurrence")).toObject();
    const QString unit = rule.value(QStringLiteral("unit")).toString();
    const auto interval = integer(rule, QStringLiteral("interval"));
    if (!RecurrenceExpansion::isUnit(unit) || !interval || *interval < 1
        || *interval > RecurrenceExpansion::maxInterval)
        return std::nullopt;
    // Rebuilt from the two checked fields, so extra fields of a request are not stored and two
    // rules compare by unit and interval alone.
    return QJsonObject{{QStringLiteral("unit"), unit}, {QStringLiteral("interval"), *interval}};
}

QJsonObject taskReply(const QJsonObject &task)
{
    return {{QStringLiteral("task"), task}};
}

// Tasks went: the id index is read again at the next add, even if outside changes bring the
// list back to the length it had.
void forgetTaskIds(LocalService::Account &account)
{
    // A list size is never negative, so the comparison in taskIds is bound to fail.
    account.taskIdIndex.count = -1;
}

} // namespace

LocalService::Reply LocalService::snapshot(const Account &account) const
{
    QJsonObject list{
        {QStringLiteral("tasks"), array(account.tasks)},
        {QStringLiteral("profile"), profileJson(account)},
        {QStringLiteral("summaries"), array(account.summaries)},
        {QStringLiteral("calendars"), array(account.calendars)},
        {QStringLiteral("anniversaries"), array(account.anniversaries)},
        {QStringLiteral("anniversaryOccurrences"), array(account.occurrences)},
    };
    // Without stored preferences the key is left out rather than sent as null.
    if (account.preferences)
        list.insert(QStringLiteral("preferences"), *account.preferences);
    return json(list);
}

// For lists without a cached id set: it collects the ids on each call, and the set is dropped
// afterwards.
QString LocalService::newId(Account &account, const QString &prefix, const QList<QJsonObject> &taken)
{
    QSet<QString> ids = idsOf(taken);
    return newId(account, prefix, ids);
}

// Adds the new id to the given set, so the caller need not. The counter is shared by all prefixes
// of the account and moves past taken ids: at 7 with t7 taken, the result is t8 and the counter
// ends at 9.
QString LocalService::newId(Account &account, const QString &prefix, QSet<QString> &taken)
{
    QString id;
    do {
        id = prefix + QString::number(account.nextId++);
    } while (taken.contains(id));
    taken.insert(id);
    return id;
}

// Gives the cached id set, reading the list again only when its length or storage address differs
// from what was last recorded. Whoever adds to the list must put the new id into this set and then
// call keepTaskIds, which spares the next reading.
QSet<QString> &LocalService::taskIds(Account &account)
{
    Account::TaskIdIndex &index = account.taskIdIndex;
    if (index.count != account.tasks.size() || index.storage != account.tasks.constData()) {
        index.ids = idsOf(account.tasks);
        index.reads += account.tasks.size();
        keepTaskIds(account);
    }
    return index.ids;
}

// Declares the cached set current without checking it. Call it only when the set already holds the
// ids of the list, or a later newId could hand out an id in use.
void LocalService::keepTaskIds(Account &account)
{
    account.taskIdIndex.storage = account.tasks.constData();
    account.taskIdIndex.count = account.tasks.size();
}

// Returns what is stored; only monthRange expands repeating tasks.
LocalService::Reply LocalService::listTasks(Call &call)
{
    return snapshot(*call.account);
}

LocalService::Reply LocalService::monthRange(Call &call)
{
    const QDate month = RecurrenceExpansion::parseDayKey(
        string(call.body, QStringLiteral("month")).value_or(QString()));
    if (!month.isValid())
        return failure(400, QStringLiteral("月份格式不正确。"));
    // Whatever day was sent, the first of its month is used, so a month has a single key in
    // expandedMonths.
    expandMonth(*call.account, QDate(month.year(), month.month(), 1));
    return snapshot(*call.account);
}

// Adds the occurrences of every series for one month. Repeating the call for that month adds
// nothing, as the month is noted for each series.
void LocalService::expandMonth(Account &account, const QDate &month)
{
    const QString monthKey = RecurrenceExpansion::dayKey(month);
    QSet<QString> &ids = taskIds(account);

    // Collected apart because appending to the list during the loop could move the elements being
    // walked.
    QList<QJsonObject> made;
    for (const QJsonObject &series : std::as_const(account.tasks)) {
        const auto rule = ruleOf(series);
        if (!rule)
            continue;
        const QString seriesId = series.value(QStringLiteral("id")).toString();
        QSet<QString> &expanded = account.expandedMonths[seriesId];
        if (expanded.contains(monthKey))
            continue;
        // Noted even if no occurrence follows. It also keeps an occurrence the user deleted from
        // coming back when the month is read again, until endSeries or restartSeries clears the
        // entry.
        expanded.insert(monthKey);
        const QString scope = series.value(QStringLiteral("scope")).toString();
        const QStringList keys = RecurrenceExpansion::periodKeysInMonth(
            RecurrenceExpansion::parseDayKey(series.value(QStringLiteral("day")).toString()), scope,
            rule->value(QStringLiteral("unit")).toString(),
            rule->value(QStringLiteral("interval")).toInteger(), month);
        for (const QString &key : keys) {
            // The id is built from series and day key, so the same occurrence gets the same id in
            // each expansion. One that restartSeries kept because it was done is found here and
            // not added twice.
            const QString id = seriesId + QLatin1Char('@') + key;
            if (ids.contains(id))
                continue;
            ids.insert(id);
            // Carries no recurrence field, so the loop does not take an occurrence for a series.
            // The title is copied now; later title edits of the series do not reach it.
            QJsonObject occurrence{{QStringLiteral("id"), id},
                                   {QStringLiteral("day"), key},
                                   {QStringLiteral("title"), series.value(QStringLiteral("title"))},
                                   {QStringLiteral("done"), false},
                                   {QStringLiteral("version"), 1},
                                   {QStringLiteral("scope"), scope},
                                   {QStringLiteral("occurrence"), true},
                                   {QStringLiteral("seriesActive"), true}};
            // A field the series lacks stays absent in the occurrence instead of becoming null.
            for (const QString &copied : {QStringLiteral("hidden"), QStringLiteral("calendarID")}) {
                if (series.contains(copied))
                    occurrence.insert(copied, series.value(copied));
            }
            made.append(occurrence);
            account.seriesOfOccurrence.insert(id, seriesId);
        }
    }
    account.tasks.append(made);
    // The new ids entered the set in the loop; only the length and the storage address, which the
    // append may have changed, need recording.
    keepTaskIds(account);
}

// Stops a series after lastDay. Open occurrences later than that day go; the others stay and are
// marked inactive. With the 10th as last day, an open one on the 10th stays, an open one on the
// 17th goes, and a done one on the 17th stays. seriesId must not be empty, since tasks outside any
// series look up to an empty string and would match.
void LocalService::endSeries(Account &account, const QString &seriesId, const QString &lastDay)
{
    const QDate last = RecurrenceExpansion::parseDayKey(lastDay);
    QList<QJsonObject> kept;
    kept.reserve(account.tasks.size());
    // Taken by value, so the changes below reach the list only through kept.
    for (QJsonObject task : std::as_const(account.tasks)) {
        const QString id = task.value(QStringLiteral("id")).toString();
        // Skipped when patchTask has already removed the rule, so the version is not raised twice
        // for one request.
        if (id == seriesId && task.contains(QStringLiteral("recurrence"))) {
            task.remove(QStringLiteral("recurrence"));
            raiseVersion(task);
        } else if (account.seriesOfOccurrence.value(id) == seriesId) {
            const bool later = RecurrenceExpansion::parseDayKey(task.value(QStringLiteral("day")).toString()) > last;
            if (later && !task.value(QStringLiteral("done")).toBool()) {
                account.seriesOfOccurrence.remove(id);
                continue;
            }
            // A missing flag counts as active. An occurrence already marked inactive keeps its
            // version.
            if (task.value(QStringLiteral("seriesActive")).toBool(true)) {
                task.insert(QStringLiteral("seriesActive"), false);
                raiseVersion(task);
            }
        }
        kept.append(task);
    }
    account.tasks = kept;
    forgetTaskIds(account);
    // Lets the months be expanded anew if the task is given a rule again.
    account.expandedMonths.remove(seriesId);
}

// Drops all open occurrences of the series, past ones too, and forgets its expanded months; the
// next monthRange fills them by the new rule. Done occurrences stay and remain linked to the
// series, so a later endSeries still finds them.
void LocalService::restartSeries(Account &account, const QString &seriesId)
{
    account.tasks.removeIf([&](const QJsonObject &task) {
        const QString id = task.value(QStringLiteral("id")).toString();
        if (account.seriesOfOccurrence.value(id) != seriesId || task.value(QStringLiteral("done")).toBool())
            return false;
        account.seriesOfOccurrence.remove(id);
        return true;
    });
    forgetTaskIds(account);
    account.expandedMonths.remove(seriesId);
}

LocalService::Reply LocalService::addTask(Call &call)
{
    Account &account = *call.account;
    const QString scope = string(call.body, QStringLiteral("scope")).value_or(QString());
    const QString day = string(call.body, QStringLiteral("day")).value_or(QString());
    const auto title = string(call.body, QStringLiteral("title"));
    if (!isScope(scope))
        return failure(400, QStringLiteral("计划类型无效。"));
    const QDate date = RecurrenceExpansion::parseDayKey(day);
    if (!date.isValid())
        return failure(400, QStringLiteral("日期格式不正确。"));
    // The day must be the first of its period for the scope, as periodStart defines it.
    if (RecurrenceExpansion::periodStart(date, scope) != date)
        return failure(400, QStringLiteral("日期与计划类型不匹配。"));
    // A missing title is checked as an empty one and refused, so title holds a value when it is
    // read below.
    if (const QString problem = titleProblem(title.value_or(QString())); !problem.isEmpty())
        return failure(400, problem);
    // Null is refused here too, unlike in patchTask, where it takes the task out of its calendar.
    if (hasOtherThan(call.body, QStringLiteral("calendarID"), QJsonValue::String))
        return failure(400, badRequestText);

    const auto calendar = string(call.body, QStringLiteral("calendarID"));
    if (calendar && indexOfId(account.calendars, *calendar) < 0)
        return failure(400, unknownCalendarText);

    // newId puts the id into the cached set, so after the append keepTaskIds is enough and the
    // list is not read again.
    QJsonObject task{{QStringLiteral("id"), newId(account, QStringLiteral("t"), taskIds(account))},
                     {QStringLiteral("day"), day},
                     {QStringLiteral("title"), *title},
                     {QStringLiteral("done"), false},
                     {QStringLiteral("version"), 1},
                     {QStringLiteral("scope"), scope}};
    if (calendar)
        task.insert(QStringLiteral("calendarID"), *calendar);
    account.tasks.append(task);
    keepTaskIds(account);
    return json(taskReply(task));
}

LocalService::Reply LocalService::patchTask(Call &call)
{
    Account &account = *call.account;
    const QJsonObject &body = call.body;
    qsizetype index = indexOfId(account.tasks, call.taskId);
    if (index < 0)
        return failure(404, taskGoneText);
    const auto version = integer(body, QStringLiteral("version"));
    // Null is accepted for calendarID and recurrence alone, where it means removal.
    if (!version || hasOtherThan(body, QStringLiteral("title"), QJsonValue::String)
        || hasOtherThan(body, QStringLiteral("done"), QJsonValue::Bool)
        || hasOtherThan(body, QStringLiteral("hidden"), QJsonValue::Bool)
        || hasOtherThan(body, QStringLiteral("stopRecurrence"), QJsonValue::Bool)
        || (body.contains(QStringLiteral("calendarID")) && !body.value(QStringLiteral("calendarID")).isString()
            && !body.value(QStringLiteral("calendarID")).isNull())
        || (body.contains(QStringLiteral("recurrence")) && !body.value(QStringLiteral("recurrence")).isObject()
            && !body.value(QStringLiteral("recurrence")).isNull()))
        return failure(400, badRequestText);
    // An edit based on an older state is refused: version 3 sent against a stored 4 gets 409.
    if (*version != versionOf(account.tasks.at(index)))
        return failure(409, staleText);

    const QString id = call.taskId;
    QJsonObject task = account.tasks.at(index);
    const QString day = task.value(QStringLiteral("day")).toString();

    // Handled apart from the other edits: the remaining fields of the body are ignored. Sending
    // false has no effect.
    if (boolean(body, QStringLiteral("stopRecurrence")).value_or(false)) {
        const bool isSeries = task.contains(QStringLiteral("recurrence"));
        // The request may name the series or one of its occurrences; in both cases the whole
        // series ends at the day of the named task.
        const QString seriesId = isSeries ? id : account.seriesOfOccurrence.value(id);
        task.remove(QStringLiteral("recurrence"));
        if (task.value(QStringLiteral("occurrence")).toBool())
            task.insert(QStringLiteral("seriesActive"), false);
        raiseVersion(task);
        account.tasks[index] = task;
        // A task that belongs to no series has an empty id here, which endSeries must not receive.
        if (!seriesId.isEmpty())
            endSeries(account, seriesId, day);
        // Looked up again because endSeries may have removed tasks ahead of this one. The task
        // itself stays, as its day is not later than the last day.
        return json(taskReply(account.tasks.at(indexOfId(account.tasks, id))));
    }

    // Check everything before changing anything.
    if (const auto title = string(body, QStringLiteral("title"))) {
        if (const QString problem = titleProblem(*title); !problem.isEmpty())
            return failure(400, problem);
    }
    const auto calendar = string(body, QStringLiteral("calendarID"));
    if (calendar && indexOfId(account.calendars, *calendar) < 0)
        return failure(400, unknownCalendarText);
    std::optional<QJsonObject> newRule;
    if (body.value(QStringLiteral("recurrence")).isObject()) {
        // Wrapped like a stored task so that ruleOf applies the same checks.
        newRule = ruleOf(QJsonObject{{QStringLiteral("recurrence"), body.value(QStringLiteral("recurrence"))}});
        if (!newRule)
            return failure(400, QStringLiteral("重复规则无效。"));
    }

    if (const auto title = string(body, QStringLiteral("title")))
        task.insert(QStringLiteral("title"), *title);
    if (const auto done = boolean(body, QStringLiteral("done")))
        task.insert(QStringLiteral("done"), *done);
    if (const auto hidden = boolean(body, QStringLiteral("hidden")))
        task.insert(QStringLiteral("hidden"), *hidden);
    if (body.contains(QStringLiteral("calendarID"))) {
        // With the key present, an empty optional can only mean null, as other types were refused
        // above.
        if (calendar)
            task.insert(QStringLiteral("calendarID"), *calendar);
        else
            task.remove(QStringLiteral("calendarID"));
    }
    raiseVersion(task);

    enum class RuleChange { none, removed, changed } ruleChange = RuleChange::none;
    if (body.contains(QStringLiteral("recurrence"))) {
        const auto oldRule = ruleOf(task);
        // Sending the current rule back changes nothing, so open occurrences survive an edit that
        // repeats it.
        if (newRule && newRule != oldRule) {
            ruleChange = RuleChange::changed;
            task.insert(QStringLiteral("recurrence"), *newRule);
            // An occurrence given a rule of its own starts a series of its own.
            task.remove(QStringLiteral("occurrence"));
            task.remove(QStringLiteral("seriesActive"));
            // Without this, ending or restarting the old series would still treat this task as its
            // occurrence and could delete it.
            account.seriesOfOccurrence.remove(id);
        } else if (!newRule && task.contains(QStringLiteral("recurrence"))) {
            ruleChange = RuleChange::removed;
            task.remove(QStringLiteral("recurrence"));
        }
    }
    // Must be stored before the calls below, which work on the list and not on this copy.
    account.tasks[index] = task;
    if (ruleChange == RuleChange::changed)
        restartSeries(account, id);
    else if (ruleChange == RuleChange::removed)
        endSeries(account, id, day);
    return json(taskReply(account.tasks.at(indexOfId(account.tasks, id))));
}

LocalService::Reply LocalService::deleteTask(Call &call)
{
    Account &account = *call.account;
    const qsizetype index = indexOfId(account.tasks, call.taskId);
    if (index < 0)
        return failure(404, taskGoneText);
    const auto version = integer(call.body, QStringLiteral("version"));
    if (!version)
        return failure(400, badRequestText);
    if (*version != versionOf(account.tasks.at(index)))
        return failure(409, staleText);
    const QJsonObject task = account.tasks.at(index);
    // Runs while the series is still listed: later open occurrences go and the rest become
    // inactive. Deleting a single occurrence leaves its series running.
    if (ruleOf(task))
        endSeries(account, call.taskId, task.value(QStringLiteral("day")).toString());
    // The earlier index may no longer fit after endSeries, which keeps the series itself, so its
    // position is searched again.
    account.tasks.removeAt(indexOfId(account.tasks, call.taskId));
    forgetTaskIds(account);
    account.seriesOfOccurrence.remove(call.taskId);
    return ok();
}
