/*
 * Moves the calendar's list of weeks: opens it on today, jumps to a week or month, follows the
 * week in view and animates the rows' growth around a fixed point. goToCalendarMonth() records a
 * jump, a queued call performs it and finishJump() settles it; animateDesktopExpansion() starts
 * the frames, which end in expansionTailStep(). Jump ids and stop tokens let late callbacks see
 * that they were overtaken. The two motions do not overlap: a jump first finishes a running
 * expansion, and a toggle during a jump waits for its end.
 */
#include "main/calendar/calendar_navigation.h"

#include "main/calendar/month_calendar_screen_days.h"
#include "main/calendar/orv_month_calendar_view.h"
#include "main/main_screen_view.h"
#include "main/schedule/calendar_viewport.h"
#include "main/state/calendar_nav_state.h"
#include "main/state/header_state.h"
#include "main/state/item_action_state.h"
#include "main/state/main_screen_operations.h"
#include "main/state/main_screen_state.h"
#include "main/state/screen_navigation.h"
#include "main/state/search_state.h"
#include "model/day_keys.h"
#include "platform/native_appearance.h"

#include <algorithm>
#include <cmath>

CalendarNavigation *CalendarNavigation::of(const MainScreenContext &context)
{
    if (auto *existing = context.screen->findChild<CalendarNavigation *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    auto *navigation = new CalendarNavigation(context, context.screen);
    // The operations object keeps the callback, so the guard turns it into a no-op once the
    // navigation is gone.
    QPointer<CalendarNavigation> guard(navigation);
    context.operations->finishDesktopExpansion = [guard] {
        if (guard)
            guard->finishDesktopExpansion();
    };
    return navigation;
}

CalendarNavigation::CalendarNavigation(const MainScreenContext &context, QObject *parent)
    : QObject(parent), m_context(context)
{
    m_headerTimer.setSingleShot(true);
    m_headerTimer.setInterval(headerUpdateDelay);
    connect(&m_headerTimer, &QTimer::timeout, this, [this] {
        CalendarViewport *viewport = m_context.viewport;
        // A cancelled update can still have its timer running; it ends here.
        if (m_headerStop.stop_requested())
            return;
        // Cleared before the conditions are looked at, since scheduleCalendarHeader() refuses new
        // updates while one is set. An update skipped below therefore does not block the next.
        viewport->headerUpdate.reset();
        if (!viewport->desktopPivot && m_context.navigation->showCalendar()
            && m_context.calendarNav->calendarPositioned() && !viewport->activeJump)
            updateVisibleCalendarWeek();
    });
    m_expansionFrames.setInterval(expansionFrameInterval);
    // Qt's default coarse timers may be off by some 5 percent, which would make the frames uneven.
    m_expansionFrames.setTimerType(Qt::PreciseTimer);
    connect(&m_expansionFrames, &QTimer::timeout, this, &CalendarNavigation::expansionStep);
    m_expansionTailTimer.setSingleShot(true);
    m_expansionTailTimer.setInterval(expansionTail);
    m_expansionTailTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_expansionTailTimer, &QTimer::timeout, this, &CalendarNavigation::expansionTailStep);
}

OrvMonthCalendarView *CalendarNavigation::makeView(const MainScreenContext &context, QWidget *parent)
{
    // The view gets the same clock that expansionStep() drives; that is how its rows follow the
    // animation.
    auto *view = new OrvMonthCalendarView(context.model, std::make_unique<MonthCalendarScreenDays>(context),
                                          context.calendarNav->desktopExpansionClock(), parent);
    connect(context.itemActions, &ItemActionState::pendingTaskDeletionsChanged, view,
            &OrvMonthCalendarView::scheduleRefresh);
    // "月历" pressed from the keyboard lands on the days.
    MainScreenView::markFaceEntry(view);
    of(context)->setView(view);
    return view;
}

