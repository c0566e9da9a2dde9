/*
 * Keeps at most one alert in step with the conflict day in the summary state. Each change runs
 * sync, which closes an alert whose day is no longer the one named and opens one for the day now
 * named. The alert's handlers carry the day they were made for and act only while the state still
 * names it, so a late answer does not touch another day's conflict.
 */
#include "main/day_plan/orv_summary_conflict_host.h"

#include "main/day_plan/daily_summary_editor.h"
#include "main/day_plan/day_plan_editing.h"
#include "main/state/summary_state.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

OrvSummaryConflictHost::OrvSummaryConflictHost(const MainScreenContext &context, QWidget *screen)
    : QObject(screen), m_context(context), m_screen(screen)
{
    setObjectName(u"summaryConflictHost"_s);
    connect(context.summary, &StateGroup::changed, this, &OrvSummaryConflictHost::sync);
    sync();
}

void OrvSummaryConflictHost::sync()
{
    const std::optional<QString> &day = m_context.summary->summaryConflictDay();
    if (m_alert && (!day || *day != m_alertDay)) {
        // m_alert is emptied before close, so a sync that the closing sets off does not find the
        // old alert.
        NativeAlert *old = m_alert;
        m_alert = nullptr;
        old->close();
    }
    if (!day || m_alert)
        return;
    m_alertDay = *day;
    auto *alert = new NativeAlert(u"覆盖另一台设备上的总结？"_s,
                                  u"这一天的总结已在另一台设备上更新。取消会保留你尚未保存的内容。"_s, u"使用我的内容"_s,
                                  NativeAlert::ConfirmRole::plain, u"取消"_s,
                                  {.cancelIsDefault = true, .warningIcon = true},
                                  m_screen ? m_screen->window() : nullptr);
    alert->setObjectName(u"summaryConflictAlert"_s);
    alert->cancelButton()->setObjectName(u"summaryConflictCancel"_s);
    alert->confirmButton()->setObjectName(u"summaryConflictUseMine"_s);
    const QString shownDay = m_alertDay;
    connect(alert, &QDialog::accepted, this, [this, shownDay] {
        if (m_context.summary->summaryConflictDay() == shownDay) {
            m_context.summary->setSummaryConflictDay(std::nullopt);
            DayPlanEditing::of(m_context)->summary()->overwrite(shownDay);
        }
    });
    // An empty state never equals shownDay, so this does nothing once the day is cleared.
    connect(alert, &QObject::destroyed, this, [this, shownDay] {
        if (m_context.summary->summaryConflictDay() == shownDay)
            m_context.summary->setSummaryConflictDay(std::nullopt);
    });
    m_alert = alert;
    alert->open();
}
