#include "main/schedule/scheduled_task_index.h"

bool ScheduledTaskIndex::refresh(const QList<OrvTask> &tasks, qint64 revision)
{
    if (m_revision == revision)
        return false;
    m_revision = revision;
    std::array<DayTasks, 3> index;
    for (const OrvTask &task : tasks)
        index[size_t(task.scope.value())][task.day].append(task);
    m_byScope = std::move(index);
    return true;
}

QList<OrvTask> ScheduledTaskIndex::tasks(PlanScope scope, const QString &dayKey) const
{
    return m_byScope[size_t(scope.value())].value(dayKey);
}
