#pragma once

// The drafts of the day plan's editors: the open inline add field and its save queue, the focus
// key of the focused day-plan field, and the in-place title editor with its saves in flight and
// its failed edits. The inline entry and title editing controllers own the rules; the plan cards
// read it.

#include "main/state/main_screen_types.h"
#include "main/state/state_group.h"
#include "model/orv_records.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class DayPlanEditState final : public StateGroup
{
    Q_OBJECT
public:
    using StateGroup::StateGroup;

    // The card whose inline add field is open.
    const std::optional<InlineTarget> &inlineTarget() const { return m_inlineTarget; }
    void setInlineTarget(std::optional<InlineTarget> target) { set(m_inlineTarget, std::move(target)); }

    // Text of the open inline add field.
    const QString &inlineText() const { return m_inlineText; }
    void setInlineText(QString text) { set(m_inlineText, std::move(text)); }

    // New items waiting for their upload, or failed, oldest first.
    const QList<InlineSave> &inlineQueue() const { return m_inlineQueue; }
    void setInlineQueue(QList<InlineSave> queue) { set(m_inlineQueue, std::move(queue)); }

    // The queue's uploader runs.
    bool drainingInline() const { return m_drainingInline; }
    void setDrainingInline(bool draining) { set(m_drainingInline, draining); }

    // Key of the focused day-plan field (InlineTarget::focusKey(), or titleEditorFocusKey() of
    // the item being edited); none when no day-plan field has the focus. Setting it asks the
    // field to take the focus; the field writes it back when the user moves the focus.
    const std::optional<QString> &focusedInline() const { return m_focusedInline; }
    void setFocusedInline(std::optional<QString> key)
    {
        const std::optional<QString> old = m_focusedInline;
        if (!mainscreen::assign(m_focusedInline, std::move(key)))
            return;
        Q_EMIT focusedInlineChanged(old, m_focusedInline);
        Q_EMIT changed();
    }

    // The item whose title is being edited in place, and the editor's text.
    const std::optional<OrvTask> &editingExistingTask() const { return m_editingExistingTask; }
    void setEditingExistingTask(std::optional<OrvTask> task) { set(m_editingExistingTask, std::move(task)); }
    const QString &existingTitle() const { return m_existingTitle; }
    void setExistingTitle(QString title) { set(m_existingTitle, std::move(title)); }

    // Title saves in flight (task id → title; rows show this title) and title edits that failed
    // or conflicted (task id → title).
    const QHash<QString, QString> &pendingTaskTitles() const { return m_pendingTaskTitles; }
    void setPendingTaskTitles(QHash<QString, QString> titles) { set(m_pendingTaskTitles, std::move(titles)); }
    const QHash<QString, QString> &failedTaskTitles() const { return m_failedTaskTitles; }
    void setFailedTaskTitles(QHash<QString, QString> titles) { set(m_failedTaskTitles, std::move(titles)); }

Q_SIGNALS:
    // The focus key moved; runs before changed().
    void focusedInlineChanged(const std::optional<QString> &old, const std::optional<QString> &now);

private:

    std::optional<InlineTarget> m_inlineTarget;
    QString m_inlineText;
    QList<InlineSave> m_inlineQueue;
    bool m_drainingInline = false;
    std::optional<QString> m_focusedInline;
    std::optional<OrvTask> m_editingExistingTask;
    QString m_existingTitle;
    QHash<QString, QString> m_pendingTaskTitles;
    QHash<QString, QString> m_failedTaskTitles;
};
