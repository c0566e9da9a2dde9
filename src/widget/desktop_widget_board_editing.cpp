// The board's changes: drafts, saving, completion, deletion and the anniversary behind a
// generated row. Every change goes through change(), one at a time.

#include "widget/desktop_widget_board.h"

#include "model/orv_model.h"
#include "model/text_limits.h"

#include <QTimer>

#include <algorithm>

namespace {

// Open drafts live in m_drafts, keyed by slot. saveDraft() either sends one at once or queues its
// slot in m_savesAfterChange. send() turns a draft into a model call and hands it to change(),
// which holds m_isSaving while it waits for an idle model and runs the call, then schedules the
// queue for a later event-loop turn. Completion, deletion and anniversary edits use change()
// directly and are not queued: one that arrives while another change runs is refused. Tasks are
// looked up again by id because the model's copy may change while a draft is open.
std::optional<OrvTask> currentTask(const OrvModel *model, const QString &id)
{
    if (!model)
        return std::nullopt;
    for (const OrvTask &task : model->tasks()) {
        if (task.id == id)
            return task;
    }
    return std::nullopt;
}

// Gives the lambda in onModel(), which is no coroutine itself, a task that yields false.
QCoro::Task<bool> failed()
{
    co_return false;
}

// An operation on the model for change(); it fails when the model is gone.
template <typename Call>
std::function<QCoro::Task<bool>()> onModel(QPointer<OrvModel> model, Call call)
{
    // The model is tested when the operation runs, not when it is built, since change() may wait a
    // while in between.
    return [model, call]() -> QCoro::Task<bool> {
        if (!model)
            return failed();
        return call(*model);
    };
}

} // namespace

// One draft per slot: a second call for an open slot returns the same id and keeps the text typed
// so far, ignoring the task passed in.
QUuid DesktopWidgetBoard::beginDraft(const DraftSlot &slot, const std::optional<OrvTask> &task)
{
    if (m_activateEditor)
        m_activateEditor();
    const auto found = m_drafts.find(slot);
    if (found != m_drafts.end())
        return found->second.id;
    // A rename starts from the task's title, which lets send() recognise an untouched draft and
    // close it without a model call.
    Draft draft{QUuid::createUuid(), task, task ? task->title : QString()};
    m_drafts.emplace(slot, draft);
    Q_EMIT changed();
    return draft.id;
}

QUuid DesktopWidgetBoard::addItem(Section section)
{
    const QUuid id = beginDraft(newItemSlot(section), std::nullopt);
    // Sent even if the line was already open, so that the view scrolls to it and focuses it again.
    Q_EMIT draftOpened(id);
    return id;
}

void DesktopWidgetBoard::editTask(const OrvTask &task, const DraftSlot &slot)
{
    if (m_isSaving)
        return;
    if (!task.isGeneratedAnniversary()) {
        beginDraft(slot, task);
        return;
    }
    if (m_model) {
        for (const NativeAnniversary &anniversary : m_model->anniversaries()) {
            // A generated row's id begins with its anniversary's id, the day and "-a". The hyphen
            // after the id matters: a row of "k12" does not start with "k1-", so it is not taken
            // for a row of "k1".
            if (task.id.startsWith(anniversary.id + QLatin1Char('-') + task.day + QLatin1String("-a"))) {
                if (m_activateEditor)
                    m_activateEditor();
                setEditingAnniversary(anniversary);
                return;
            }
        }
    }
    // Reached when there is no model as well as when no anniversary matches.
    setStatus(missingAnniversaryStatus);
}

void DesktopWidgetBoard::setDraftText(const DraftSlot &slot, const QString &text)
{
    // Emits no changed(), so typing does not make the view refresh at each key.
    const auto found = m_drafts.find(slot);
    if (found == m_drafts.end() || found->second.text == text)
        return;
    found->second.text = text;
}

void DesktopWidgetBoard::removeDraft(const DraftSlot &slot)
{
    const auto found = m_drafts.find(slot);
    if (found == m_drafts.end())
        return;
    if (m_editing == found->second.id)
        m_editing.reset();
    m_drafts.erase(found);
    // A queued save must go with its draft, or a later draft in the same slot could be sent
    // without its own Return.
    m_savesAfterChange.removeAll(slot);
    Q_EMIT changed();
}

