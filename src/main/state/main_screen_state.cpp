/*
 * Owns the main screen's state groups and applies the rules that tie them together. Leaving a
 * field, changing the day or opening the calendar commits open edits through the operations;
 * losing the profile resets the screen, and its return may put kept drafts back. A change of the
 * header's month restarts a delayed month load. The rules run from signals of the groups and the
 * model, so the order of the setters inside a reset matters.
 */
#include "main/state/main_screen_state.h"

#include "model/cancellable_sleep.h"
#include "model/day_keys.h"
#include "model/orv_model.h"
#include "platform/native_day_change_notifier.h"

#include <algorithm>
#include <utility>

MainScreenState::MainScreenState(OrvModel *model, QObject *parent)
    : MainScreenState(model, Options{}, parent)
{
}

MainScreenState::MainScreenState(OrvModel *model, Options options, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_monthLoadDelay(options.monthLoadDelay)
    , m_now(options.now ? options.now : [] { return QDateTime::currentDateTime(); })
    , m_navigation(new ScreenNavigation(this))
    , m_dayPlanEdit(new DayPlanEditState(this))
    , m_itemActions(new ItemActionState(this))
    , m_summary(new SummaryState(this))
    , m_backupImport(new BackupImportState(this))
    , m_calendarNav(new CalendarNavState(this))
    , m_header(new HeaderState(this))
    , m_search(new SearchState(this))
    , m_syncChip(new SyncChipState(this))
    , m_planPicture(new PlanPictureState(this))
    , m_focus(new MainScreenFocus(m_dayPlanEdit, m_search, this))
    , m_viewport(model, std::move(options.viewport))
    , m_profileAbsent(!model->profile().has_value())
{
    // The notifier gets the same clock as the screen, so an injected time governs both the day
    // check and the selected day.
    m_dayChanges = new NativeDayChangeNotifier({m_now, options.dayCheckInterval}, this);
    m_navigation->setToday(m_dayChanges->day());
    // An injected clock also moves the selected day to its time; otherwise the navigation group
    // keeps the day it started with.
    if (options.now)
        m_navigation->setDay(m_now());

    // The rules, in their order.
    connect(m_dayPlanEdit, &DayPlanEditState::focusedInlineChanged, this, &MainScreenState::focusedInlineChanged);
    // MainScreenFocus connected to focusedInlineChanged when it was made, before the rule above.
    // Qt calls slots in the order of connection, so the keyboard focus is handled before the
    // commit rule runs.
    connect(m_navigation, &ScreenNavigation::dayChanged, this, &MainScreenState::dayChanged);
    connect(m_navigation, &ScreenNavigation::showCalendarChanged, this, &MainScreenState::showCalendarChanged);
    connect(m_model, &OrvModel::profileChanged, this, &MainScreenState::profileChanged);
    connect(m_dayChanges, &NativeDayChangeNotifier::dayChanged, this, &MainScreenState::followDayChange);

    // The starting month is stored before the two connections, so the first change is compared
    // with a real month.
    m_headerMonth = headerMonth();
    connect(m_navigation, &StateGroup::changed, this, &MainScreenState::headerMonthMayHaveMoved);
    connect(m_calendarNav, &StateGroup::changed, this, &MainScreenState::headerMonthMayHaveMoved);
}

MainScreenState::~MainScreenState()
{
    // A load still in its delay would go on to read this object, so it is told to stop while the
    // members exist.
    setMonthLoaderActive(false);
}

MainScreenContext MainScreenState::context()
{
    // Several pointers lead to members of this object, so no copy of the context may be used after
    // it is destroyed. desktopWidget is not filled here and is null unless the caller sets it.
    MainScreenContext context;
    context.model = m_model;
    context.screen = this;
    context.navigation = m_navigation;
    context.dayPlanEdit = m_dayPlanEdit;
    context.itemActions = m_itemActions;
    context.summary = m_summary;
    context.backupImport = m_backupImport;
    context.calendarNav = m_calendarNav;
    context.header = m_header;
    context.search = m_search;
    context.syncChip = m_syncChip;
    context.planPicture = m_planPicture;
    context.viewport = &m_viewport;
    context.operations = &m_operations;
    context.focus = m_focus;
    context.profileResetHooks = &m_profileResetHooks;
    context.screenSlots = &m_slots;
    return context;
}

// MARK: Shared reads

QDate MainScreenState::headerMonth() const
{
    // The day plan shows the month of the selected day: 17 May gives 1 May. The calendar takes the
    // heading month of its visible row, and falls back to the window's centre while no row is
    // known.
    if (!m_navigation->showCalendar())
        return monthStart(m_navigation->selectedDate());
    if (const std::optional<CalendarWeekID> &row = m_calendarNav->visibleCalendarRow())
        return CalendarWeeks::headingMonth(*row);
    // Always a month's 1st, so that its key names a month.
    return monthStart(m_calendarNav->calendarWindowCenter());
}

QString MainScreenState::headerMonthKey() const
{
    return dayKey(headerMonth());
}

QString MainScreenState::period(PlanScope scope) const
{
    return periodKey(scope, m_navigation->selectedDate());
}

CachedCalendarDay MainScreenState::cachedCalendarDay(QDate day)
{
    // The pending deletions are passed on every call, as the viewport does not read them from the
    // item actions by itself.
    return m_viewport.cachedCalendarDay(day, m_itemActions->pendingTaskDeletions());
}

CachedCalendarDay MainScreenState::cachedCalendarDay(const QDateTime &day)
{
    return m_viewport.cachedCalendarDay(day, m_itemActions->pendingTaskDeletions());
}

// MARK: Resets

void MainScreenState::clearHomeDrafts()
{
    // While the flag is up, focusedInlineChanged does nothing; without it, clearing the focus key
    // below could commit work that is being thrown away. The former value is restored at the end,
    // so a call nested in another leaves the outer one's guard up.
    const bool nested = m_clearingDrafts;
    m_clearingDrafts = true;
    m_dayPlanEdit->setInlineTarget(std::nullopt);
    m_dayPlanEdit->setInlineText(QString());
    m_dayPlanEdit->setInlineQueue({});
    m_dayPlanEdit->setFocusedInline(std::nullopt);
    m_dayPlanEdit->setEditingExistingTask(std::nullopt);
    m_dayPlanEdit->setExistingTitle(QString());
    m_dayPlanEdit->setPendingTaskTitles({});
    m_dayPlanEdit->setFailedTaskTitles({});
    m_itemActions->setPendingTaskDeletions({});
    m_summary->cancelSummarySaveTasks();
    m_summary->setSummaryDrafts({});
    m_summary->setSummaryConflictDay(std::nullopt);
    m_clearingDrafts = nested;
    // Drafts kept from an earlier session go too, so a caller that wants to keep some must store
    // them after this call.
    setKeptDrafts(std::nullopt);
}

KeptHomeDrafts MainScreenState::unsavedDrafts(const OrvAccountIdentity &owner) const
{
    KeptHomeDrafts kept;
    kept.owner = owner;
    if (!m_dayPlanEdit->inlineText().trimmed().isEmpty()) {
        kept.inlineTarget = m_dayPlanEdit->inlineTarget();
        kept.inlineText = m_dayPlanEdit->inlineText();
    }
    kept.inlineQueue = m_dayPlanEdit->inlineQueue();
    // A save that had not ended never reached the service: the session's refusal stopped it.
    kept.failedTaskTitles = m_dayPlanEdit->failedTaskTitles();
    // Inserting a hash overwrites equal keys, so a title being saved replaces an older failed one
    // of the same task. The open editor's title is inserted later and replaces both.
    kept.failedTaskTitles.insert(m_dayPlanEdit->pendingTaskTitles());
    // An open title editor keeps its changed text, as leaving it with an over-long title does.
    if (const std::optional<OrvTask> &editing = m_dayPlanEdit->editingExistingTask()) {
        // With the stored title "Gym", an editor holding " Gym " trims to the same text and is not
        // kept, nor is a blank one.
        const QString title = m_dayPlanEdit->existingTitle().trimmed();
        if (!title.isEmpty() && title != editing->title)
            kept.failedTaskTitles.insert(editing->id, title);
    }
    kept.summaryDrafts = m_summary->summaryDrafts();
    return kept;
}

void MainScreenState::putBack(const KeptHomeDrafts &kept)
{
    // Whatever the screen holds now wins over what was kept for the same place.
    QList<InlineSave> queue = kept.inlineQueue;
    // Kept entries go in front, so the order of typing survives: A and B kept, C added since, give
    // A, B, C.
    queue.append(m_dayPlanEdit->inlineQueue());
    m_dayPlanEdit->setInlineQueue(std::move(queue));
    if (!m_dayPlanEdit->inlineTarget() && kept.inlineTarget)
        m_dayPlanEdit->setInlineTarget(kept.inlineTarget);
    if (m_dayPlanEdit->inlineText().isEmpty())
        m_dayPlanEdit->setInlineText(kept.inlineText);
    QHash<QString, QString> titles = kept.failedTaskTitles;
    // The present titles are inserted into the kept ones, not the other way round, since the
    // inserted hash wins for a task in both. The summaries below are merged the same way.
    titles.insert(m_dayPlanEdit->failedTaskTitles());
    m_dayPlanEdit->setFailedTaskTitles(std::move(titles));
    QHash<QString, SummaryDraft> drafts = kept.summaryDrafts;
    drafts.insert(m_summary->summaryDrafts());
    m_summary->setSummaryDrafts(std::move(drafts));

    // Entries that were waiting go out now; failed ones wait for "重试", summaries for "重试保存".
    const QList<InlineSave> &entries = m_dayPlanEdit->inlineQueue();
    const auto waiting = [](const InlineSave &entry) { return !entry.failed; };
    // The uploader is started after the merged queue is in place, and not at all when every entry
    // has failed or the queue is empty.
    if (std::any_of(entries.begin(), entries.end(), waiting))
        m_operations.runDrainInline();
}

void MainScreenState::setKeptDrafts(std::optional<KeptHomeDrafts> kept)
{
    // Going from none to none is no change and sends no signal.
    if (!m_keptDrafts && !kept)
        return;
    m_keptDrafts = std::move(kept);
    Q_EMIT keptDraftsChanged();
}

// MARK: Change rules

void MainScreenState::focusedInlineChanged(const std::optional<QString> &old, const std::optional<QString> &now)
{
    // A move from no key to a key leaves no field, and the same key again is no move either.
    if (m_clearingDrafts || !old || (now && *now == *old))
        return;
    const QString oldKey = *old; // the signal's argument may go with the next assignment
    // Only the editor whose key was left is committed, so a key of another field does not touch
    // it. The title editor is looked up afresh afterwards, because the inline commit may have
    // changed the state.
    if (const std::optional<InlineTarget> &target = m_dayPlanEdit->inlineTarget(); target && target->focusKey() == oldKey)
        m_operations.runCommitInline(false);
    if (const std::optional<OrvTask> &editing = m_dayPlanEdit->editingExistingTask();
        editing && titleEditorFocusKey(editing->id) == oldKey)
        m_operations.runCommitExistingTask();
}

void MainScreenState::dayChanged()
{
    m_operations.runCommitInline(false);
    m_operations.runCommitExistingTask();
}

void MainScreenState::followDayChange(QDate today)
{
    // The old today is read before it is replaced, because the selection follows only if it stood
    // on that day. When 9 May turns to 10 May, a selected 9 May moves to 10 May, while a selected
    // 12 May stays.
    const QDate previous = m_navigation->today();
    m_navigation->setToday(today);
    if (m_navigation->selectedDate() == previous)
        m_navigation->setDay(m_now());
}

void MainScreenState::showCalendarChanged(bool show)
{
    if (show) {
        m_operations.runCommitInline(false);
        m_operations.runCommitExistingTask();
        return;
    }
    // Closing the calendar drops its jump, its waiting expansion and its header update, so none of
    // them acts on a layer no longer in front.
    m_header->setDesktopMonthOpen(false);
    m_viewport.activeJump.reset();
    m_viewport.pendingExpansion = false;
    m_viewport.cancelHeaderUpdate();
    m_operations.runFinishDesktopExpansion();
}

void MainScreenState::profileChanged()
{
    const bool absent = !m_model->profile().has_value();
    // The signal also comes when a present profile merely changes; only going from present to
    // absent or back passes this point.
    if (absent == m_profileAbsent)
        return;
    m_profileAbsent = absent;
    if (absent) {
        resetForLostProfile();
        return;
    }
    // What was kept goes back to its own account only.
    std::optional<KeptHomeDrafts> kept = std::exchange(m_keptDrafts, std::nullopt);
    if (!kept)
        return;
    // The drafts have already been taken out of m_keptDrafts, so for another account they are
    // dropped here. The signal below is sent in both cases, after any restoring, because the
    // member was emptied without setKeptDrafts.
    if (m_model->continuesAccount(kept->owner))
        putBack(*kept);
    Q_EMIT keptDraftsChanged();
}

void MainScreenState::resetForLostProfile()
{
    m_search->setSearching(false);
    // A refused session is no choice of the user's: the work typed under it waits for its account.
    std::optional<KeptHomeDrafts> kept;
    const std::optional<OrvAccountIdentity> &owner = m_model->lastSessionAccount();
    if (m_model->lastSessionEnd() == OrvModel::SessionEnd::refused && owner) {
        // The copy must be taken before clearHomeDrafts empties the groups. A copy with nothing in
        // it is turned into none, so no empty set of drafts is stored.
        kept = unsavedDrafts(*owner);
        if (kept->isEmpty())
            kept.reset();
    }
    clearHomeDrafts();
    // This has to follow clearHomeDrafts, which drops the stored drafts as well; in the other
    // order the work just copied would be lost.
    setKeptDrafts(std::move(kept));
    m_navigation->setShowCalendar(false);
    m_calendarNav->setDesktopCalendarLoaded(false);

    // What belongs to the account that went: its confirmations, its backup, its popovers.
    m_itemActions->setDeletingTask(std::nullopt);
    m_itemActions->setStoppingRecurrence(std::nullopt);
    m_backupImport->setPickingLegacyBackup(false);
    m_backupImport->setReadingLegacyBackup(false);
    m_backupImport->setLegacyPreview(std::nullopt);
    m_backupImport->setLegacyBytes(std::nullopt);
    m_backupImport->setConfirmingImport(false);
    m_header->setSchedulePanel(std::nullopt);
    m_header->setManagingInformation(false);
    m_header->setDesktopMoreOpen(false);
    m_header->setDesktopMonthOpen(false);

    // The hooks run once the screen's own groups are reset, and profileLost comes last, so its
    // receivers find everything cleared.
    m_profileResetHooks.run();
    Q_EMIT profileLost();
}

// MARK: Month loader

void MainScreenState::headerMonthMayHaveMoved()
{
    const QDate month = headerMonth();
    // Many changes leave the month as it is: going from 3 May to 20 May gives 1 May both times and
    // does not restart the load.
    if (month == m_headerMonth)
        return;
    // The new month is stored before the restart and the signal, so a nested call finds it equal
    // and returns.
    m_headerMonth = month;
    if (isMonthLoaderActive())
        restartMonthLoader();
    Q_EMIT headerMonthChanged(month);
}

void MainScreenState::setMonthLoaderActive(bool active)
{
    // Asking for the state already in force changes nothing, so a second activation does not start
    // the delay again.
    if (active == isMonthLoaderActive())
        return;
    if (active) {
        m_headerMonth = headerMonth();
        restartMonthLoader();
        return;
    }
    m_loaderStop->request_stop();
    m_loaderStop.reset();
}

void MainScreenState::restartMonthLoader()
{
    if (m_loaderStop)
        m_loaderStop->request_stop();
    // A stop request cannot be taken back, so each load gets a new source. The former load's token
    // still belongs to the old source and stays stopped. Moving quickly from May over June to July
    // therefore ends the first two loads during their delay and fetches July.
    m_loaderStop.emplace();
    loadMonth(m_loaderStop->get_token());
}

// The token is taken by value, so the coroutine holds its own copy while m_loaderStop is replaced
// or reset.
orv::GuardedTask<> MainScreenState::loadMonth(std::stop_token stop)
{
    const bool slept = co_await orv::sleepFor(m_monthLoadDelay, stop);
    if (!slept)
        co_return;
    // The month is read after the delay, from the state as it is then. The same token goes on to
    // prepareMonth, so a stop request can reach the fetch too.
    const QString month = headerMonthKey();
    QPointer<OrvModel> model = m_model;
    if (!model)
        co_return;
    co_await model->prepareMonth(month, stop);
}
