// The main schedule screen of the root view and the registration of its parts.

#include "shell/orv_root.h"

#include "main/actions/legacy_backup_import.h"
#include "main/actions/task_confirmations.h"
#include "main/calendar/calendar_navigation.h"
#include "main/calendar/orv_month_calendar_view.h"
#include "main/day_plan/day_plan_editing.h"
#include "main/day_plan/orv_home_schedule.h"
#include "main/day_plan/orv_summary_conflict_host.h"
#include "main/header/orv_more_menu.h"
#include "main/header/orv_schedule_header.h"
#include "main/header/orv_search_overlay.h"
#include "main/header/schedule_header_actions.h"
#include "main/main_screen_view.h"

void OrvRoot::registerMainScreenParts(MainScreenSlots &parts)
{
    // Each part of the screen sets its factory here (see main/main_screen_slots.h); a factory
    // left empty keeps an empty widget in its place.

    // Controllers of the parts, made before the screen's widgets:
    parts.controllers.append([](const MainScreenContext &context, QWidget *) -> QObject * {
        return CalendarNavigation::of(context);
    });
    // The schedule header moves the calendar through its navigation.
    parts.controllers.append([](const MainScreenContext &context, QWidget *) -> QObject * {
        CalendarNavigation *navigation = CalendarNavigation::of(context);
        ScheduleHeaderActions *header = ScheduleHeaderActions::of(context);
        header->openDesktopCalendar = [navigation] { navigation->openDesktopCalendar(); };
        header->jumpToDesktopToday = [navigation] { navigation->jumpToDesktopToday(); };
        header->toggleCalendarExpansion = [navigation] { navigation->toggleCalendarExpansion(); };
        header->goToCalendarMonth = [navigation](QDate date, bool animated, bool focusDay) {
            navigation->goToCalendarMonth(date, animated, focusDay);
        };
        return header;
    });
    // The day plan's editors (inline entry, title editing, summaries), kept by the screen's state.
    parts.controllers.append([](const MainScreenContext &context, QWidget *) -> QObject * {
        return DayPlanEditing::of(context);
    });
    // The "更多" popover hangs from the home header's button.
    parts.controllers.append([](const MainScreenContext &context, QWidget *) -> QObject * {
        ScheduleHeaderActions *header = ScheduleHeaderActions::of(context);
        header->morePopover = [](const MainScreenContext &context, QWidget *anchor) -> QObject * {
            return new OrvMorePopover(context, anchor);
        };
        return header;
    });

    // The day plan layer: plan cards, date strip and summary, with their schedule header.
    parts.homeSchedule = [](const MainScreenContext &context, QWidget *parent) -> QWidget * {
        return new OrvHomeSchedule(context, parent);
    };

    // The calendar layer's content.
    parts.monthCalendar = [](const MainScreenContext &context, QWidget *parent) -> QWidget * {
        return CalendarNavigation::makeView(context, parent);
    };

    // The schedule header over each face.
    parts.scheduleHeader = [](const MainScreenContext &context, bool calendar, QWidget *parent) {
        return new OrvScheduleHeader(context, calendar, parent);
    };

    // The search results overlay.
    parts.searchOverlay = [](const MainScreenContext &context, QWidget *parent) {
        return new OrvSearchOverlay(context, parent);
    };

    // The backup file importer and the preview sheet.
    parts.backupImportHost = [](const MainScreenContext &context, QWidget *screen) -> QObject * {
        return new LegacyBackupImport(context, screen);
    };

    // The delete and stop-repeat alerts.
    parts.confirmationHost = [](const MainScreenContext &context, QWidget *screen) -> QObject * {
        return new TaskConfirmations(context, screen);
    };

    // The summary conflict alert.
    parts.summaryConflictHost = [](const MainScreenContext &context, QWidget *screen) -> QObject * {
        return new OrvSummaryConflictHost(context, screen);
    };
}

QWidget *OrvRoot::tasks(const OrvProfile &)
{
    // The screen reads the signed-in profile from the model; it is made once and kept, hidden
    // while signed out, so that its state survives the routing.
    if (!m_tasksScreen)
        m_tasksScreen = new MainScreenView(mainScreenContext(), this);
    return m_tasksScreen;
}
