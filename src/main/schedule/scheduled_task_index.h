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

    // Rebuilds from `tasks` unless the index was built from this very revision; true when it did.
    bool refresh(const QList<OrvTask> &tasks, qint64 revision);

    // The items of the scope whose day key is `dayKey`, in the model's order; empty when none.
    QList<OrvTask> tasks(PlanScope scope, const QString &dayKey) const;
    // Every period of the scope: day key → items.
    const DayTasks &scope(PlanScope scope) const { return m_byScope[size_t(scope.value())]; }

    // The revision the index was built from; none before the first build.
    std::optional<qint64> revision() const { return m_revision; }

private:
    std::array<DayTasks, 3> m_byScope;
    std::optional<qint64> m_revision;
};