void CalendarNavigation::setView(OrvMonthCalendarView *view)
{
    // Without this a repeated call would connect everything twice.
    if (m_view == view)
        return;
    // Cuts the old view's destroyed signal as well, so its later end cannot clear the m_view set
    // below.
    if (m_view)
        disconnect(m_view, nullptr, this, nullptr);
    m_view = view;
    if (!view)
        return;
    connect(view, &OrvMonthCalendarView::boundsChanged, this, &CalendarNavigation::boundsChanged);
    connect(view, &OrvMonthCalendarView::daySelected, this, &CalendarNavigation::selectCalendarDay);
    // The keyboard went past the window's months: the window moves to the day's week.
    connect(view, &OrvMonthCalendarView::dayFocusedOutsideWindow, this,
            [this](QDate day) { goToCalendarMonth(day, false, true); });
    // A widget announces its destruction after its own members are gone: forget it first.
    connect(view, &QObject::destroyed, this, [this] {
        m_view = nullptr;
        endCalendarMotion();
    });
    // The view is the context of these three connections, so they end with it.
    connect(m_context.calendarNav, &StateGroup::changed, view, [this] { syncViewContent(); });
    connect(m_context.navigation, &ScreenNavigation::dayChanged, view,
            [this] { syncViewContent(); });
    connect(m_context.navigation, &ScreenNavigation::todayChanged, view, [this] { syncViewContent(); });
    // Layouts settle after the show event; position the list once they have.
    connect(view, &OrvMonthCalendarView::appeared, this, &CalendarNavigation::calendarAppeared,
            Qt::QueuedConnection);
    syncViewContent();
}

void CalendarNavigation::syncViewContent()
{
    if (!m_view)
        return;
    m_view->setRows(m_context.viewport->monthRows(monthStart(m_context.calendarNav->calendarWindowCenter())));
    m_view->setShowsExpandedItems(m_context.calendarNav->desktopShowsExpandedItems());
    m_view->setSelectedDay(m_context.navigation->selectedDate());
    m_view->setToday(m_context.navigation->today());
}

qreal CalendarNavigation::visibleHeight() const
{
    // Without a view, the height last recorded by boundsChanged() stands in.
    return m_view ? m_view->visibleHeight() : m_context.viewport->height;
}

bool CalendarNavigation::isExpansionRunning() const
{
    return m_context.calendarNav->desktopExpansionTask().has_value();
}

// MARK: Opening and the view's lifetime

void CalendarNavigation::openDesktopCalendar()
{
    m_context.clearDesktopSearch();
    m_context.header->setDesktopMonthOpen(false);

    const QDate today = m_context.navigation->today();
    const CalendarWeekID week = CalendarWeeks::weekOf(today);
    CalendarNavState *calendar = m_context.calendarNav;
    if (calendar->desktopCalendarLoaded()) {
        const qreal height = visibleHeight();
        // A loaded calendar keeps its place when today's week is already about where a jump would
        // put it. The expression gives the distance from that place: with an anchor of 0.5, a
        // height of 800 and a row 100 high, the row's top belongs at 0.5 * 700 = 350. With no
        // height or no frame it cannot be measured, so the jump is made.
        const std::optional<QRectF> frame = m_view ? m_view->weekFrame(week) : std::nullopt;
        if (height <= 0 || !frame
            || std::abs(frame->top() - focusAnchor * (height - frame->height())) >= reopenTolerance)
            goToCalendarMonth(today, false, true);
    } else {
        // The first opening only records where to go; calendarAppeared() does the scrolling. Until
        // then calendarPositioned stays false, which keeps header updates from reading an unplaced
        // list.
        calendar->setCalendarWindowCenter(monthStart(today));
        calendar->setVisibleCalendarRow(week);
        m_context.viewport->focusedWeek = week;
        calendar->setCalendarPositioned(false);
        calendar->setDesktopCalendarLoaded(true);
    }
    m_context.navigation->setShowCalendar(true);
}

void CalendarNavigation::calendarAppeared()
{
    if (!m_view)
        return;
    syncViewContent();
    const CalendarWeekID thisWeek = CalendarWeeks::weekOf(m_context.navigation->today());
    // The rows must be in the view before this scroll, hence the sync above. focusedWeek is unset
    // after a month jump, and this week is taken then.
    m_view->scrollToWeek(m_context.viewport->focusedWeek.value_or(thisWeek), focusAnchor);
    m_context.calendarNav->setCalendarPositioned(true);
    // Shown only once it stands at the right week, so no frame has the old offset.
    m_view->setListVisible(true);
}

