#pragma once

// What every view of the main schedule screen receives: the model, the state groups of the
// screen, its side store and its shared operations. Views read the groups, call their setters and
// the operations below, and connect to the groups' changed() signals for a coalesced refresh;
// they never reach into each other's widgets. All pointers are non-owning; the objects live as
// long as the root view (the whole app), so a view may copy the context and keep it.

#include "main/schedule/cached_calendar_day.h"
#include "model/orv_records.h"

#include <QDate>
#include <QDateTime>
#include <QString>

class BackupImportState;
class CalendarNavState;
class CalendarViewport;
class DayPlanEditState;
class HeaderState;
class ItemActionState;
class MainScreenFocus;
class MainScreenState;
class NativeDesktopWidgetController;
class OrvModel;
class PlanPictureState;
class ProfileResetHooks;
class ScreenNavigation;
class SearchState;
class SummaryState;
class SyncChipState;
struct MainScreenOperations;
struct MainScreenSlots;

struct MainScreenContext
{
    // The app's one model: published records, revisions and every service operation.
    OrvModel *model = nullptr;
    // The desktop widget controller (its switch lives in the "更多" menu).
    NativeDesktopWidgetController *desktopWidget = nullptr;

    // The owner of everything below; also the shared reads and resets wrapped here.
    MainScreenState *screen = nullptr;

    // State groups, one per concern:
    ScreenNavigation *navigation = nullptr;  // day, showCalendar
    DayPlanEditState *dayPlanEdit = nullptr; // inline entry, save queue, focus key, title editing
    ItemActionState *itemActions = nullptr;  // completions and deletions under way, confirmations
    SummaryState *summary = nullptr;         // summary drafts, their saves, the conflict alert
    BackupImportState *backupImport = nullptr; // legacy backup importer, preview, confirmation
    CalendarNavState *calendarNav = nullptr; // calendar layer, window centre, visible row, jumps, expansion
    HeaderState *header = nullptr;           // "更多" popover and its route, month picker
    SearchState *search = nullptr;           // header search text, focus, frames
    SyncChipState *syncChip = nullptr;       // sync status chip
    PlanPictureState *planPicture = nullptr; // plan picture being saved

    // Index of tasks by plan and period, day cache, lunar captions, calendar rows and the
    // calendar's scroll geometry.
    CalendarViewport *viewport = nullptr;
    // commitInline, commitExistingTask, finishDesktopExpansion: set by the parts that own them.
    MainScreenOperations *operations = nullptr;
    // Ties focusedInline and desktopSearchFocused to the keyboard focus: register the fields.
    MainScreenFocus *focus = nullptr;
    // Resets to run when the signed-in profile goes: register what a part owns per account.
    ProfileResetHooks *profileResetHooks = nullptr;
    // Factories of the screen's parts, for a view that hosts another part (the day plan hosts
    // its schedule header).
    const MainScreenSlots *screenSlots = nullptr;

    // Shared reads.
    // The month the schedule header shows and the month loader fetches (the 1st of it).
    QDate headerMonth() const;
    // Its key, "YYYY-MM-01": the month key of the task settings save, stop-repeat and the backup import.
    QString headerMonthKey() const;
    // The key of the period of the scope that holds the selected day.
    QString period(PlanScope scope) const;
    // The rows of a day (pending deletions left out, anniversary rows included), cached.
    CachedCalendarDay cachedCalendarDay(QDate day) const;
    CachedCalendarDay cachedCalendarDay(const QDateTime &day) const;
    // Items of the scope whose period key is `periodKey`, pending deletions included.
    QList<OrvTask> planTasks(PlanScope scope, const QString &periodKey) const;

    // Shared resets.
    // The one reset of all day-plan drafts (sign-out).
    void clearHomeDrafts() const;
    // Ends the header search.
    void clearDesktopSearch() const;
};
