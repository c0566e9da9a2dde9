#pragma once

// The two destructive actions on a planned item, confirmed in an alert over the main screen:
// "删除事项？" while deletingTask is set and "取消这次之后的循环？" while stoppingRecurrence is set
// (the row menu sets them). Closing an alert in any way clears its field; Escape and the cancel
// button do nothing else.
//
// Delete: the item's id joins pendingTaskDeletions (a second delete of an id under way sends
// nothing), which hides it from the cards, the calendar, the search and the picture while its
// request runs; a generated anniversary row is marked deleted instead of deleted. The id leaves the
// set whatever the outcome; a refusal that left no message of its own shows
// "删除没有成功，事项已恢复。" unless the user is signed out by then.
// Stop repeating: the series ends after this item through the model's task-settings save with
// the header month, taken before any waiting.
//
// Neither task is tied to its alert: closing the alert, moving to the calendar or another day
// does not stop it, and the model's request runs to its end even when this host goes. A delete
// belongs to the screen's ItemActionState, whose pending deletions it keeps: it ends at its wait
// only when that state goes. Made once by the main screen (slot confirmationHost).

#include "controls/native_alert.h"
#include "main/state/main_screen_context.h"
#include "model/guarded_task.h"

#include <QObject>
#include <QPointer>

class TaskConfirmations final : public QObject
{
    Q_OBJECT
public:
    static inline const QString restoredText = QStringLiteral("删除没有成功，事项已恢复。");
    static inline const QString stopMessage =
        QStringLiteral("保留这条和之前的事项，删除这个系列之后已生成的事项。");

    // `screen` parents the alerts.
    TaskConfirmations(const MainScreenContext &context, QWidget *screen);

    NativeAlert *deleteAlert() const { return m_deleteAlert; }
    NativeAlert *stopAlert() const { return m_stopAlert; }

    // "删除": hides the item and deletes it.
    orv::GuardedTask<> deleteTask(OrvTask task);
    // "取消循环": ends the item's series after it.
    orv::GuardedTask<> stopRecurrence(OrvTask task);

private:
    // The delete as a task of the state whose pending deletions it keeps.
    static orv::GuardedTask<> deleteTaskOf(ItemActionState *state, QPointer<OrvModel> model, OrvTask task);
    void stateChanged();
    NativeAlert *present(const OrvTask &task, bool deleting);

    const MainScreenContext m_context;
    QPointer<QWidget> m_screen;
    QPointer<NativeAlert> m_deleteAlert;
    QPointer<NativeAlert> m_stopAlert;
    std::optional<OrvTask> m_deleteShown;
    std::optional<OrvTask> m_stopShown;
};