// Stops whatever moves the list and leaves the expansion at its end state. Without an active jump
// the queued calls of goToCalendarMonth() and finishJump() return early, so nothing has to be
// taken out of the event queue. Also runs when the view is destroyed, with m_view already null.
void CalendarNavigation::endCalendarMotion()
{
    CalendarViewport *viewport = m_context.viewport;
    viewport->activeJump.reset();
    viewport->pendingExpansion = false;
    viewport->cancelHeaderUpdate();
    if (m_view)
        m_view->stopScrollAnimation();
    finishDesktopExpansion();
}

void CalendarNavigation::boundsChanged()
{
    CalendarViewport *viewport = m_context.viewport;
    if (m_view)
        viewport->height = m_view->visibleHeight();
    // While a jump or an expansion moves the list, the weeks passing by must not reach the header.
    if (m_context.navigation->showCalendar() && m_context.calendarNav->calendarPositioned() && !viewport->activeJump
        && !viewport->desktopPivot)
        scheduleCalendarHeader();
}

void CalendarNavigation::selectCalendarDay(QDate date)
{
    m_context.navigation->setDay(date.startOfDay());
    m_context.navigation->setShowCalendar(false);
}

// MARK: Jumps

void CalendarNavigation::jumpToDesktopToday()
{
    const QDateTime today = m_context.navigation->today().startOfDay();
    // With today already selected the day is left alone, but the list still jumps.
    if (m_context.navigation->selectedDate() != today.date())
        m_context.navigation->setDay(today);
    goToCalendarMonth(today.date(), true, true);
}

// Prepares a jump and leaves the scrolling to a queued call. With `focusDay` the week of `date`
// goes to focusAnchor; without it the week of the month's 1st goes to the top edge. A call during
// another jump takes over, because activeJump then holds the new id.
void CalendarNavigation::goToCalendarMonth(QDate date, bool animated, bool focusDay)
{
    // Comes first, as rows still changing their height would shift the frames the jump is measured
    // by.
    finishDesktopExpansion();
    CalendarNavState *calendar = m_context.calendarNav;
    CalendarViewport *viewport = m_context.viewport;
    const QDate month = monthStart(date);
    const QDate center = monthStart(calendar->calendarWindowCenter());
    int months = 0;
    if (month.isValid() && center.isValid())
        months = (month.year() - center.year()) * 12 + (month.month() - center.month());
    const CalendarWeekID target = CalendarWeeks::weekOf(focusDay ? date : month);
    // A month jump heads the visible area with the week that holds the month's 4th: the first
    // week whose Thursday lies in the month, so that the header and the month loaded follow it.
    const CalendarWeekID heading = focusDay ? target : CalendarWeeks::weekOf(month.addDays(3));

    // A near target keeps the window and its rows, which is what allows an animated scroll; a far
    // one gets a window built around it.
    m_jumpRecentred = std::abs(months) >= recentreMonths;
    if (m_jumpRecentred) {
        calendar->setCalendarWindowCenter(month);
        calendar->setVisibleCalendarRow(heading);
        // The old offset points into unrelated rows of the new window: no frame may show them.
        if (m_view)
            m_view->scrollToWeek(target, focusDay ? focusAnchor : 0);
    }

    // The fresh id tells this jump from an earlier one to the same week.
    const CalendarJump jump{QUuid::createUuid(), target, focusDay, animated && !NativeAppearance::reduceMotion()};
    viewport->activeJump = jump.id;
    // Also the week calendarAppeared() returns to when the view is shown again.
    viewport->focusedWeek = focusDay ? std::optional<CalendarWeekID>(target) : std::nullopt;
    m_jumpMonth = focusDay ? std::nullopt : std::optional<QDate>(month);
    calendar->setCalendarJump(jump);
    // Called after the new id is set: if the stopped animation still reported its end,
    // finishJump() would find another id and drop it.
    if (m_view)
        m_view->stopScrollAnimation();
    // The view carries the jump out once the state change has been applied (rows of a recentred
    // window, a layer that has just been shown).
    QMetaObject::invokeMethod(this, [this, jump] {
        // A newer jump changes both values, endCalendarMotion() only clears activeJump; either way
        // this call has nothing to do.
        if (m_context.calendarNav->calendarJump() == jump && m_context.viewport->activeJump == jump.id)
            performDesktopCalendarJump(jump);
    }, Qt::QueuedConnection);
}

