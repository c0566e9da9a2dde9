/*
 * Gathers one day's plan into a NativeCapturePlan, hands it to a save function and shows the line
 * that comes back. capturePlan() reads the tasks, drafts and stored summaries as they are at the
 * moment of the call, so saveCapture() calls it only after its month fetch. The flag against a
 * second run lives in the shared PlanPictureState, not here.
 */
#include "main/actions/plan_picture.h"

#include "main/state/item_action_state.h"
#include "main/state/plan_picture_state.h"
#include "main/state/screen_navigation.h"
#include "main/state/summary_state.h"
#include "model/day_keys.h"
#include "model/orv_model.h"

#include <QPointer>

using namespace Qt::StringLiterals;

PlanPicture::PlanPicture(const MainScreenContext &context, QWidget *dialogParent, Save save)
    : QObject(context.planPicture), m_context(context), m_save(std::move(save))
{
    if (!m_save) {
        // Made only when the caller passed no `save`; the lambda keeps a copy, so every later save
        // asks through this same chooser.
        const NativeCaptureSaver::ChoosePath choose = NativeCaptureSaver::saveDialog(dialogParent);
        m_save = [choose](NativeCapturePlan plan) { return NativeCaptureSaver::save(std::move(plan), choose); };
    }
}

// `dialogParent` counts only on the call that makes the object; later calls return the existing
// one with the chooser it already has.
PlanPicture *PlanPicture::of(const MainScreenContext &context, QWidget *dialogParent)
{
    if (auto *picture = context.planPicture->findChild<PlanPicture *>(QString(), Qt::FindDirectChildrenOnly))
        return picture;
    return new PlanPicture(context, dialogParent);
}

QString PlanPicture::dateTitle(QDate day)
{
    return QString::number(day.year()) + u'年' + QString::number(day.month()) + u'月' + QString::number(day.day())
         + u'日';
}

QList<NativeCaptureRow> PlanPicture::rows(const QList<OrvTask> &tasks) const
{
    QList<NativeCaptureRow> rows;
    for (const OrvTask &task : tasks) {
        // An unset flag counts as shown.
        if (task.hidden.value_or(false))
            continue;
        rows.append(NativeCaptureRow{task.id, task.title, task.done});
    }
    return rows;
}

QList<OrvTask> PlanPicture::dailyRows(QDate day) const
{
    // Reached from capturePlan() too, whose addDays(1) gives an invalid date for an invalid day.
    if (!day.isValid())
        return {};
    const QList<OrvTask> scheduled = m_context.planTasks(PlanScope::daily, dayKey(day));
    return m_context.model->dailyScheduleRows(day, scheduled, m_context.itemActions->pendingTaskDeletions());
}

QString PlanPicture::summary(QDate day) const
{
    const QString key = dayKey(day);
    // A draft wins even when its text is empty: a summary cleared but not yet saved is left out
    // instead of falling back to the stored one.
    if (const auto draft = m_context.summary->summaryDrafts().constFind(key);
        draft != m_context.summary->summaryDrafts().cend())
        return draft->text;
    for (const NativeSummary &stored : m_context.model->summaries()) {
        if (stored.id == key)
            return stored.text;
    }
    return {};
}

NativeCapturePlan PlanPicture::capturePlan() const
{
    return capturePlan(m_context.navigation->selectedDate());
}

NativeCapturePlan PlanPicture::capturePlan(QDate day) const
{
    return NativeCapturePlan(dateTitle(day),
                             rows(m_context.planTasks(PlanScope::month, periodKey(PlanScope::month, day))),
                             rows(m_context.planTasks(PlanScope::week, periodKey(PlanScope::week, day))),
                             rows(dailyRows(day)), rows(dailyRows(day.addDays(1))), summary(day));
}

orv::GuardedTask<> PlanPicture::saveCapture()
{
    PlanPictureState *state = m_context.planPicture;
    // Checked and set with no wait in between, so two calls in a row cannot both get past.
    if (state->savingCapture())
        co_return;
    state->setSavingCapture(true);
    QPointer<OrvModel> model = m_context.model;

    const QDate day = m_context.navigation->selectedDate();
    const QDate tomorrow = day.addDays(1);
    // For 2026-03-31 tomorrow is 2026-04-01, so April is fetched; for 2026-03-09 nothing is and
    // the picture is built at once.
    if (tomorrow.isValid() && (tomorrow.month() != day.month() || tomorrow.year() != day.year()))
        co_await model->prepareMonth(dayKey(monthStart(tomorrow)));
    if (!model)
        co_return;

    const Save save = m_save; // the picture outlives a change of the saver
    const NativeCapturePlan plan = capturePlan();
    const std::optional<QString> line = co_await save(plan);
    // The model may have gone while the dialog was open, so it is checked again after this wait.
    if (line && model)
        model->setMessage(*line);
    state->setSavingCapture(false);
}
