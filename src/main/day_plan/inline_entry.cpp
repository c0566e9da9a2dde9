/*
 * Takes new items typed into a card's add field and saves them one after another through a queue.
 * commitInline() moves the text from the field into the queue, so the field is free again while
 * the save is still running. drain() works through the queue, and its running flag, like the queue
 * and the open target, lives in DayPlanEditState. Failed entries stay in the queue until retry()
 * releases them.
 */
#include "main/day_plan/inline_entry.h"

#include "main/state/day_plan_edit_state.h"
#include "main/state/main_screen_operations.h"
#include "main/state/screen_navigation.h"
#include "model/orv_model.h"
#include "model/text_limits.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

InlineEntry::InlineEntry(const MainScreenContext &context, QObject *parent)
    : QObject(parent), m_context(context)
{
    // The screen's own rules commit the field first (they were connected earlier); what is still
    // open afterwards had an over-limit text.
    connect(context.navigation, &ScreenNavigation::dayChanged, this, &InlineEntry::closeAfterForcedCommit);
    connect(context.navigation, &ScreenNavigation::showCalendarChanged, this, [this](bool show) {
        if (show)
            closeAfterForcedCommit();
    });
}

QString InlineEntry::overLimitMessage()
{
    return u"事项最多 %1 字。输入内容已保留。"_s.arg(*TextLimits::taskTitle.maximum);
}

void InlineEntry::openInline(const InlineTarget &target)
{
    DayPlanEditState *state = m_context.dayPlanEdit;
    m_context.operations->runCommitExistingTask();
    // An edit still open after the commit was not accepted, so the add field does not open over
    // it.
    if (state->editingExistingTask())
        return;
    if (state->inlineTarget() != target) {
        commitInline(false);
        // A target that survives the commit means its text was over the limit; switching now would
        // take the field away from that text.
        if (state->inlineTarget())
            return;
        state->setInlineTarget(target);
    }
    focusSoon(target);
}

void InlineEntry::focusSoon(const InlineTarget &target)
{
    QTimer::singleShot(0, this, [this, target] {
        // Another field may have opened or this one closed in the meantime, and the focus must not
        // go to a stale target.
        if (m_context.dayPlanEdit->inlineTarget() == target)
            m_context.dayPlanEdit->setFocusedInline(target.focusKey());
    });
}

// With leaveOpen the field stays open for the next entry; otherwise it closes, unless the text is
// too long. Text of spaces only counts as empty and queues nothing.
void InlineEntry::commitInline(bool leaveOpen)
{
    DayPlanEditState *state = m_context.dayPlanEdit;
    if (!state->inlineTarget())
        return;
    const InlineTarget target = *state->inlineTarget();
    const QString text = state->inlineText().trimmed();
    if (!text.isEmpty()) {
        if (TextLimits::tooLong(TextLimits::taskTitle, text)) {
            m_context.model->setMessage(overLimitMessage());
            // Returning here keeps both target and text, which is how callers recognise a refused
            // commit.
            return;
        }
        QList<InlineSave> queue = state->inlineQueue();
        queue.append(InlineSave{QUuid::createUuid(), target, text, false});
        state->setInlineQueue(std::move(queue));
        state->setInlineText(QString());
        drainInline();
        if (leaveOpen)
            return;
    } else if (leaveOpen) {
        return;
    }
    state->setInlineTarget(std::nullopt);
    // The focus is cleared only if it still belongs to this field, so one that has already moved
    // elsewhere is kept.
    if (state->focusedInline() == target.focusKey())
        state->setFocusedInline(std::nullopt);
}

void InlineEntry::closeAfterForcedCommit()
{
    DayPlanEditState *state = m_context.dayPlanEdit;
    const std::optional<InlineTarget> target = state->inlineTarget();
    if (!target)
        return;
    state->setInlineTarget(std::nullopt);
    if (state->focusedInline() == target->focusKey())
        state->setFocusedInline(std::nullopt);
}

// The entry keeps its place in the queue, so it goes ahead of entries added after it. If a drain
// is already running, that one picks it up.
void InlineEntry::retry(const QUuid &entryID)
{
    DayPlanEditState *state = m_context.dayPlanEdit;
    QList<InlineSave> queue = state->inlineQueue();
    const auto entry = std::find_if(queue.begin(), queue.end(), [&](const InlineSave &e) { return e.id == entryID; });
    if (entry == queue.end())
        return;
    entry->failed = false;
    state->setInlineQueue(std::move(queue));
    drainInline();
}

void InlineEntry::drainInline()
{
    if (m_context.dayPlanEdit->drainingInline())
        return;
    // The flag is set before drain() starts, because drain() clears it at its end and may get
    // there without waiting.
    m_context.dayPlanEdit->setDrainingInline(true);
    drain();
}

// Saves the first entry not marked as failed, then looks again. With A failed and B and C waiting,
// B is sent first; if B succeeds and C fails, A and C remain and the loop stops.
orv::GuardedTask<> InlineEntry::drain()
{
    QPointer<DayPlanEditState> state = m_context.dayPlanEdit;
    QPointer<OrvModel> model = m_context.model;
    while (state && model) {
        const QList<InlineSave> queue = state->inlineQueue();
        const auto next = std::find_if(queue.begin(), queue.end(), [](const InlineSave &e) { return !e.failed; });
        // Without a profile the entries stay queued and unmarked, so a later drainInline() can
        // still send them.
        if (next == queue.end() || !model->profile())
            break;
        const InlineSave entry = *next;
        const bool added = co_await model->add(entry.text, entry.target.day, entry.target.scope);
        if (!state)
            co_return;
        // The queue may have moved meanwhile (new entries, a retry, the drafts cleared).
        QList<InlineSave> current = state->inlineQueue();
        // The entry is looked up by id because its position may have changed during the request;
        // if it is gone, there is no result to record.
        const auto found = std::find_if(current.begin(), current.end(),
                                        [&](const InlineSave &e) { return e.id == entry.id; });
        if (found == current.end())
            continue;
        if (added)
            current.erase(found);
        else
            found->failed = true;
        state->setInlineQueue(std::move(current));
    }
    if (state)
        state->setDrainingInline(false);
}
