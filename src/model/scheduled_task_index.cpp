/*
 * Groups a task list into positions by scope and day, then copies out one day's items when they
 * are asked for. refresh() replaces the list, its positions and the cached days together, since
 * positions mean nothing against another list. tasks() writes that cache although it is const, so
 * two threads must not call it at once.
 */
#include "model/scheduled_task_index.h"

#include "model/deferred_release.h"

ScheduledTaskPositions ScheduledTaskPositions::of(const QList<OrvTask> &tasks)
{
    ScheduledTaskPositions positions;
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        const OrvTask &task = tasks.at(i);
        positions.byScope[size_t(task.scope.value())][task.day].append(i);
    }
    positions.count = tasks.size();
    return positions;
}

bool ScheduledTaskIndex::refresh(const QList<OrvTask> &tasks, qint64 revision,
                                 std::shared_ptr<const ScheduledTaskPositions> positions)
{
    if (m_revision == revision)
        return false;
    m_revision = revision;
    // Lengths are compared, not contents: the caller must pass positions made from this very list,
    // or lookups return the wrong items.
    if (!positions || positions->count != tasks.size())
        positions = std::make_shared<const ScheduledTaskPositions>(ScheduledTaskPositions::of(tasks));
    // The model has let go of the previous list: it is freed here, in pieces.
    orv::releaseInPieces(std::exchange(m_tasks, tasks));
    m_positions = std::move(positions);
    m_periods = {};
    return true;
}

const ScheduledTaskIndex::DayPositions &ScheduledTaskIndex::scope(PlanScope scope) const
{
    static const DayPositions none;
    return m_positions ? m_positions->byScope[size_t(scope.value())] : none;
}

QList<OrvTask> ScheduledTaskIndex::tasks(PlanScope scope, const QString &dayKey) const
{
    DayTasks &periods = m_periods[size_t(scope.value())];
    const auto built = periods.constFind(dayKey);
    if (built != periods.cend())
        return built.value();
    const DayPositions &positions = this->scope(scope);
    const auto found = positions.constFind(dayKey);
    // A day without items returns before the insert, so asking for empty days does not grow the
    // cache.
    if (found == positions.cend())
        return {};
    QList<OrvTask> items;
    items.reserve(found.value().size());
    for (const qsizetype i : found.value())
        items.append(m_tasks.at(i));
    periods.insert(dayKey, items);
    return items;
}

void ScheduledTaskIndex::clear()
{
    // An empty revision equals no number, so the next refresh() rebuilds even for the revision
    // just dropped.
    m_revision.reset();
    orv::releaseInPieces(std::exchange(m_tasks, {}));
    m_positions.reset();
    m_periods = {};
}
