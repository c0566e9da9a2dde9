#pragma once

// The actions on single items of the day plan: completions and deletions under way, and the
// item whose delete or stop-repeat confirmation is shown. Each set guards its action against
// running twice for one item.
//
// pendingTaskDeletions is read widely: the plan cards, the day cache (as excluded ids), the search
// and the plan picture leave its items out.

#include "main/state/state_group.h"
#include "model/orv_records.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class ItemActionState final : public StateGroup
{
    Q_OBJECT
public:
    using StateGroup::StateGroup;

    // Items whose completion toggle runs.
    const QSet<QString> &pendingCompletions() const { return m_pendingCompletions; }
    void setPendingCompletions(QSet<QString> ids) { set(m_pendingCompletions, std::move(ids)); }
    // Adds or removes one id; false when the set already was that way.
    bool insertPendingCompletion(const QString &id) { return edit(m_pendingCompletions, id, true); }
    bool removePendingCompletion(const QString &id) { return edit(m_pendingCompletions, id, false); }

    // Item whose delete confirmation is shown.
    const std::optional<OrvTask> &deletingTask() const { return m_deletingTask; }
    void setDeletingTask(std::optional<OrvTask> task) { set(m_deletingTask, std::move(task)); }

    // Items being deleted.
    const QSet<QString> &pendingTaskDeletions() const { return m_pendingTaskDeletions; }
    void setPendingTaskDeletions(QSet<QString> ids)
    {
        if (mainscreen::assign(m_pendingTaskDeletions, std::move(ids)))
            deletionsMoved();
    }
    bool insertPendingDeletion(const QString &id)
    {
        if (m_pendingTaskDeletions.contains(id))
            return false;
        m_pendingTaskDeletions.insert(id);
        deletionsMoved();
        return true;
    }
    bool removePendingDeletion(const QString &id)
    {
        if (!m_pendingTaskDeletions.remove(id))
            return false;
        deletionsMoved();
        return true;
    }

    // Item whose stop-repeat confirmation is shown.
    const std::optional<OrvTask> &stoppingRecurrence() const { return m_stoppingRecurrence; }
    void setStoppingRecurrence(std::optional<OrvTask> task) { set(m_stoppingRecurrence, std::move(task)); }

Q_SIGNALS:
    // The pending deletions moved; runs before changed().
    void pendingTaskDeletionsChanged();

private:
    bool edit(QSet<QString> &ids, const QString &id, bool present)
    {
        if (ids.contains(id) == present)
            return false;
        if (present)
            ids.insert(id);
        else
            ids.remove(id);
        Q_EMIT changed();
        return true;
    }
    void deletionsMoved()
    {
        Q_EMIT pendingTaskDeletionsChanged();
        Q_EMIT changed();
    }

    QSet<QString> m_pendingCompletions;
    std::optional<OrvTask> m_deletingTask;
    QSet<QString> m_pendingTaskDeletions;
    std::optional<OrvTask> m_stoppingRecurrence;
};
