// The board's own loop: every minute it moves the date and, unless the main window is in use,
// reloads the schedule; the months of today and tomorrow are fetched at start, after each sync
// and on a day change.

#include "widget/desktop_widget_board.h"

#include "model/day_keys.h"
#include "model/orv_model.h"

#include <algorithm>

orv::GuardedTask<> DesktopWidgetBoard::loop()
{
    const std::stop_token stop = m_stop.get_token();
    co_await prepareCurrentDates();
    while (true) {
        if (stop.stop_requested())
            co_return;
        // Copied: the board may be gone when the sleep ends.
        const auto sleep = m_options.sleep;
        const bool slept = co_await sleep(m_options.interval, stop);
        if (!slept)
            co_return;
        setDate(now());
        if (m_options.mainWindowInUse())
            continue;
        co_await sync(false);
    }
}

orv::GuardedTask<> DesktopWidgetBoard::prepareCurrentDates()
{
    const std::stop_token stop = m_stop.get_token();
    QList<QDate> months{monthStart(civilDay(m_date)), monthStart(dateFor(Section::tomorrow))};
    months.removeIf([](const QDate &month) { return !month.isValid(); });
    std::sort(months.begin(), months.end());
    months.erase(std::unique(months.begin(), months.end()), months.end());
    for (const QDate &month : months) {
        if (stop.stop_requested() || !signedInAsBoard())
            co_return;
        QPointer<OrvModel> model = m_model;
        co_await model->prepareMonth(dayKey(month), stop);
    }
}

orv::GuardedTask<> DesktopWidgetBoard::sync(bool manual)
{
    if (m_isSyncing || m_isSaving || !signedInAsBoard())
        co_return;
    QPointer<OrvModel> model = m_model;
    m_isSyncing = true;
    if (manual)
        setStatus(syncingStatus);
    else
        Q_EMIT changed();

    bool succeeded = false;
    const bool idle = co_await model->waitUntilIdle(m_stop.get_token());
    if (idle && model) {
        const bool refreshed = co_await model->refresh(true);
        succeeded = refreshed;
    }
    co_await prepareCurrentDates();
    m_isSyncing = false;
    if (succeeded)
        setStatus(std::nullopt);
    else if (manual)
        setStatus(syncFailedStatus);
    else
        Q_EMIT changed();
}

void DesktopWidgetBoard::dayChanged()
{
    setDate(now());
    prepareCurrentDates();
}