void CalendarNavigation::performDesktopCalendarJump(const CalendarJump &jump)
{
    // An anchor of 0 aligns the row's top with the top edge; larger values move it down by that
    // share of the free height.
    const qreal anchor = jump.focusDay ? focusAnchor : 0;
    // A recentred window shows unrelated rows at the old offset: never animate from there.
    const qreal height = (jump.animated && !m_jumpRecentred) ? visibleHeight() : 0;
    const std::optional<QRectF> frame = m_view ? m_view->weekFrame(jump.target) : std::nullopt;
    if (height > 0 && frame) {
        // How far to scroll: with the row's top at 900, a height of 600, a row 120 high and an
        // anchor of 0.5, it is 900 - 0.5 * 480 = 660. A height of 0 from above skips this whole
        // branch and places the list directly.
        const qreal d = frame->top() - anchor * (height - frame->height());
        // Less than half a pixel away counts as arrived.
        if (std::abs(d) < 0.5) {
            finishJump(jump);
            return;
        }
        // Targets farther off than animatedJumpReach visible heights are placed without animation
        // below.
        if (std::abs(d) < animatedJumpReach * height) {
            m_view->animateScrollBy(d, [this, jump] { finishJump(jump); });
            return;
        }
    }
    if (m_view)
        m_view->scrollToWeek(jump.target, anchor);
    finishJump(jump);
}

// Settles the jump from the event loop, even when performDesktopCalendarJump() had nothing to
// scroll. The id check drops a jump that was replaced or ended in the meantime.
void CalendarNavigation::finishJump(const CalendarJump &jump)
{
    QMetaObject::invokeMethod(this, [this, jump] {
        CalendarViewport *viewport = m_context.viewport;
        if (viewport->activeJump != jump.id)
            return;
        viewport->activeJump.reset();
        if (jump.focusDay) {
            m_context.calendarNav->setVisibleCalendarRow(jump.target);
            scheduleCalendarHeader();
        } else if (m_jumpMonth) {
            // An update asked for before the jump would read the week of the 1st at the top,
            // which heads the previous month when the month begins late in the week.
            viewport->cancelHeaderUpdate();
            m_headerTimer.stop();
            // The 4th instead of the 1st: 1 August 2026 is a Saturday whose week has its Thursday
            // on 30 July and so heads July, while the week of 4 August has its Thursday on the
            // 6th.
            m_context.calendarNav->setVisibleCalendarRow(CalendarWeeks::weekOf(m_jumpMonth->addDays(3)));
        }
        m_jumpMonth.reset();
        m_jumpRecentred = false;
        // activeJump was reset above; with it still set, toggleCalendarExpansion() would only note
        // the request again instead of starting.
        const bool pending = std::exchange(viewport->pendingExpansion, false);
        if (pending)
            toggleCalendarExpansion();
        Q_EMIT jumpFinished();
    }, Qt::QueuedConnection);
}

// MARK: Visible week

void CalendarNavigation::scheduleCalendarHeader()
{
    CalendarViewport *viewport = m_context.viewport;
    // An update already waiting is not put off by further changes, so during a long scroll the
    // header still follows at intervals of the delay.
    if (viewport->headerUpdate && !viewport->headerUpdate->stop_requested())
        return;
    viewport->headerUpdate.emplace();
    // The token shares the source's state, so a cancel made through the viewport reaches the
    // timer's handler even when the source itself has been dropped.
    m_headerStop = viewport->headerUpdate->get_token();
    m_headerTimer.start();
}

