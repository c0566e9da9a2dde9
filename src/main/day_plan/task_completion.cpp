#include "main/day_plan/task_completion.h"

#include "main/day_plan/orv_task_row_style.h"
#include "main/state/item_action_state.h"
#include "model/orv_model.h"
#include "settings/native_task_settings_menu.h"

#include <QJsonObject>
#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Whether a click on a generated row still matches the occurrence the model holds: not deleted,
// same version; without a stored record the row must still be the unsaved one (version 0).
bool occurrenceMatches(const OrvModel &model, const OrvTask &row)
{
    const auto &occurrences = model.anniversaryOccurrences();
    const auto found = occurrences.constFind(row.id);
    if (found == occurrences.cend())
        return row.version == 0;
    return !found->deleted.value_or(false) && found->version == row.version;
}

} // namespace

// The model lives as long as the app's root view, but a test may end it while a toggle or a save
// waits: the coroutines keep a QPointer to it.

orv::GuardedTask<> TaskCompletion::toggleTaskCompletion(OrvTask task, bool anniversary) const
{
    return toggle(m_context.itemActions, m_context.model, std::move(task), anniversary);
}

orv::GuardedTask<> TaskCompletion::toggle(ItemActionState *actions, QPointer<OrvModel> model, OrvTask task,
                                          bool anniversary)
{
    if (!actions || !model || !actions->insertPendingCompletion(task.id))
        co_return;

    const bool idle = co_await model->waitUntilIdle();
    if (idle && model && model->profile()) {
        if (anniversary) {
            if (occurrenceMatches(*model, task)) {
                QJsonObject fields;
                fields.insert(u"done"_s, !task.done);
                co_await model->changeAnniversaryOccurrence(task, fields);
            }
        } else {
            const QList<OrvTask> &tasks = model->tasks();
            const auto held = std::find_if(tasks.cbegin(), tasks.cend(),
                                           [&task](const OrvTask &candidate) { return candidate.id == task.id; });
            if (held != tasks.cend() && held->done == task.done) {
                const OrvTask current = *held;
                co_await model->update(current, std::nullopt, !task.done);
            }
        }
    }

    actions->removePendingCompletion(task.id);
}

QCoro::Task<> TaskCompletion::saveSettings(OrvTask task, bool hidden, std::optional<QString> calendarID,
                                           std::optional<NativeRepeatRule> rule) const
{
    // The header month's key, taken now (only an ordinary item's save sends it).
    return save(m_context.model, m_context.headerMonthKey(), std::move(task), hidden, std::move(calendarID),
                std::move(rule));
}

QCoro::Task<> TaskCompletion::save(QPointer<OrvModel> model, QString month, OrvTask task, bool hidden,
                                   std::optional<QString> calendarID, std::optional<NativeRepeatRule> rule)
{
    if (!model)
        co_return;
    if (task.isGeneratedAnniversary()) {
        // The anniversary menu offers only the picture visibility.
        QJsonObject fields;
        fields.insert(u"hidden"_s, hidden);
        co_await model->changeAnniversaryOccurrence(task, fields);
        co_return;
    }
    const bool idle = co_await model->waitUntilIdle();
    if (!idle || !model)
        co_return;
    co_await model->saveSettings(task, hidden, calendarID, rule, month, false);
}

void TaskCompletion::requestDelete(const OrvTask &task) const
{
    if (m_context.itemActions)
        m_context.itemActions->setDeletingTask(task);
}

void TaskCompletion::requestStop(const OrvTask &task) const
{
    if (m_context.itemActions)
        m_context.itemActions->setStoppingRecurrence(task);
}

NativeTaskSettingsMenu TaskCompletion::settingsMenu(const OrvTask &task) const
{
    const TaskCompletion actions = *this;
    return NativeTaskSettingsMenu(
        task, m_context.model->calendars(), OrvTaskRowStyle::isAnniversary(task),
        [actions, task](bool hidden, std::optional<QString> calendarID, std::optional<NativeRepeatRule> rule) {
            actions.saveSettings(task, hidden, std::move(calendarID), std::move(rule));
        },
        [actions, task] { actions.requestDelete(task); }, [actions, task] { actions.requestStop(task); });
}
