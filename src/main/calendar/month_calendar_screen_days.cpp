/*
 * Answers the calendar's questions about days from the screen's shared state, keeping only the
 * context itself.
 */
#include "main/calendar/month_calendar_screen_days.h"

#include "main/schedule/calendar_viewport.h"
#include "main/state/item_action_state.h"
#include "model/day_keys.h"
#include "model/orv_model.h"

#include <QTimeZone>

QList<OrvTask> MonthCalendarScreenDays::prioritized(QDate day)
{
    return m_context.cachedCalendarDay(day).prioritized;
}

QString MonthCalendarScreenDays::lunarCaption(QDate day)
{
    return m_context.viewport->lunarCaption(day);
}

int MonthCalendarScreenDays::itemCount(QDate day)
{
    const QList<OrvTask> scheduled = m_context.viewport->planTasks(PlanScope::daily, dayKey(day));
    // Pending deletions are passed in, so the count depends on them as well as on the day's plan.
    return int(m_context.model->dailyScheduleRows(day, scheduled, m_context.itemActions->pendingTaskDeletions()).size());
}

QString MonthCalendarScreenDays::contentStamp()
{
    const QSet<QString> &deletions = m_context.itemActions->pendingTaskDeletions();
    // The hash notices one pending deletion replacing another, which leaves the size unchanged;
    // being commutative, it ignores the set's iteration order.
    return QStringLiteral("%1/%2/%3/%4/")
               .arg(m_context.model->scheduleTaskRevision())
               .arg(m_context.model->anniversaryRevision())
               .arg(deletions.size())
               .arg(qHashRangeCommutative(deletions.cbegin(), deletions.cend()))
           + QString::fromUtf8(QTimeZone::systemTimeZoneId());
}
