/*
 * Moves an item's title between three places in DayPlanEditState: the open editor's text, the
 * pending map while a save runs, and the failed map when the text could not be stored. beginEdit()
 * commits whatever is open before it fills the editor. commitExistingTask() keeps the editor open,
 * parks the text, starts a save or drops the edit. save() settles the pending entry after its
 * waits.
 */
#include "main/day_plan/title_editing.h"

#include "main/day_plan/inline_entry.h"
#include "main/state/day_plan_edit_state.h"
#include "main/state/main_screen_operations.h"
#include "model/orv_model.h"
#include "model/text_limits.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using TitleMap = QHash<QString, QString>;

// Sets or removes one item's title in one of the editor's maps.
void editTitles(DayPlanEditState *state, const TitleMap &(DayPlanEditState::*get)() const,
                void (DayPlanEditState::*put)(TitleMap), const QString &id, const std::optional<QString> &title)
{
    // The getter gives a const reference, so the change is made on a copy and the whole map goes
    // back through the setter.
    TitleMap titles = (state->*get)();
    if (title)
        titles.insert(id, *title);
    else
        titles.remove(id);
    (state->*put)(std::move(titles));
}

void setPending(DayPlanEditState *state, const QString &id, const std::optional<QString> &title)
{
    editTitles(state, &DayPlanEditState::pendingTaskTitles, &DayPlanEditState::setPendingTaskTitles, id, title);
}

void setFailed(DayPlanEditState *state, const QString &id, const std::optional<QString> &title)
{
    editTitles(state, &DayPlanEditState::failedTaskTitles, &DayPlanEditState::setFailedTaskTitles, id, title);
}

} // namespace

TitleEditing::TitleEditing(const MainScreenContext &context, QObject *parent)
    : QObject(parent), m_context(context)
{
}

QString TitleEditing::conflictMessage()
{
    return u"事项已在另一台设备上更新。再次点开可查看尚未保存的编辑。"_s;
}

QString TitleEditing::titleHint(const QString &taskID) const
{
    return m_context.dayPlanEdit->failedTaskTitles().contains(taskID) ? u"恢复尚未保存的编辑"_s : u"编辑事项"_s;
}

void TitleEditing::beginEdit(const OrvTask &task)
{
    DayPlanEditState *state = m_context.dayPlanEdit;
    if (state->pendingTaskTitles().contains(task.id))
        return;
    // Either commit may leave its editor open, for example when a title is over the limit and
    // still has the focus. The check below then gives up the new edit rather than overwriting that
    // text.
    commitExistingTask();
    m_context.operations->runCommitInline(false);
    if (state->editingExistingTask() || state->inlineTarget())
        return;
    // The text is in place before the item marks the editor as open, so nothing reacting to the
    // opening reads the previous editor's text.
    state->setExistingTitle(state->failedTaskTitles().value(task.id, task.title));
    state->setEditingExistingTask(task);
    focusSoon(task.id);
}

void TitleEditing::focusSoon(const QString &taskID)
{
    QTimer::singleShot(0, this, [this, taskID] {
        // By the next turn the editor may have closed or moved to another item, so the key is set
        // only if this item is still being edited.
        const std::optional<OrvTask> &editing = m_context.dayPlanEdit->editingExistingTask();
        if (editing && editing->id == taskID)
            m_context.dayPlanEdit->setFocusedInline(titleEditorFocusKey(taskID));
    });
}

void TitleEditing::commitExistingTask()
{
    DayPlanEditState *state = m_context.dayPlanEdit;
    if (!state->editingExistingTask())
        return;
    // Copied, because the optional is cleared below while the item is still needed.
    const OrvTask edited = *state->editingExistingTask();
    const QString key = titleEditorFocusKey(edited.id);
    const QString title = state->existingTitle().trimmed();

    if (TextLimits::tooLong(TextLimits::taskTitle, title)) {
        m_context.model->setMessage(InlineEntry::overLimitMessage());
        // With the focus still on the editor, it stays open for correction. Once the focus has
        // gone elsewhere, the text is parked as failed and the editor closes.
        if (state->focusedInline() == key)
            return;
        setFailed(state, edited.id, title);
        state->setEditingExistingTask(std::nullopt);
        return;
    }

    // The editor closes before its focus key is cleared, so a commit set off by the lost key finds
    // nothing open and returns.
    state->setEditingExistingTask(std::nullopt);
    if (state->focusedInline() == key)
        state->setFocusedInline(std::nullopt);
    const std::optional<OrvProfile> &profile = m_context.model->profile();
    if (!title.isEmpty() && title != edited.title && profile) {
        setPending(state, edited.id, title);
        setFailed(state, edited.id, std::nullopt);
        save(edited, title, profile->account);
        return;
    }
    // Reached with an empty or unchanged title, or without a profile. Earlier unsaved text goes
    // too: with "A" stored and "B" kept, typing "A" again drops "B".
    setFailed(state, edited.id, std::nullopt);
}

orv::GuardedTask<> TitleEditing::save(OrvTask edited, QString title, QString account)
{
    // The state and the model can go away during the waits, so both are held weakly and checked
    // after each one. A changed account also ends the work, leaving the new session's state alone.
    QPointer<DayPlanEditState> state = m_context.dayPlanEdit;
    QPointer<OrvModel> model = m_context.model;
    co_await model->waitUntilIdle();
    auto sameAccount = [&] { return model && model->profile() && model->profile()->account == account; };
    if (!state || !sameAccount())
        co_return;

    const QList<OrvTask> &tasks = model->tasks();
    const auto current = std::find_if(tasks.begin(), tasks.end(), [&](const OrvTask &t) { return t.id == edited.id; });
    // Compared with the title the edit began from: if "A" was edited to "B" and the list now holds
    // "C", nothing is written and "B" moves to the failed map.
    if (current == tasks.end() || current->title != edited.title) {
        model->setMessage(conflictMessage());
        setPending(state, edited.id, std::nullopt);
        setFailed(state, edited.id, title);
        co_return;
    }
    // Copied out of the list, which may change while the update runs.
    const OrvTask latest = *current;
    const bool saved = co_await model->update(latest, title, std::nullopt);
    if (!state || !sameAccount())
        co_return;
    setPending(state, edited.id, std::nullopt);
    if (!saved)
        setFailed(state, edited.id, title);
}