DesktopWidgetBoard::SlotDrafts DesktopWidgetBoard::entries(Section section) const
{
    const QString day = newItemSlot(section).day;
    SlotDrafts found;
    for (const auto &[slot, draft] : m_drafts) {
        if (slot.entry && slot.section == section && slot.day == day)
            found.append({slot, draft});
    }
    // Dereferencing is fine here: the loop above took only slots that have an entry number.
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return *a.first.entry < *b.first.entry; });
    return found;
}

bool DesktopWidgetBoard::isPending(const DraftSlot &slot) const
{
    return m_savingSlot == slot || m_savesAfterChange.contains(slot);
}

DesktopWidgetBoard::SlotDrafts DesktopWidgetBoard::unsavedDrafts() const
{
    SlotDrafts unsaved;
    for (const auto &[slot, draft] : m_drafts) {
        const QString text = draft.text.trimmed();
        // Compared after trimming, as in send(): for a task titled "Milk", the text " Milk " is no
        // unsaved change.
        if (!text.isEmpty() && !(draft.existing && text == draft.existing->title))
            unsaved.append({slot, draft});
    }
    return unsaved;
}

void DesktopWidgetBoard::restoreDrafts(const SlotDrafts &drafts)
{
    // Entries keep their order after this board's own, numbered anew.
    SlotDrafts ordered = drafts;
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) {
        return a.first.entry.value_or(0) < b.first.entry.value_or(0);
    });
    bool restored = false;
    for (auto [slot, draft] : ordered) {
        // With m_lastEntry at 4, restored entries 1 and 3 become 5 and 6. Other slots keep their
        // key.
        if (slot.entry)
            slot.entry = ++m_lastEntry;
        // A draft already open in the slot wins over the restored one. emplace() stands left of ||
        // so that it runs for every draft, even after one was restored.
        restored = m_drafts.emplace(slot, draft).second || restored;
    }
    if (restored)
        Q_EMIT changed();
}

void DesktopWidgetBoard::escapeDraft(const DraftSlot &slot, const QUuid &id)
{
    const auto found = m_drafts.find(slot);
    // The id guards against a slot that has since been given another draft. A draft being saved or
    // queued is not dropped, nor is any other while a change runs.
    if (found == m_drafts.end() || found->second.id != id || m_editing != id || m_isSaving || isPending(slot))
        return;
    removeDraft(slot);
}

orv::GuardedTask<> DesktopWidgetBoard::saveDraft(DraftSlot slot)
{
    if (slot.isAddLine()) {
        const std::optional<DraftSlot> entry = keepApart(slot);
        if (!entry)
            co_return;
        slot = *entry;
    }
    if (m_isSaving || !m_savesAfterChange.isEmpty()) {
        // Saved in its turn, after the changes whose Returns came first; a rename typed on while
        // it is saved is saved again, an entry (which cannot change meanwhile) is not.
        if (!m_savesAfterChange.contains(slot) && !(slot.entry && m_savingSlot == slot)) {
            m_savesAfterChange.append(slot);
            Q_EMIT changed();
        }
        // With no change running, nothing else may be about to start the queue. Asking twice does
        // no harm, as m_savesScheduled allows one timer at a time.
        if (!m_isSaving)
            scheduleSavesAfterChange();
        co_return;
    }
    co_await send(slot);
}

// Moves the add line's text into an entry draft of its own and returns that slot. Nothing is
// returned when there is nothing to send; a title that is too long stays in the line to be
// shortened.
std::optional<DesktopWidgetBoard::DraftSlot> DesktopWidgetBoard::keepApart(const DraftSlot &addLine)
{
    const auto found = m_drafts.find(addLine);
    if (found == m_drafts.end())
        return std::nullopt;
    const QString title = found->second.text.trimmed();
    if (title.isEmpty()) {
        removeDraft(addLine);
        return std::nullopt;
    }
    if (TextLimits::tooLong(TextLimits::taskTitle, title)) {
        setStatus(tooLongStatus);
        return std::nullopt;
    }
    // The line stays open, emptied for the next item; the item waits apart with its own Return.
    found->second.text.clear();
    const QUuid line = found->second.id;
    DraftSlot entry = addLine;
    entry.entry = ++m_lastEntry;
    m_drafts.emplace(entry, Draft{QUuid::createUuid(), std::nullopt, title});
    Q_EMIT draftTextReplaced(line, QString());
    Q_EMIT changed();
    return entry;
}