// `y` counts from the top of the visible area, as the frames do. None without a view, a height or
// a row in sight.
std::optional<std::pair<CalendarWeekID, QRectF>> CalendarNavigation::desktopWeekNearest(qreal y) const
{
    const qreal height = visibleHeight();
    if (height <= 0 || !m_view)
        return std::nullopt;
    std::optional<std::pair<CalendarWeekID, QRectF>> nearest;
    qreal best = 0;
    // Only rows that reach into the visible area can be nearest; they are found by position, in
    // date order, so the earlier of two equally near rows wins.
    const QList<CalendarWeekID> &rows = m_view->rows();
    const int first = m_view->geometry().rowAt(m_view->scrollOffset());
    const int last = m_view->geometry().rowAt(m_view->scrollOffset() + height);
    // The bounds hold for positions outside the list as well: a negative first row is raised to 0,
    // and the end is capped by the row count.
    for (int row = std::max(first, 0); row <= last && row < rows.size(); ++row) {
        const std::optional<QRectF> frame = m_view->weekFrame(rows[row]);
        if (!frame || frame->bottom() <= 0 || frame->top() >= height)
            continue;
        // Measured from the row's middle: a row from 100 to 220 is 40 away from y = 200.
        const qreal distance = std::abs(frame->center().y() - y);
        if (!nearest || distance < best) {
            nearest = std::pair{rows[row], *frame};
            best = distance;
        }
    }
    return nearest;
}

void CalendarNavigation::updateVisibleCalendarWeek()
{
    // Reads the week at the place where a focusing jump puts its target, so the two agree.
    const auto nearest = desktopWeekNearest(focusAnchor * visibleHeight());
    if (!nearest)
        return;
    const std::optional<CalendarWeekID> &visible = m_context.calendarNav->visibleCalendarRow();
    // Only a change of heading month is stored; scrolling within one month leaves the state
    // untouched. visibleCalendarRow therefore stands for its month and need not be the week
    // nearest the anchor.
    if (visible && CalendarWeeks::headingMonth(*visible) == CalendarWeeks::headingMonth(nearest->first))
        return;
    m_context.calendarNav->setVisibleCalendarRow(nearest->first);
}

// MARK: Expansion

void CalendarNavigation::toggleCalendarExpansion()
{
    CalendarViewport *viewport = m_context.viewport;
    if (viewport->activeJump) {
        // Flips instead of setting, so two toggles during one jump cancel each other out.
        viewport->pendingExpansion = !viewport->pendingExpansion;
        return;
    }
    animateDesktopExpansion();
}

void CalendarNavigation::stopExpansionTimers()
{
    m_expansionFrames.stop();
    m_expansionTailTimer.stop();
}

// Starts towards the opposite state from wherever the rows stand, so a toggle in mid-animation
// turns round without a leap.
void CalendarNavigation::animateDesktopExpansion()
{
    CalendarNavState *calendar = m_context.calendarNav;
    CalendarViewport *viewport = m_context.viewport;
    if (calendar->desktopExpansionTask()) {
        // A copied stop_source shares its state with the original, so the request also reaches
        // m_expansionStop.
        std::stop_source running = *calendar->desktopExpansionTask();
        running.request_stop();
    }
    stopExpansionTimers();
    viewport->desktopPivot.reset();
    viewport->lastPivotFrame.reset();

    const qreal mid = 0.5 * visibleHeight();
    // Picks the point that stays put while the rows change: the row across the middle of the view
    // and how far down it the middle lies. For a middle at 400 and a row from 340 to 460 the
    // fraction is 60 / 120 = 0.5. Without a row across the middle there is no pivot, and the
    // offset is left alone.
    if (const auto nearest = desktopWeekNearest(mid)) {
        const QRectF &frame = nearest->second;
        if (frame.top() <= mid && mid <= frame.bottom()) {
            // Rows under one pixel high are not divided by; the plain offset is used and clamped.
            const qreal fraction = frame.height() >= 1 ? (mid - frame.top()) / frame.height() : mid - frame.top();
            viewport->desktopPivot = CalendarViewport::Pivot{nearest->first, std::clamp<qreal>(fraction, 0, 1)};
        }
    }

    calendar->setCalendarExpanded(!calendar->calendarExpanded());
    DesktopExpansionClock *clock = calendar->desktopExpansionClock();
    m_expansionStart = clock->progress();
    m_expansionTarget = calendar->calendarExpanded() ? 1 : 0;
    // Every item is laid out before the rows grow; when collapsing they stay until the end.
    if (calendar->calendarExpanded())
        calendar->setDesktopShowsExpandedItems(true);

    const bool reduceMotion = NativeAppearance::reduceMotion();
    if (reduceMotion && clock->progress() != m_expansionTarget)
        clock->setProgress(m_expansionTarget);
    std::stop_source task;
    m_expansionStop = task.get_token();
    calendar->setDesktopExpansionTask(task);
    // Only the remaining way is timed: turning back from 0.4 to 0 takes 40 percent of the full
    // duration, keeping the pace about the same.
    m_expansionDurationMs = expansionDuration.count() * std::abs(m_expansionTarget - m_expansionStart);
    m_expansionClock.start();
    if (!reduceMotion && m_expansionDurationMs > 0) {
        // The first step runs at once and starts the frame timer itself.
        expansionStep();
    } else {
        // With no frames to run, the pivot is still held, and the same tail step as after an
        // animation does the cleaning up.
        maintainDesktopExpansionPivot();
        m_expansionTailTimer.start();
    }
}

