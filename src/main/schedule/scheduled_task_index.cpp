#include "main/schedule/scheduled_task_index.h"

bool ScheduledTaskIndex::refresh(const QList<OrvTask> &tasks, qint64 revision)
{
    if (m_revision == revision)
        return false;
    m_revision = revision;
    // Positions first, then each period's list copied at its final size: appending the tasks
    // one by one would copy every list's tasks again each time it grows.
    std::array<QHash<QString, QList<qsizetype>>, 3> positions;
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        const OrvTask &task = tasks.at(i);
        positions[size_t(task.scope.value())][task.day].append(i);
    }
    std::array<DayTasks, 3> index;
    for (size_t scope = 0; scope < positions.size(); ++scope) {
        index[scope].reserve(positions[scope].size());
        for (auto period = positions[scope].cbegin(); period != positions[scope].cend(); ++period) {
            QList<OrvTask> &items = index[scope][period.key()];
            items.reserve(period.value().size());
            for (const qsizetype i : period.value())
                items.append(tasks.at(i));
        }
    }
    m_byScope = std::move(index);
    return true;
}

QList<OrvTask> ScheduledTaskIndex::tasks(PlanScope scope, const QString &dayKey) const
{
    return m_byScope[size_t(scope.value())].value(dayKey);
}