orv::GuardedTask<> DesktopWidgetBoard::send(DraftSlot slot)
{
    // A copy, taken before the first wait: keepTypedOn() later compares it with the draft as it is
    // then.
    const std::optional<Draft> opened = draft(slot);
    if (!opened)
        co_return;
    const QString title = opened->text.trimmed();
    if (title.isEmpty()) {
        removeDraft(slot);
        co_return;
    }
    if (TextLimits::tooLong(TextLimits::taskTitle, title)) {
        setStatus(tooLongStatus);
        co_return;
    }
    if (opened->existing && title == opened->existing->title) {
        removeDraft(slot);
        co_return;
    }

    QPointer<OrvModel> model = m_model;
    std::function<QCoro::Task<bool>()> operation;
    if (opened->existing) {
        // The model's current copy goes out, so that a change made meanwhile (its completion, another
        // device) does not make every retry stale; a title changed meanwhile is a conflict.
        const std::optional<OrvTask> current = currentTask(model, opened->existing->id);
        // A task that is gone counts as a conflict too. If the draft was opened on "Milk" and the
        // model now says "Bread", nothing is sent and the draft stays open with its text.
        if (!current || current->title != opened->existing->title) {
            setStatus(conflictStatus);
            co_return;
        }
        const OrvTask task = *current;
        operation = onModel(model, [task, title](OrvModel &m) { return m.update(task, title, std::nullopt); });
    } else {
        const QString day = slot.day;
        const PlanScope planScope = scope(slot.section);
        operation = onModel(model, [title, day, planScope](OrvModel &m) { return m.add(title, day, planScope); });
    }
    m_savingSlot = slot;
    const bool saved = co_await change(std::move(operation));
    // Cleared before changed() goes out, so isPending() no longer reports the slot. The queue must
    // not start inside change(): the next send() would set m_savingSlot first and this line would
    // wipe it.
    m_savingSlot.reset();
    if (!saved) {
        Q_EMIT changed(); // the draft is the user's again
        co_return;
    }
    keepTypedOn(slot, *opened);
}

void DesktopWidgetBoard::keepTypedOn(const DraftSlot &slot, const Draft &saved)
{
    const auto found = m_drafts.find(slot);
    // The draft may have been removed, or replaced by another in the same slot, while the save was
    // under way.
    if (found == m_drafts.end() || found->second.id != saved.id)
        return;
    Draft &now = found->second;
    // A rename typed on while it was saved stays open, now changing the saved title.
    if (now.text == saved.text || !saved.existing) {
        removeDraft(slot);
    } else if (const std::optional<OrvTask> current = currentTask(m_model, saved.existing->id)) {
        // Say "Milk" was saved as "Bread" while the user typed on to "Bread rolls". Once the
        // model's copy says "Bread", taking it as the base keeps the next send() from seeing a
        // conflict with "Milk".
        now.existing = *current;
    }
}

void DesktopWidgetBoard::scheduleSavesAfterChange()
{
    if (m_savesScheduled || m_savesAfterChange.isEmpty())
        return;
    // After the finished change's own continuation (which closes or keeps its draft).
    m_savesScheduled = true;
    QTimer::singleShot(0, this, &DesktopWidgetBoard::runSavesAfterChange);
}

void DesktopWidgetBoard::runSavesAfterChange()
{
    m_savesScheduled = false;
    // A draft that needs no change (blank, unchanged, too long or in conflict) is settled at once
    // and the loop goes on. The first that reaches change() sets m_isSaving and ends the loop; the
    // rest wait until that change schedules them again.
    while (!m_isSaving && !m_savesAfterChange.isEmpty())
        send(m_savesAfterChange.takeFirst());
}

