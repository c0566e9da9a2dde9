#pragma once

// The model's items grouped by plan scope and by their day key (the key of the start of their
// period), rebuilt only when the model's task revision moves. Nothing is filtered: hidden, done,
// repeating items and items being deleted are all indexed, in the model's order.
// The model keeps one for its tasks (OrvModel::scheduledTaskIndex()); the main screen (through
// CalendarViewport) and the desktop widget read that one. A snapshot's grouping is made where the
// snapshot is decoded, off the UI thread (OrvTaskList::positions); a list the model changed
// itself is grouped when the index is first read after the change.

#include "model/orv_records.h"

#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <optional>

// The positions of a task list's items, by plan scope and day key, in the list's order.
struct ScheduledTaskPositions
{
    using DayPositions = QHash<QString, QList<qsizetype>>;

    std::array<DayPositions, 3> byScope;
    qsizetype count = 0; // the items of the list they were made from

    // One pass over `tasks`.
    static ScheduledTaskPositions of(const QList<OrvTask> &tasks);
};

class ScheduledTaskIndex
{
public:
    using DayTasks = QHash<QString, QList<OrvTask>>;
    using DayPositions = ScheduledTaskPositions::DayPositions;

    // Rebuilds from `tasks` unless the index was built from this very revision; true when it did.
    // `positions`, when given, are those of `tasks`, already grouped (made from a list of another
    // length, they are made again).
    bool refresh(const QList<OrvTask> &tasks, qint64 revision,
                 std::shared_ptr<const ScheduledTaskPositions> positions = {});

    // The items of the scope whose day key is `dayKey`, in the model's order; empty when none.
    QList<OrvTask> tasks(PlanScope scope, const QString &dayKey) const;
    // Every period of the scope: day key → the positions of its items in the indexed list.
    const DayPositions &scope(PlanScope scope) const;

    // The revision the index was built from; none before the first build and after clear().
    std::optional<qint64> revision() const { return m_revision; }
    // Lets go of the list indexed and of the index, until the next refresh().
    void clear();

private:
    // The list indexed, shared with the model's. A build records positions only; a period's
    // items are copied out when it is first asked for, so that a large schedule's first build
    // does not copy every task while the screen waits for it.
    QList<OrvTask> m_tasks;
    std::shared_ptr<const ScheduledTaskPositions> m_positions;
    mutable std::array<DayTasks, 3> m_periods;
    std::optional<qint64> m_revision;
};