void CalendarNavigation::expansionStep()
{
    if (m_expansionStop.stop_requested()) {
        stopExpansionTimers();
        return;
    }
    const qreal t = std::min<qreal>(m_expansionClock.nsecsElapsed() / 1e6 / m_expansionDurationMs, 1);
    // Eases in and out: at t = 0.25 the share covered is 0.0625 * 2.5, about 0.16, at 0.5 exactly
    // half. It depends on elapsed time, not on the number of frames, so a slow frame makes a
    // larger step but no longer animation.
    const qreal progress = m_expansionStart + (m_expansionTarget - m_expansionStart) * t * t * (3 - 2 * t);
    DesktopExpansionClock *clock = m_context.calendarNav->desktopExpansionClock();
    if (clock->progress() != progress)
        clock->setProgress(progress);
    // The rows take their new heights synchronously, so the pivot is held in the same frame.
    maintainDesktopExpansionPivot();
    if (t >= 1) {
        m_expansionFrames.stop();
        m_expansionTailTimer.start();
    } else if (!m_expansionFrames.isActive()) {
        m_expansionFrames.start();
    }
}

// Corrects the pivot a last time, then lets it go. The task is cleared here, not at the last
// frame, so isExpansionRunning() stays true through the tail.
void CalendarNavigation::expansionTailStep()
{
    if (m_expansionStop.stop_requested())
        return;
    CalendarNavState *calendar = m_context.calendarNav;
    maintainDesktopExpansionPivot();
    m_context.viewport->desktopPivot.reset();
    calendar->setDesktopShowsExpandedItems(calendar->calendarExpanded());
    calendar->setDesktopExpansionTask(std::nullopt);
    // Needed because boundsChanged() asked for no header update while the pivot was set.
    scheduleCalendarHeader();
}

void CalendarNavigation::maintainDesktopExpansionPivot()
{
    CalendarViewport *viewport = m_context.viewport;
    if (!viewport->desktopPivot || !m_view)
        return;
    const std::optional<QRectF> frame = m_view->weekFrame(viewport->desktopPivot->week);
    if (!frame)
        return;
    if (viewport->lastPivotFrame && *viewport->lastPivotFrame == *frame)
        return;
    viewport->lastPivotFrame = frame;
    // How far the held point has drifted from the middle: a top of 300, half of a 160 high row and
    // a middle of 400 give 300 + 80 - 400 = -20, so the offset goes back by 20. Drifts up to half
    // a pixel are left alone.
    const qreal d = frame->top() + viewport->desktopPivot->fraction * frame->height() - 0.5 * visibleHeight();
    if (std::abs(d) <= 0.5)
        return;
    m_view->setScrollOffset(m_view->scrollOffset() + d);
}

// Brings the rows to their end state at once, without tail or further frames. With no expansion
// running it leaves the same values in place, so callers need not check first.
void CalendarNavigation::finishDesktopExpansion()
{
    CalendarNavState *calendar = m_context.calendarNav;
    if (calendar->desktopExpansionTask()) {
        std::stop_source running = *calendar->desktopExpansionTask();
        running.request_stop();
        calendar->setDesktopExpansionTask(std::nullopt);
    }
    stopExpansionTimers();
    m_context.viewport->desktopPivot.reset();
    // calendarExpanded changes when an animation starts, so one stopped halfway ends in the state
    // it was heading for.
    const qreal target = calendar->calendarExpanded() ? 1 : 0;
    DesktopExpansionClock *clock = calendar->desktopExpansionClock();
    if (clock->progress() != target)
        clock->setProgress(target);
    calendar->setDesktopShowsExpandedItems(calendar->calendarExpanded());
}
