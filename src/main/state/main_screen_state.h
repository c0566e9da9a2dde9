#pragma once

// The view state of the main schedule screen and the rules that tie it together, without
// widgets. The root view owns one for its whole life (the window only hides when closed), so the
// state outlives sign-out and sign-in as the screen expects; every view of the screen gets it
// through MainScreenContext.
//
// It owns:
// - the state groups (ScreenNavigation, DayPlanEditState, ItemActionState, SummaryState,
//   BackupImportState, CalendarNavState, HeaderState, SearchState, SyncChipState,
//   PlanPictureState), the side store CalendarViewport, the operations the rules call, the
//   binding of the focus values to the keyboard focus (MainScreenFocus), the profile-loss resets
//   and the factories of the screen's parts;
// - the four change rules, run synchronously right after the value changed (never for the
//   initial value), in this order of definition:
//   1. focusedInline moved away from a key: the inline field with that key is committed
//      (commitInline(false)), then the title editor with that key (commitExistingTask());
//   2. day changed: commitInline(false), then commitExistingTask();
//   3. showCalendar became true: commitInline(false), then commitExistingTask(); became false:
//      the month picker closes, the viewport's active jump and pending expansion are dropped, its
//      pending visible-week update is cancelled, then finishDesktopExpansion();
//   4. the profile went: searching false, clearHomeDrafts(), showCalendar false,
//      desktopCalendarLoaded false; then every per-account field goes back to its initial value
//      (the item confirmations, the backup flow, the "更多" popover and its route, the month
//      picker) and the registered profile-loss resets run (they close the windows their parts
//      opened). The search text is kept.
//      When the service refused the session (it expired, or was ended elsewhere), the unsaved
//      work that clearHomeDrafts() drops is first taken aside for the account it was typed under
//      (keptDrafts()); when that account signs in again (the same login and masked phone, and
//      no registration: OrvModel::continuesAccount) it is put back as it was and the queue's
//      waiting entries are sent; any other sign-in drops it, as clearHomeDrafts() does.
// - the day-change watch: when the calendar day changes (at midnight, or found after a suspend
//   or a clock change) today moves to the new day, and a day plan showing the old today moves
//   with it, as the desktop widget's today does.
// - the month loader: while active, every change of the header month's key restarts it; it
//   sleeps 0.24 s (a restart or a stop cancels the sleep silently), reads the header month again
//   and waits for OrvModel::prepareMonth of its key. Quick month changes fetch only the month the
//   user settles on.

#include "main/schedule/calendar_viewport.h"
#include "main/state/backup_import_state.h"
#include "main/state/calendar_nav_state.h"
#include "main/state/day_plan_edit_state.h"
#include "main/state/header_state.h"
#include "main/state/item_action_state.h"
#include "main/state/kept_home_drafts.h"
#include "main/state/main_screen_context.h"
#include "main/state/main_screen_focus.h"
#include "main/state/main_screen_operations.h"
#include "main/state/main_screen_slots.h"
#include "main/state/plan_picture_state.h"
#include "main/state/profile_reset_hooks.h"
#include "main/state/screen_navigation.h"
#include "main/state/search_state.h"
#include "main/state/summary_state.h"
#include "main/state/sync_chip_state.h"
#include "model/guarded_task.h"
#include "platform/native_day_change_notifier.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

class OrvModel;

class MainScreenState final : public QObject
{
    Q_OBJECT
public:
    // The month loader's wait before it fetches the header month.
    static constexpr std::chrono::milliseconds monthLoadDelay{240};

    struct Options
    {
        std::chrono::milliseconds monthLoadDelay{MainScreenState::monthLoadDelay.count()};
        CalendarViewport::Options viewport;
        // The local time for today and its changes; the system clock when unset (tests move their own).
        std::function<QDateTime()> now;
        // How often the day-change watch compares the day, besides its midnight timer.
        std::chrono::milliseconds dayCheckInterval{NativeDayChangeNotifier::defaultCheckInterval};
    };

    // The model must outlive the state.
    explicit MainScreenState(OrvModel *model, QObject *parent = nullptr);
    MainScreenState(OrvModel *model, Options options, QObject *parent = nullptr);
    ~MainScreenState() override;

