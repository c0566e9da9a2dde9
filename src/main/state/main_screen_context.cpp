/*
 * Forwards the context's shared reads and resets to the screen, the viewport and the search group.
 * The pointers are followed without a null check, so a context must be filled before these calls;
 * the methods are const because they change what is pointed to, not the context.
 */
#include "main/state/main_screen_context.h"

#include "main/state/main_screen_state.h"

QDate MainScreenContext::headerMonth() const
{
    return screen->headerMonth();
}

QString MainScreenContext::headerMonthKey() const
{
    return screen->headerMonthKey();
}

QString MainScreenContext::period(PlanScope scope) const
{
    return screen->period(scope);
}

CachedCalendarDay MainScreenContext::cachedCalendarDay(QDate day) const
{
    return screen->cachedCalendarDay(day);
}

CachedCalendarDay MainScreenContext::cachedCalendarDay(const QDateTime &day) const
{
    return screen->cachedCalendarDay(day);
}

QList<OrvTask> MainScreenContext::planTasks(PlanScope scope, const QString &periodKey) const
{
    return viewport->planTasks(scope, periodKey);
}

void MainScreenContext::clearHomeDrafts() const
{
    screen->clearHomeDrafts();
}

void MainScreenContext::clearDesktopSearch() const
{
    search->clearDesktopSearch();
}
