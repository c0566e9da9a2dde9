#pragma once

// The daily summaries being written: unsaved drafts per day, the running delayed saves per day,
// and the day whose overwrite question is shown. The summary controller owns the rules.

#include "main/state/main_screen_types.h"
#include "main/state/state_group.h"

#include <QHash>
#include <QString>

#include <optional>
#include <stop_token>

class SummaryState final : public StateGroup
{
    Q_OBJECT
public:
    using StateGroup::StateGroup;

    // Unsaved daily summaries: day key → draft.
    const QHash<QString, SummaryDraft> &summaryDrafts() const { return m_summaryDrafts; }
    void setSummaryDrafts(QHash<QString, SummaryDraft> drafts) { set(m_summaryDrafts, std::move(drafts)); }

    // Running summary saves: day key → the stop source of the running save (cancelling one is
    // request_stop()).
    const QHash<QString, std::stop_source> &summarySaveTasks() const { return m_summarySaveTasks; }
    void setSummarySaveTasks(QHash<QString, std::stop_source> tasks) { set(m_summarySaveTasks, std::move(tasks)); }
    // Cancels every running save, then forgets them.
    void cancelSummarySaveTasks()
    {
        for (std::stop_source &task : m_summarySaveTasks)
            task.request_stop();
        set(m_summarySaveTasks, QHash<QString, std::stop_source>());
    }

    // Day key whose summary conflict alert is shown.
    const std::optional<QString> &summaryConflictDay() const { return m_summaryConflictDay; }
    void setSummaryConflictDay(std::optional<QString> day) { set(m_summaryConflictDay, std::move(day)); }

private:
    QHash<QString, SummaryDraft> m_summaryDrafts;
    QHash<QString, std::stop_source> m_summarySaveTasks;
    std::optional<QString> m_summaryConflictDay;
};
