/*
 * Keeps unsaved summary text as one draft per day and sends it to the model in the background.
 * write() records the draft with the stored version it was based on, then saveLoop() waits for
 * typing to pause and the model to go idle before sending it. The draft map and the task map, both
 * held by SummaryState, tie the methods together: a day's entry in the task map stops a second
 * loop from starting, and the running loop picks up later edits by rereading the drafts. A loop
 * that ends early leaves its draft in place, which is what makes a retry possible.
 */
#include "main/day_plan/daily_summary_editor.h"

#include "main/state/screen_navigation.h"
#include "main/state/summary_state.h"
#include "model/cancellable_sleep.h"
#include "model/day_keys.h"
#include "model/orv_model.h"
#include "model/text_limits.h"

#include <QJsonObject>
#include <QPointer>

using namespace Qt::StringLiterals;

DailySummaryEditor::DailySummaryEditor(const MainScreenContext &context, std::chrono::milliseconds delay,
                                       Sleep sleep, QObject *parent)
    : QObject(parent), m_context(context), m_delay(delay), m_sleep(sleep ? std::move(sleep) : Sleep(orv::sleepFor))
{
}

QString DailySummaryEditor::overLimitMessage()
{
    return u"总结最多 %1 字。"_s.arg(*TextLimits::dailySummary.maximum);
}

// A summary's id is its day key, so a linear search by id finds the day's record; nullopt means
// nothing is stored for that day.
std::optional<NativeSummary> DailySummaryEditor::storedSummary(const QString &dayKey) const
{
    for (const NativeSummary &summary : m_context.model->summaries()) {
        if (summary.id == dayKey)
            return summary;
    }
    return std::nullopt;
}

std::optional<NativeSummary> DailySummaryEditor::currentSummary() const
{
    return storedSummary(dayKey(m_context.navigation->day()));
}

// A day without a stored summary counts as version 0, so a draft begun on an empty day also has a
// base to compare against.
qint64 DailySummaryEditor::storedVersion(const QString &dayKey) const
{
    const std::optional<NativeSummary> stored = storedSummary(dayKey);
    return stored ? stored->version : 0;
}

// A draft wins even when its text is empty, so a field the user has just cleared does not jump
// back to the stored text.
QString DailySummaryEditor::text(const QString &dayKey) const
{
    const QHash<QString, SummaryDraft> &drafts = m_context.summary->summaryDrafts();
    if (const auto draft = drafts.constFind(dayKey); draft != drafts.cend())
        return draft->text;
    const std::optional<NativeSummary> stored = storedSummary(dayKey);
    return stored ? stored->text : QString();
}

// Text over the limit is refused before the drafts are touched, so the previous draft stays as it
// was.
bool DailySummaryEditor::write(const QString &dayKey, const QString &text)
{
    if (TextLimits::tooLong(TextLimits::dailySummary, text)) {
        m_context.model->setMessage(overLimitMessage());
        return false;
    }
    QHash<QString, SummaryDraft> drafts = m_context.summary->summaryDrafts();
    const auto existing = drafts.constFind(dayKey);
    // Later keystrokes keep the version of the first one. If a draft begun on version 4 took the
    // current version each time, a change to version 5 made elsewhere would go unnoticed by
    // retry().
    const qint64 version = existing != drafts.cend() ? existing->version : storedVersion(dayKey);
    drafts.insert(dayKey, SummaryDraft{text, version});
    m_context.summary->setSummaryDrafts(std::move(drafts));
    scheduleSummarySave(dayKey);
    return true;
}

// The task entry exists from the start of the typing pause, so the retry is not offered while a
// save is merely waiting to go out.
bool DailySummaryEditor::offersRetry(const QString &dayKey) const
{
    return m_context.summary->summaryDrafts().contains(dayKey)
        && !m_context.summary->summarySaveTasks().contains(dayKey);
}

void DailySummaryEditor::retry(const QString &dayKey)
{
    const QHash<QString, SummaryDraft> &drafts = m_context.summary->summaryDrafts();
    // A draft based on version 4 while version 5 is stored raises the conflict question and sends
    // nothing; the draft stays until overwrite() rebases it.
    if (const auto draft = drafts.constFind(dayKey);
        draft != drafts.cend() && draft->version != storedVersion(dayKey)) {
        m_context.summary->setSummaryConflictDay(dayKey);
        return;
    }
    scheduleSummarySave(dayKey);
}

