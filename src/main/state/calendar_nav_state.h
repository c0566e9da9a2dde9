#pragma once

// The month calendar's view state: whether its layer has been built, the centre of its 37-month
// window, the week whose month the header shows, the pending jump, and the expansion of its week
// rows with the clock its rows share. The calendar view and its navigation own the rules.

#include "main/calendar/desktop_expansion_clock.h"
#include "main/schedule/calendar_week_id.h"
#include "main/state/main_screen_types.h"
#include "main/state/state_group.h"

#include <QDate>

#include <optional>
#include <stop_token>

class CalendarNavState final : public StateGroup
{
    Q_OBJECT
public:
    explicit CalendarNavState(QObject *parent = nullptr)
        : StateGroup(parent), m_desktopExpansionClock(new DesktopExpansionClock(this))
    {
    }

    // The month calendar layer has been built (it is built on first need and then kept).
    bool desktopCalendarLoaded() const { return m_desktopCalendarLoaded; }
    void setDesktopCalendarLoaded(bool loaded)
    {
        if (!mainscreen::assign(m_desktopCalendarLoaded, loaded))
            return;
        Q_EMIT desktopCalendarLoadedChanged(loaded);
        Q_EMIT changed();
    }

    // Centre month (any day of it) of the calendar's row window; today at creation.
    QDate calendarWindowCenter() const { return m_calendarWindowCenter; }
    void setCalendarWindowCenter(QDate center) { set(m_calendarWindowCenter, center); }

    // Week whose heading month the calendar header shows; none before the calendar first shows.
    const std::optional<CalendarWeekID> &visibleCalendarRow() const { return m_visibleCalendarRow; }
    void setVisibleCalendarRow(std::optional<CalendarWeekID> row) { set(m_visibleCalendarRow, row); }

    // The calendar has scrolled to its first week.
    bool calendarPositioned() const { return m_calendarPositioned; }
    void setCalendarPositioned(bool positioned) { set(m_calendarPositioned, positioned); }

    // Pending scroll request of the calendar.
    const std::optional<CalendarJump> &calendarJump() const { return m_calendarJump; }
    void setCalendarJump(std::optional<CalendarJump> jump) { set(m_calendarJump, std::move(jump)); }

    // Calendar week rows are expanded.
    bool calendarExpanded() const { return m_calendarExpanded; }
    void setCalendarExpanded(bool expanded) { set(m_calendarExpanded, expanded); }

    // Shared progress of the expand and collapse animation (owned by the group, never replaced).
    DesktopExpansionClock *desktopExpansionClock() const { return m_desktopExpansionClock; }

    // Calendar cells list all their items.
    bool desktopShowsExpandedItems() const { return m_desktopShowsExpandedItems; }
    void setDesktopShowsExpandedItems(bool shows) { set(m_desktopShowsExpandedItems, shows); }

    // The running expansion animation (cancelling it is request_stop()).
    const std::optional<std::stop_source> &desktopExpansionTask() const { return m_desktopExpansionTask; }
    void setDesktopExpansionTask(std::optional<std::stop_source> task) { set(m_desktopExpansionTask, std::move(task)); }

Q_SIGNALS:
    // Runs before changed().
    void desktopCalendarLoadedChanged(bool loaded);

private:
    bool m_desktopCalendarLoaded = false;
    QDate m_calendarWindowCenter = QDate::currentDate();
    std::optional<CalendarWeekID> m_visibleCalendarRow;
    bool m_calendarPositioned = false;
    std::optional<CalendarJump> m_calendarJump;
    bool m_calendarExpanded = false;
    DesktopExpansionClock *const m_desktopExpansionClock;
    bool m_desktopShowsExpandedItems = false;
    std::optional<std::stop_source> m_desktopExpansionTask;
};
