// The main schedule screen of the root view and the registration of its parts.

#include "app/orv_root.h"

#include "main/legacy_backup_import.h"
#include "main/main_screen_view.h"
#include "main/task_confirmations.h"

void OrvRoot::registerMainScreenParts(MainScreenSlots &parts)
{
    // Each part of the screen sets its factory here (see main/main_screen_slots.h); a factory
    // left empty keeps an empty widget in its place.

    // Controllers of the parts, made before the screen's widgets:
    // parts.controllers.append(...);

    // The day plan layer: plan cards, date strip and summary, with their schedule header.
    parts.homeSchedule = {};

    // The calendar layer's content.
    parts.monthCalendar = {};

    // The schedule header over each face.
    parts.scheduleHeader = {};

    // The search results overlay.
    parts.searchOverlay = {};

    // The backup file importer and the preview sheet.
    parts.backupImportHost = [](const MainScreenContext &context, QWidget *screen) -> QObject * {
        return new LegacyBackupImport(context, screen);
    };

    // The delete and stop-repeat alerts.
    parts.confirmationHost = [](const MainScreenContext &context, QWidget *screen) -> QObject * {
        return new TaskConfirmations(context, screen);
    };

    // The summary conflict alert.
    parts.summaryConflictHost = {};
}

QWidget *OrvRoot::tasks(const OrvProfile &)
{
    // The screen reads the signed-in profile from the model; it is made once and kept, hidden
    // while signed out, so that its state survives the routing.
    if (!m_tasksScreen)
        m_tasksScreen = new MainScreenView(mainScreenContext(), this);
    return m_tasksScreen;
}
