/*
 * Turns taps in the schedule headers into changes of the screen's shared state. Month steps,
 * picker choices and today's date go through the navigation state, while the toolbar calls prefer
 * a hook where one is set. It also listens to the header state, so that the cleanup after the
 * popover closes does not depend on who closed it.
 */
#include "main/header/schedule_header_actions.h"

#include "main/state/calendar_nav_state.h"
#include "main/state/header_state.h"
#include "main/state/screen_navigation.h"
#include "main/state/search_state.h"
#include "model/day_keys.h"

#include <QTime>

ScheduleHeaderActions::ScheduleHeaderActions(const MainScreenContext &context)
    : QObject(context.header), m_context(context), m_moreWasOpen(context.header->desktopMoreOpen())
{
    connect(m_context.header, &StateGroup::changed, this, &ScheduleHeaderActions::headerChanged);
}

ScheduleHeaderActions *ScheduleHeaderActions::of(const MainScreenContext &context)
{
    // The header state owns the object as its parent, so callers must not delete it, and hooks set
    // on it are seen by both headers.
    if (auto *actions = context.header->findChild<ScheduleHeaderActions *>(QString(), Qt::FindDirectChildrenOnly))
        return actions;
    return new ScheduleHeaderActions(context);
}

void ScheduleHeaderActions::headerChanged()
{
    HeaderState *header = m_context.header;
    const bool open = header->desktopMoreOpen();
    if (open == m_moreWasOpen)
        return;
    // Stored before the setters below: if they signal a change, the nested call finds no
    // difference and returns.
    m_moreWasOpen = open;
    // However the popover closed, the next opening starts with the menu.
    if (!open) {
        header->setSchedulePanel(std::nullopt);
        header->setManagingInformation(false);
    }
}

QDate ScheduleHeaderActions::displayedMonth(bool calendar) const
{
    return calendar ? m_context.headerMonth() : monthStart(m_context.navigation->selectedDate());
}

QString ScheduleHeaderActions::title(QDate month)
{
    return QStringLiteral("%1年%2月").arg(yearOf(month)).arg(monthOf(month));
}

void ScheduleHeaderActions::stepMonth(int offset)
{
    // Counting from the 1st avoids clamping to shorter months: 31 May with offset 1 gives 1 June,
    // not 30 June.
    const QDate first = monthStart(m_context.navigation->selectedDate()).addMonths(offset);
    if (first.isValid())
        m_context.navigation->setDay(first.startOfDay());
}

void ScheduleHeaderActions::selectToday()
{
    // Keeps the current time of day, unlike the month jumps, which select the start of a day.
    m_context.navigation->setDay(QDateTime::currentDateTime());
}

void ScheduleHeaderActions::tapTitle(bool calendar)
{
    HeaderState *header = m_context.header;
    // The year is set before the flag flips, so the picker opens on the displayed year and not on
    // the one last browsed.
    header->setDesktopPickerYear(yearOf(displayedMonth(calendar)));
    header->setDesktopMonthOpen(!header->desktopMonthOpen());
}

bool ScheduleHeaderActions::isPickerPresented(bool calendar) const
{
    return m_context.header->desktopMonthOpen() && m_context.navigation->showCalendar() == calendar;
}

void ScheduleHeaderActions::pickerDismissed(bool calendar)
{
    // The open flag is shared, so a picker closing over the face behind must not close the one in
    // front.
    if (m_context.navigation->showCalendar() == calendar)
        m_context.header->setDesktopMonthOpen(false);
}

void ScheduleHeaderActions::chooseMonth(int year, int month)
{
    jumpToMonth(year, month);
    m_context.header->setDesktopMonthOpen(false);
}

void ScheduleHeaderActions::jumpToMonth(int year, int month)
{
    // An impossible month such as 13 makes an invalid date and moves nothing; chooseMonth still
    // closes the picker.
    const QDate first(year, month, 1);
    if (!first.isValid())
        return;
    ScreenNavigation *navigation = m_context.navigation;
    if (navigation->showCalendar()) {
        if (goToCalendarMonth)
            goToCalendarMonth(first, true, false);
        return;
    }
    const QDate selected = navigation->selectedDate();
    // With 14 May selected, choosing May of that year keeps the 14th; choosing June selects 1
    // June.
    if (selected.year() != first.year() || selected.month() != first.month())
        navigation->setDay(first.startOfDay());
}

void ScheduleHeaderActions::openCalendar()
{
    if (openDesktopCalendar) {
        openDesktopCalendar();
        return;
    }
    m_context.clearDesktopSearch();
    m_context.header->setDesktopMonthOpen(false);
    // The calendar is marked as loaded before it is brought to the front, so the layer is asked
    // for before it is shown.
    m_context.calendarNav->setDesktopCalendarLoaded(true);
    m_context.navigation->setShowCalendar(true);
}

void ScheduleHeaderActions::jumpToToday()
{
    if (jumpToDesktopToday)
        jumpToDesktopToday();
}

void ScheduleHeaderActions::toggleExpansion()
{
    if (toggleCalendarExpansion)
        toggleCalendarExpansion();
    else
        m_context.calendarNav->setCalendarExpanded(!m_context.calendarNav->calendarExpanded());
}

void ScheduleHeaderActions::toggleMore()
{
    // Only flips the flag; headerChanged does the reset when it turns false.
    m_context.header->setDesktopMoreOpen(!m_context.header->desktopMoreOpen());
}