void DailySummaryEditor::overwrite(const QString &dayKey)
{
    QHash<QString, SummaryDraft> drafts = m_context.summary->summaryDrafts();
    if (const auto draft = drafts.find(dayKey); draft != drafts.end()) {
        draft->version = storedVersion(dayKey);
        m_context.summary->setSummaryDrafts(std::move(drafts));
    }
    scheduleSummarySave(dayKey);
}

void DailySummaryEditor::scheduleSummarySave(const QString &dayKey)
{
    if (m_context.summary->summarySaveTasks().contains(dayKey))
        return;
    std::stop_source task;
    QHash<QString, std::stop_source> tasks = m_context.summary->summarySaveTasks();
    // The entry goes in before the loop starts, so that even a loop that ends without waiting
    // finds its own entry to remove.
    tasks.insert(dayKey, task);
    m_context.summary->setSummarySaveTasks(std::move(tasks));
    saveLoop(dayKey, task);
}

void DailySummaryEditor::endSave(const QString &dayKey, const std::stop_source &task)
{
    // After the drafts were cleared a new save of the same day may stand in the map: keep it.
    QHash<QString, std::stop_source> tasks = m_context.summary->summarySaveTasks();
    // Copies of a stop_source compare equal when they share one stop state, which tells this
    // loop's entry from that of a newer save.
    if (const auto stored = tasks.constFind(dayKey); stored != tasks.cend() && *stored == task) {
        tasks.erase(stored);
        m_context.summary->setSummarySaveTasks(std::move(tasks));
    }
}

// Both parameters are taken by value because the coroutine outlives the call that started it. Each
// round sends one snapshot of the draft; the loop ends when no draft is left, a wait is cut short
// or a save fails.
orv::GuardedTask<> DailySummaryEditor::saveLoop(QString dayKey, std::stop_source task)
{
    QPointer<OrvModel> model = m_context.model;
    SummaryState *summary = m_context.summary; // lives as long as this editor
    const std::stop_token stop = task.get_token();
    auto draftText = [&]() -> std::optional<QString> {
        const QHash<QString, SummaryDraft> &drafts = summary->summaryDrafts();
        const auto draft = drafts.constFind(dayKey);
        return draft != drafts.cend() ? std::optional<QString>(draft->text) : std::nullopt;
    };

    while (true) {
        const QHash<QString, SummaryDraft> &drafts = summary->summaryDrafts();
        const auto draft = drafts.constFind(dayKey);
        if (draft == drafts.cend())
            break;
        // Text and version are copied because the draft can change or vanish during the waits
        // below.
        const QString text = draft->text;
        const qint64 version = draft->version;

        const Sleep sleep = m_sleep; // lives as long as the wait, whatever becomes of this editor
        const bool slept = co_await sleep(m_delay, stop);
        if (!model)
            co_return;
        if (!slept)
            break;
        // Changed text starts a whole new pause. With 650 ms, typing at 0 and again at 300 ms ends
        // the first wait at 650 and lets the save go out at about 1300, not 950. A removed draft
        // also differs here, and the top of the loop then ends the task.
        if (draftText() != text)
            continue;
        const bool idle = co_await model->waitUntilIdle(stop);
        if (!model)
            co_return;
        if (!idle || stop.stop_requested())
            break;
        // Waiting for the model can take a while, so the text is compared again just before
        // sending.
        if (draftText() != text)
            continue;

        const QJsonObject fields{{u"id"_s, dayKey}, {u"text"_s, text}, {u"version"_s, version}};
        const bool saved = co_await model->changeRecord(OrvModel::RecordKind::summary, fields);
        if (!model)
            co_return;
        if (!saved)
            break;
        // The drafts are read afresh because typing may have gone on during the request. If "ab"
        // was sent and the field now holds "abc", the draft stays, takes the version now stored as
        // its base, and goes out in the next round.
        QHash<QString, SummaryDraft> current = summary->summaryDrafts();
        if (const auto left = current.find(dayKey); left != current.end()) {
            if (left->text == text)
                current.erase(left);
            else if (const std::optional<NativeSummary> stored = storedSummary(dayKey))
                left->version = stored->version;
            summary->setSummaryDrafts(std::move(current));
        }
    }
    endSave(dayKey, task);
}
