/*
 * Keeps two alerts in step with two fields of ItemActionState and runs the matching request once
 * one is accepted. A field's change reaches stateChanged(), which opens, replaces or closes the
 * alert; an alert closed by the user clears its field in turn. The slots m_deleteAlert and
 * m_stopAlert tell the two directions apart: whoever begins the closing empties the slot first, so
 * the other side finds nothing left to do.
 */
#include "main/actions/task_confirmations.h"

#include "main/state/item_action_state.h"
#include "model/orv_model.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

TaskConfirmations::TaskConfirmations(const MainScreenContext &context, QWidget *screen)
    : QObject(screen), m_context(context), m_screen(screen)
{
    connect(m_context.itemActions, &StateGroup::changed, this, &TaskConfirmations::stateChanged);
    // Picks up a field that was set before this object existed.
    stateChanged();
}

void TaskConfirmations::stateChanged()
{
    const ItemActionState &state = *m_context.itemActions;
    // An alert shows exactly its field's item: a change of item replaces it, none closes it.
    if (m_deleteAlert && state.deletingTask() != m_deleteShown) {
        // reject() emits finished at once. With the slot still filled, the handler in present()
        // would clear the field, which may already hold the next item.
        NativeAlert *old = m_deleteAlert;
        m_deleteAlert = nullptr;
        old->reject();
    }
    if (m_stopAlert && state.stoppingRecurrence() != m_stopShown) {
        NativeAlert *old = m_stopAlert;
        m_stopAlert = nullptr;
        old->reject();
    }
    // Comes after the closings above, so an item that changed gets its new alert in the same pass.
    if (state.deletingTask() && !m_deleteAlert) {
        m_deleteShown = state.deletingTask();
        m_deleteAlert = present(*m_deleteShown, true);
    }
    if (state.stoppingRecurrence() && !m_stopAlert) {
        m_stopShown = state.stoppingRecurrence();
        m_stopAlert = present(*m_stopShown, false);
    }
}

NativeAlert *TaskConfirmations::present(const OrvTask &task, bool deleting)
{
    QWidget *parent = m_screen ? m_screen->window() : nullptr;
    // The item's title is shown as typed.
    auto *alert = deleting ? new NativeAlert(u"删除事项？"_s, task.title, u"删除"_s,
                                             NativeAlert::ConfirmRole::destructive, u"取消"_s, parent)
                           : new NativeAlert(u"取消这次之后的循环？"_s, stopMessage, u"取消循环"_s,
                                             NativeAlert::ConfirmRole::destructive, u"保留循环"_s, parent);
    alert->setObjectName(deleting ? u"deleteTaskAlert"_s : u"stopRecurrenceAlert"_s);
    // The item is captured by value because its field is cleared below before the request is made.
    connect(alert, &QDialog::finished, this, [this, alert, task, deleting](int result) {
        QPointer<NativeAlert> &slot = deleting ? m_deleteAlert : m_stopAlert;
        if (slot != alert)
            return; // replaced or closed from the state: the field is already right
        // Emptied before the field is cleared: stateChanged() would otherwise see an alert without
        // its item and reject it again.
        slot = nullptr;
        if (deleting)
            m_context.itemActions->setDeletingTask(std::nullopt);
        else
            m_context.itemActions->setStoppingRecurrence(std::nullopt);
        if (result != QDialog::Accepted)
            return;
        if (deleting)
            deleteTask(task);
        else
            stopRecurrence(task);
    });
    alert->open();
    return alert;
}

orv::GuardedTask<> TaskConfirmations::deleteTask(OrvTask task)
{
    return deleteTaskOf(m_context.itemActions, m_context.model, std::move(task));
}

orv::GuardedTask<> TaskConfirmations::deleteTaskOf(ItemActionState *state, QPointer<OrvModel> model, OrvTask task)
{
    if (!state->insertPendingDeletion(task.id))
        co_return;
    bool ok = false;
    if (task.isGeneratedAnniversary()) {
        QJsonObject deleted;
        deleted.insert(u"deleted"_s, true);
        ok = co_await model->changeAnniversaryOccurrence(task, deleted);
    } else {
        ok = co_await model->deleteTask(task);
    }
    // Taken out before the outcome is looked at, so after a refusal the item is no longer held
    // back as pending.
    state->removePendingDeletion(task.id);
    // A message the model set itself is kept; an unset and an empty one both count as none.
    if (!ok && model && model->profile() && model->message().value_or(QString()).isEmpty())
        model->setMessage(restoredText);
}

orv::GuardedTask<> TaskConfirmations::stopRecurrence(OrvTask task)
{
    // The month on screen now, before any waiting.
    const QString month = m_context.headerMonthKey();
    QPointer<OrvModel> model = m_context.model;
    // The hidden flag and the calendar go back with the values the item already has, an unset flag
    // as false.
    co_await model->saveSettings(task, task.hidden.value_or(false), task.calendarID, std::nullopt, month, true);
}
