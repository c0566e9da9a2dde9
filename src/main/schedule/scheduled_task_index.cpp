/*
 * Groups tasks in two stages: refresh() notes positions in the held list, and tasks() turns them
 * into items on request and keeps the result. The list, positions and built periods are replaced
 * together, because a position has meaning only in the list it was counted in.
 */
#include "main/schedule/scheduled_task_index.h"

#include "model/deferred_release.h"

bool ScheduledTaskIndex::refresh(const QList<OrvTask> &tasks, qint64 revision)
{
    if (m_revision == revision)
        return false;
    m_revision = revision;
    std::array<DayPositions, 3> positions;
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        const OrvTask &task = tasks.at(i);
        positions[size_t(task.scope.value())][task.day].append(i);
    }
    // The model has let go of the previous list: it is freed here, in pieces.
    orv::releaseInPieces(std::exchange(m_tasks, tasks));
    m_positions = std::move(positions);
    m_periods = {};
    return true;
}

QList<OrvTask> ScheduledTaskIndex::tasks(PlanScope scope, const QString &dayKey) const
{
    // This const method fills a mutable cache, so simultaneous calls on one index need outside
    // locking.
    DayTasks &periods = m_periods[size_t(scope.value())];
    const auto built = periods.constFind(dayKey);
    if (built != periods.cend())
        return built.value();
    const DayPositions &positions = m_positions[size_t(scope.value())];
    const auto found = positions.constFind(dayKey);
    if (found == positions.cend())
        return {};
    QList<OrvTask> items;
    items.reserve(found.value().size());
    for (const qsizetype i : found.value())
        items.append(m_tasks.at(i));
    periods.insert(dayKey, items);
    return items;
}