    OrvModel *model() const { return m_model; }
    ScreenNavigation *navigation() const { return m_navigation; }
    DayPlanEditState *dayPlanEdit() const { return m_dayPlanEdit; }
    ItemActionState *itemActions() const { return m_itemActions; }
    SummaryState *summary() const { return m_summary; }
    BackupImportState *backupImport() const { return m_backupImport; }
    CalendarNavState *calendarNav() const { return m_calendarNav; }
    HeaderState *header() const { return m_header; }
    SearchState *search() const { return m_search; }
    SyncChipState *syncChip() const { return m_syncChip; }
    PlanPictureState *planPicture() const { return m_planPicture; }
    CalendarViewport &viewport() { return m_viewport; }
    MainScreenOperations &operations() { return m_operations; }
    MainScreenFocus *focus() const { return m_focus; }
    ProfileResetHooks &profileResetHooks() { return m_profileResetHooks; }
    MainScreenSlots &screenSlots() { return m_slots; }

    // The context handed to the screen's views (desktopWidget left for the root view to fill).
    MainScreenContext context();

    // The month the schedule header shows (its 1st): on the day plan the selected day's month; on
    // the calendar the heading month of the visible row, or the window's centre month before the
    // calendar has a visible row.
    QDate headerMonth() const;
    QString headerMonthKey() const;
    // The key of the plan period of the scope that holds the selected day.
    QString period(PlanScope scope) const;

    // The rows of a day from the viewport, with the current pending deletions left out.
    CachedCalendarDay cachedCalendarDay(QDate day);
    CachedCalendarDay cachedCalendarDay(const QDateTime &day);

    // Drops every day-plan draft, in this order: the inline field, its text, the save queue, the
    // focus key, the title editor and its text, the pending and failed titles, the pending
    // deletions, the summary saves (cancelled first), the summary drafts and the conflict day.
    // The queue's uploader is left to find its entry gone. No change rule runs meanwhile: there
    // is nothing left to commit. What was kept for an account whose session was refused goes too.
    void clearHomeDrafts();

    // The unsaved work of the account whose session the service refused, kept until the next
    // sign-in; none when nothing is kept.
    const std::optional<KeptHomeDrafts> &keptDrafts() const { return m_keptDrafts; }

    // The month loader runs while the screen is shown.
    void setMonthLoaderActive(bool active);
    bool isMonthLoaderActive() const { return m_loaderStop.has_value(); }

Q_SIGNALS:
    // The key of the header month changed.
    void headerMonthChanged(const QDate &month);
    // The profile went and the screen has been reset (after the registered resets ran).
    void profileLost();
    // Work was kept for an account, or what was kept was put back or dropped.
    void keptDraftsChanged();

private:
    void focusedInlineChanged(const std::optional<QString> &old, const std::optional<QString> &now);
    void dayChanged();
    void showCalendarChanged(bool show);
    void profileChanged();
    void followDayChange(QDate today);
    void resetForLostProfile();
    KeptHomeDrafts unsavedDrafts(const OrvAccountIdentity &owner) const;
    void putBack(const KeptHomeDrafts &kept);
    void setKeptDrafts(std::optional<KeptHomeDrafts> kept);

    void headerMonthMayHaveMoved();
    void restartMonthLoader();
    orv::GuardedTask<> loadMonth(std::stop_token stop);

    OrvModel *const m_model;
    const std::chrono::milliseconds m_monthLoadDelay;
    const std::function<QDateTime()> m_now;

    ScreenNavigation *const m_navigation;
    DayPlanEditState *const m_dayPlanEdit;
    ItemActionState *const m_itemActions;
    SummaryState *const m_summary;
    BackupImportState *const m_backupImport;
    CalendarNavState *const m_calendarNav;
    HeaderState *const m_header;
    SearchState *const m_search;
    SyncChipState *const m_syncChip;
    PlanPictureState *const m_planPicture;
    MainScreenFocus *const m_focus;
    CalendarViewport m_viewport;
    MainScreenOperations m_operations;
    ProfileResetHooks m_profileResetHooks;
    MainScreenSlots m_slots;

    bool m_profileAbsent;
    std::optional<KeptHomeDrafts> m_keptDrafts;
    bool m_clearingDrafts = false;
    QDate m_headerMonth;
    std::optional<std::stop_source> m_loaderStop;
    NativeDayChangeNotifier *m_dayChanges = nullptr;
};