orv::GuardedTask<bool> DesktopWidgetBoard::change(std::function<QCoro::Task<bool>()> operation)
{
    if (m_isSaving)
        co_return false;
    // Set before the first co_await, so that whatever arrives during the wait already finds the
    // board busy.
    m_isSaving = true;
    setStatus(savingStatus);

    QPointer<OrvModel> model = m_model;
    bool idle = false;
    if (model) {
        const bool waited = co_await model->waitUntilIdle(m_stop.get_token());
        idle = waited;
    }
    // The account is checked after the wait, since it may have changed meanwhile. idle is also
    // false when there is no model.
    if (!idle || !signedInAsBoard()) {
        // Nothing can be sent for this board: the drafts waiting for it stay as they are.
        m_isSaving = false;
        // Only the queue is emptied; each of these drafts needs a new Return to be sent.
        m_savesAfterChange.clear();
        setStatus(failureStatus());
        co_return false;
    }

    const bool succeeded = co_await operation();
    if (succeeded && m_model)
        m_model->desktopSyncClock()->recordSuccess();
    m_isSaving = false;
    setStatus(succeeded ? std::nullopt : std::optional<QString>(failureStatus()));
    // Each Return waiting meanwhile is its own change, whatever this one's outcome.
    scheduleSavesAfterChange();
    co_return succeeded;
}

orv::GuardedTask<> DesktopWidgetBoard::toggleCompletion(OrvTask task)
{
    QPointer<OrvModel> model = m_model;
    if (task.isGeneratedAnniversary()) {
        QJsonObject fields;
        // A generated row is changed through its anniversary's occurrence, not through update().
        fields.insert(QStringLiteral("done"), !task.done);
        auto operation =
            onModel(model, [task, fields](OrvModel &m) { return m.changeAnniversaryOccurrence(task, fields); });
        co_await change(std::move(operation));
        co_return;
    }
    // The target state is fixed from the row as it was clicked, not worked out again after the
    // wait.
    const bool done = !task.done;
    auto operation = onModel(model, [task, done](OrvModel &m) { return m.update(task, std::nullopt, done); });
    co_await change(std::move(operation));
}

orv::GuardedTask<> DesktopWidgetBoard::remove(OrvTask task)
{
    QPointer<OrvModel> model = m_model;
    if (task.isGeneratedAnniversary()) {
        QJsonObject fields;
        // Marks this one occurrence as deleted; deleteTask() is for ordinary tasks.
        fields.insert(QStringLiteral("deleted"), true);
        auto operation =
            onModel(model, [task, fields](OrvModel &m) { return m.changeAnniversaryOccurrence(task, fields); });
        co_await change(std::move(operation));
        co_return;
    }
    auto operation = onModel(model, [task](OrvModel &m) { return m.deleteTask(task); });
    co_await change(std::move(operation));
}

orv::GuardedTask<> DesktopWidgetBoard::confirmDeletion()
{
    if (!m_deleting)
        co_return;
    // Copied first, because the next line clears m_deleting. Clearing it before the deletion lets
    // the confirmation close without waiting for the model.
    const OrvTask task = *m_deleting;
    setDeleting(std::nullopt);
    co_await remove(task);
}

orv::GuardedTask<bool> DesktopWidgetBoard::saveAnniversary(QJsonObject fields)
{
    if (!m_editingAnniversary)
        co_return false;
    // Replaces any id among the editor's fields, so the save goes to the anniversary being edited.
    fields.insert(QStringLiteral("id"), m_editingAnniversary->id);
    QPointer<OrvModel> model = m_model;
    auto operation = onModel(
        model, [fields](OrvModel &m) { return m.changeRecord(OrvModel::RecordKind::anniversary, fields, false); });
    const bool saved = co_await change(std::move(operation));
    co_return saved;
}

QCoro::Task<bool> DesktopWidgetBoard::saveAnniversaryOf(QPointer<DesktopWidgetBoard> board, QJsonObject fields)
{
    if (!board)
        co_return false;
    // An empty result, when the board went away during the save, counts as not saved.
    const std::optional<bool> saved = co_await orv::unlessGone(board->saveAnniversary(std::move(fields)));
    co_return saved.value_or(false);
}
