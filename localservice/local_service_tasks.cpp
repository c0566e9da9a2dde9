// The task list, single tasks and the expansion of repeating tasks into months.

#include "localservice/local_service.h"

#include "localservice/local_service_support.h"
#include "localservice/recurrence_expansion.h"

#include <QJsonArray>

using namespace LocalServiceSupport;

namespace {

QJsonArray array(const QList<QJsonObject> &objects)
{
    QJsonArray list;
    for (const QJsonObject &object : objects)
        list.append(object);
    return list;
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
    if (account.preferences)
        list.insert(QStringLiteral("preferences"), *account.preferences);
    return json(list);
}

LocalService::Reply LocalService::listTasks(Call &call)
{
    return snapshot(*call.account);
}
