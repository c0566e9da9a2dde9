// The board's own loop: every minute it moves the date and, unless the main window is in use,
// reloads the schedule; the months of today and tomorrow are fetched at start, after each sync
// and on a day change.

#include "widget/desktop_widget_board.h"

#include "model/day_keys.h"
#include "model/orv_model.h"

#include <algorithm>

QCoro::Task<> DesktopWidgetBoard::loop()
{
    QPointer<DesktopWidgetBoard> self = this;
    const std::stop_token stop = m_stop.get_token();
    co_await prepareCurrentDates();
    while (true) {
        if (!self || stop.stop_requested())
            co_return;
        // Copied: the board may be gone when the sleep ends.
        const auto sleep = m_options.sleep;
        const bool slept = co_await sleep(m_options.interval, stop);
        if (!slept || !self)
            co_return;
        setDate(now());
        if (m_options.mainWindowInUse())
            continue;
        co_await sync(false);
    }
}

QCoro::Task<> DesktopWidgetBoard::prepareCurrentDates()
{
    QPointer<DesktopWidgetBoard> self = this;
    const std::stop_token stop = m_stop.get_token();
    QList<QDate> months{monthStart(civilDay(m_date)), monthStart(dateFor(Section::tomorrow))};
    months.removeIf([](const QDate &month) { return !month.isValid(); });
    std::sort(months.begin(), months.end());
    months.erase(std::unique(months.begin(), months.end()), months.end());
    for (const QDate &month : months) {
        if (!self || stop.stop_requested() || !signedInAsBoard())
            co_return;
        QPointer<OrvModel> model = m_model;
        co_await model->prepareMonth(dayKey(month), stop);
    }
}

QCoro::Task<> DesktopWidgetBoard::sync(bool manual)
{
    if (m_isSyncing || m_isSaving || !signedInAsBoard())
        co_return;
    QPointer<DesktopWidgetBoard> self = this;
    QPointer<OrvModel> model = m_model;
    m_isSyncing = true;
    if (manual)
        setStatus(syncingStatus);
    else
        Q_EMIT changed();

    bool succeeded = false;
    const bool idle = co_await model->waitUntilIdle(m_stop.get_token());
    if (idle && self && model) {
        const bool refreshed = co_await model->refresh(true);
        succeeded = refreshed;
    }
    if (!self)
        co_return;
    co_await prepareCurrentDates();
    if (!self)
        co_return;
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
