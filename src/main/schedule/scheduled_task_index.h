#pragma once

// The model's items grouped by plan scope and by their day key (the key of the start of their
// period), rebuilt in one pass only when the model's task revision moves. Nothing is filtered:
// hidden, done, repeating items and items being deleted are all indexed, in the model's order.
// The main screen reads it through CalendarViewport; the desktop widget may keep one of its own.

#include "model/orv_records.h"

#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <optional>

class ScheduledTaskIndex
{
public:
    using DayTasks = QHash<QString, QList<OrvTask>>;
    using DayPositions = QHash<QString, QList<qsizetype>>;

    // Rebuilds from `tasks` unless the index was built from this very revision; true when it did.
    bool refresh(const QList<OrvTask> &tasks, qint64 revision);

    // The items of the scope whose day key is `dayKey`, in the model's order; empty when none.
    QList<OrvTask> tasks(PlanScope scope, const QString &dayKey) const;
    // Every period of the scope: day key → the positions of its items in the indexed list.
    const DayPositions &scope(PlanScope scope) const { return m_positions[size_t(scope.value())]; }

    // The revision the index was built from; none before the first build.
    std::optional<qint64> revision() const { return m_revision; }

private:
    // The list indexed, shared with the model's. A build records positions only; a period's
    // items are copied out when it is first asked for, so that a large schedule's first build
    // does not copy every task while the screen waits for it.
    QList<OrvTask> m_tasks;
    std::array<DayPositions, 3> m_positions;
    mutable std::array<DayTasks, 3> m_periods;
    std::optional<qint64> m_revision;
};
