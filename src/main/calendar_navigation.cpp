/*
 * Decides which weeks the month calendar holds, where it is scrolled, which week heads it and how
 * it expands or collapses. Choices go into the shared calendar state first and are then pushed to
 * the view, which may be absent. A jump runs in queued steps: goToCalendarMonth records it,
 * performDesktopCalendarJump scrolls, finishJump settles the heading; a new jump makes older steps
 * void through its id. An expansion moves a progress clock by timer and scrolls after each step so
 * that the week at mid-height stays there. While a jump or a pivot is active, scrolling does not
 * change the heading.
 */
#include "main/calendar_navigation.h"

#include "main/orv_month_calendar_view.h"
#include "model/day_keys.h"
#include "model/schedule_month_grid.h"
#include "platform/native_appearance.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

CalendarNavigation::CalendarNavigation(OrvRoot *root, QObject *parent)
    : QObject(parent), m_root(root)
{
    m_headerUpdate.setSingleShot(true);
    m_headerUpdate.setInterval(headerUpdateDelay);
    // The conditions are tested again here because a jump or an expansion may have begun while the
    // timer was waiting.
    connect(&m_headerUpdate, &QTimer::timeout, this, [this] {
        if (!m_pivot && state().showCalendar && state().calendarPositioned && !m_activeJump)
            updateVisibleCalendarWeek();
    });
    m_expansionFrames.setInterval(expansionFrameInterval);
    m_expansionFrames.setTimerType(Qt::PreciseTimer);
    connect(&m_expansionFrames, &QTimer::timeout, this, &CalendarNavigation::expansionStep);
    m_expansionTailTimer.setSingleShot(true);
    m_expansionTailTimer.setInterval(expansionTail);
    m_expansionTailTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_expansionTailTimer, &QTimer::timeout, this, &CalendarNavigation::expansionTailStep);
}

// Setting the same view again must do nothing, or each signal would be connected twice.
void CalendarNavigation::setView(OrvMonthCalendarView *view)
{
    if (m_view == view)
        return;
    if (m_view)
        disconnect(m_view, nullptr, this, nullptr);
    m_view = view;
    if (!view)
        return;
    connect(view, &OrvMonthCalendarView::boundsChanged, this, &CalendarNavigation::boundsChanged);
    connect(view, &QObject::destroyed, this, [this] { endCalendarMotion(); });
    // Layouts settle after the show event; position the list once they have.
    connect(view, &OrvMonthCalendarView::appeared, this, &CalendarNavigation::calendarAppeared,
            Qt::QueuedConnection);
    syncViewContent();
}

void CalendarNavigation::syncViewContent()
{
    if (!m_view)
        return;
    m_view->setRows(monthRows(monthStart(state().calendarWindowCenter)));
    m_view->setShowsExpandedItems(state().desktopShowsExpandedItems);
    m_view->setSelectedDay(m_root->dayPlan().day);
}

// Without a view, the height last seen by boundsChanged stands in.
qreal CalendarNavigation::visibleHeight() const
{
    return m_view ? m_view->visibleHeight() : m_lastHeight;
}

// MARK: Weeks

CalendarNavigation::WeekID CalendarNavigation::calendarWeekID(QDate date)
{
    // A week belongs to the month of its Monday, so a week across two months has one id whichever
    // of its days is asked for. A Monday the 30th in a month with six leading blanks gives index
    // (6 + 30 - 1) / 7 = 5.
    QDate monday = weekStart(date);
    if (!monday.isValid())
        monday = date;
    const QDate month = monthStart(monday);
    const ScheduleMonthGrid grid(month);
    return {month, (grid.leadingBlanks + monday.day() - 1) / 7};
}

QList<CalendarNavigation::WeekID> CalendarNavigation::monthRows(QDate center)
{
    QList<WeekID> rows;
    // The window spans 37 months, 18 on each side of the centre; months outside the range of QDate
    // are left out.
    for (int i = -18; i <= 18; ++i) {
        const QDate month = center.addMonths(i);
        if (!month.isValid())
            continue;
        const ScheduleMonthGrid grid(month);
        // A first row with leading blanks starts in the month before and is already that month's
        // last row, so it is skipped here. This keeps each week listed once, under the id
        // calendarWeekID gives it.
        for (int index = grid.leadingBlanks > 0 ? 1 : 0; index < grid.weekCount(); ++index)
            rows.append({grid.start, index});
    }
    return rows;
}

void CalendarNavigation::setVisibleRow(const WeekID &week)
{
    if (state().visibleCalendarRow == week)
        return;
    state().visibleCalendarRow = week;
    Q_EMIT visibleWeekChanged();
}

void CalendarNavigation::setShowsExpandedItems(bool shows)
{
    if (state().desktopShowsExpandedItems == shows)
        return;
    state().desktopShowsExpandedItems = shows;
    if (m_view)
        m_view->setShowsExpandedItems(shows);
    Q_EMIT calendarStateChanged();
}

// MARK: Opening and the view's lifetime

void CalendarNavigation::openDesktopCalendar()
{
    OrvRoot::SearchState &search = m_root->search();
    search.desktopSearch.clear();
    search.desktopSearchFocused = false;
    search.searching = false;
    search.desktopResultsFrame = QRect();
    m_root->header().desktopMonthOpen = false;

    const QDate today = QDate::currentDate();
    const WeekID week = calendarWeekID(today);
    // On reopening, the list stays put if today's week is still within reopenTolerance of its
    // anchored place; otherwise it jumps there without animation. The first opening just records
    // the week and leaves the scrolling to calendarAppeared.
    if (state().desktopCalendarLoaded) {
        const qreal height = visibleHeight();
        const std::optional<QRectF> frame = m_view ? m_view->weekFrame(week) : std::nullopt;
        if (height <= 0 || !frame
            || std::abs(frame->top() - focusAnchor * (height - frame->height())) >= reopenTolerance)
            goToCalendarMonth(today, false, true);
    } else {
        state().calendarWindowCenter = monthStart(today);
        setVisibleRow(week);
        m_focusedWeek = week;
        state().calendarPositioned = false;
        state().desktopCalendarLoaded = true;
        syncViewContent();
    }
    state().showCalendar = true;
    Q_EMIT calendarStateChanged();
}

void CalendarNavigation::calendarAppeared()
{
    if (!m_view)
        return;
    syncViewContent();
    // The scroll comes before calendarPositioned is set, so a bounds change it raises asks for no
    // heading update, and before the list is shown, so no frame appears at the old offset. After a
    // month jump there is no focused week and today's is used.
    m_view->scrollToWeek(m_focusedWeek.value_or(calendarWeekID(QDate::currentDate())), focusAnchor);
    state().calendarPositioned = true;
    m_view->setListVisible(true);
}

void CalendarNavigation::endCalendarMotion()
{
    // Clearing the id is enough to cancel queued jump steps, since each compares its own id with
    // it.
    m_activeJump.reset();
    m_pendingExpansion = false;
    m_headerUpdate.stop();
    if (m_view)
        m_view->stopScrollAnimation();
    finishDesktopExpansion();
}

void CalendarNavigation::boundsChanged()
{
    if (m_view)
        m_lastHeight = m_view->visibleHeight();
    if (state().showCalendar && state().calendarPositioned && !m_activeJump && !m_pivot)
        scheduleCalendarHeader();
}

// MARK: Jumps

void CalendarNavigation::jumpToDesktopToday()
{
    const QDate today = QDate::currentDate();
    if (m_root->dayPlan().day != today) {
        m_root->dayPlan().day = today;
        if (m_view)
            m_view->setSelectedDay(today);
    }
    goToCalendarMonth(today, true, true);
}

void CalendarNavigation::goToCalendarMonth(QDate date, bool animated, bool focusDay)
{
    // Rows must have their final heights before the jump measures or scrolls to a frame.
    finishDesktopExpansion();
    const QDate month = monthStart(date);
    const QDate center = monthStart(state().calendarWindowCenter);
    // Whole months from the centre, across years: from November to the next February is 12 + (2 -
    // 11) = 3. An invalid date leaves 0, and the window stays.
    int months = 0;
    if (month.isValid() && center.isValid())
        months = (month.year() - center.year()) * 12 + (month.month() - center.month());
    const WeekID target = calendarWeekID(focusDay ? date : month);
    // A month jump heads the visible area with the week that holds the month's 4th: the first
    // week whose Thursday lies in the month, so that the header and the month loaded follow it.
    const WeekID heading = focusDay ? target : calendarWeekID(month.addDays(3));

    // A distant target needs new rows, so the heading is set at once and does not wait for the
    // scroll to end.
    m_jumpRecentred = std::abs(months) >= recentreMonths;
    if (m_jumpRecentred) {
        state().calendarWindowCenter = month;
        syncViewContent();
        setVisibleRow(heading);
    }

    const CalendarJump jump{QUuid::createUuid(), target, focusDay, animated && !NativeAppearance::reduceMotion()};
    m_activeJump = jump.id;
    m_focusedWeek = focusDay ? std::optional<WeekID>(target) : std::nullopt;
    m_jumpMonth = focusDay ? std::nullopt : std::optional<QDate>(month);
    state().calendarJump = jump;
    if (m_view)
        m_view->stopScrollAnimation();
    // The view carries the jump out once the state change has been applied (rows of a recentred
    // window, a layer that has just been shown).
    QMetaObject::invokeMethod(this, [this, jump] {
        if (state().calendarJump && state().calendarJump->id == jump.id && m_activeJump == jump.id)
            performDesktopCalendarJump(jump);
    }, Qt::QueuedConnection);
}

void CalendarNavigation::performDesktopCalendarJump(const CalendarJump &jump)
{
    // The anchor shares out the free height: 0 puts the week at the top, 1 at the bottom. With
    // height 800, a week 200 high and anchor 0.5, the top belongs at 300.
    const qreal anchor = jump.focusDay ? focusAnchor : 0;
    // A recentred window shows unrelated rows at the old offset: never animate from there.
    const qreal height = (jump.animated && !m_jumpRecentred) ? visibleHeight() : 0;
    const std::optional<QRectF> frame = m_view ? m_view->weekFrame(jump.target) : std::nullopt;
    if (height > 0 && frame) {
        const qreal d = frame->top() - anchor * (height - frame->height());
        if (std::abs(d) < 0.5) {
            finishJump(jump);
            return;
        }
        if (std::abs(d) < animatedJumpReach * height) {
            m_view->animateScrollBy(d, [this, jump] { finishJump(jump); });
            return;
        }
    }
    if (m_view)
        m_view->scrollToWeek(jump.target, anchor);
    finishJump(jump);
}

void CalendarNavigation::finishJump(const CalendarJump &jump)
{
    // Queued, so that bounds changes raised by the last scroll still find the jump active and
    // leave the heading alone.
    QMetaObject::invokeMethod(this, [this, jump] {
        if (m_activeJump != jump.id)
            return;
        m_activeJump.reset();
        if (jump.focusDay) {
            setVisibleRow(jump.target);
            scheduleCalendarHeader();
        } else if (m_jumpMonth) {
            // An update asked for before the jump would read the week of the 1st at the top,
            // which heads the previous month when the month begins late in the week.
            m_headerUpdate.stop();
            setVisibleRow(calendarWeekID(m_jumpMonth->addDays(3)));
        }
        m_jumpMonth.reset();
        m_jumpRecentred = false;
        // The flag is cleared before toggling, and the jump has already ended above, so the toggle
        // now runs and is not put off again.
        const bool pending = std::exchange(m_pendingExpansion, false);
        if (pending)
            toggleCalendarExpansion();
    }, Qt::QueuedConnection);
}

// MARK: Visible week

void CalendarNavigation::scheduleCalendarHeader()
{
    // A running timer is not restarted, so during a long scroll the heading keeps updating at
    // intervals and does not wait for the scroll to stop.
    if (m_headerUpdate.isActive())
        return;
    m_headerUpdate.start();
}

// y and the frames are measured from the top of the visible area. Nearness goes by the row's
// centre, and on a tie the upper row stays: centres at 100 and 300 with y 200 give the first.
// Without a view or a height there is no result.
std::optional<std::pair<CalendarNavigation::WeekID, QRectF>> CalendarNavigation::desktopWeekNearest(qreal y) const
{
    const qreal height = visibleHeight();
    if (height <= 0 || !m_view)
        return std::nullopt;
    std::optional<std::pair<WeekID, QRectF>> nearest;
    qreal best = 0;
    // Only rows that reach into the visible area can be nearest; they are found by position.
    const QList<WeekID> &rows = m_view->rows();
    const int first = m_view->geometry().rowAt(m_view->scrollOffset());
    const int last = m_view->geometry().rowAt(m_view->scrollOffset() + height);
    for (int row = std::max(first, 0); row <= last && row < rows.size(); ++row) {
        const std::optional<QRectF> frame = m_view->weekFrame(rows[row]);
        if (!frame || frame->bottom() <= 0 || frame->top() >= height)
            continue;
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
    const auto nearest = desktopWeekNearest(focusAnchor * visibleHeight());
    if (!nearest)
        return;
    // The row changes only when its heading month does, so visibleCalendarRow can name an earlier
    // week of the same month and is not the exact scroll position.
    if (state().visibleCalendarRow
        && OrvRoot::calendarHeadingMonth(*state().visibleCalendarRow) == OrvRoot::calendarHeadingMonth(nearest->first))
        return;
    setVisibleRow(nearest->first);
}

// MARK: Expansion

void CalendarNavigation::toggleCalendarExpansion()
{
    if (m_activeJump) {
        // Two toggles during one jump cancel each other out.
        m_pendingExpansion = !m_pendingExpansion;
        return;
    }
    animateDesktopExpansion();
}

void CalendarNavigation::animateDesktopExpansion()
{
    m_expansionFrames.stop();
    m_expansionTailTimer.stop();
    m_pivot.reset();
    m_lastPivotFrame.reset();

    const qreal mid = 0.5 * visibleHeight();
    if (const auto nearest = desktopWeekNearest(mid)) {
        const QRectF &frame = nearest->second;
        if (frame.top() <= mid && mid <= frame.bottom()) {
            // The pivot is a point inside the row, kept as a share of its height so that it
            // survives resizing: mid 400 in a row from 300 to 500 gives 0.5. Rows under one pixel
            // high are not divided by.
            qreal fraction = frame.height() >= 1 ? (mid - frame.top()) / frame.height() : mid - frame.top();
            m_pivot = Pivot{nearest->first, std::clamp<qreal>(fraction, 0, 1)};
        }
    }

    state().calendarExpanded = !state().calendarExpanded;
    OrvRootDesktopExpansionClock *clock = m_root->desktopExpansionClock();
    // Starting from the present progress lets a toggle in mid-flight turn round without a leap.
    // The time shrinks with the distance: from 0.4 to 1 takes 60 percent of expansionDuration.
    m_expansionStart = clock->progress();
    m_expansionTarget = state().calendarExpanded ? 1 : 0;
    // Expanding shows the extra items from the start; collapsing keeps them until
    // expansionTailStep, so they do not vanish while the rows are still shrinking.
    if (state().calendarExpanded)
        setShowsExpandedItems(true);
    Q_EMIT calendarStateChanged();

    const bool reduceMotion = NativeAppearance::reduceMotion();
    if (reduceMotion)
        clock->setProgress(m_expansionTarget);
    m_expansionDurationMs = expansionDuration.count() * std::abs(m_expansionTarget - m_expansionStart);
    m_expansionClock.start();
    // expansionStep divides by the duration, so a distance of zero must not reach it.
    if (!reduceMotion && m_expansionDurationMs > 0) {
        expansionStep();
    } else {
        maintainDesktopExpansionPivot();
        m_expansionTailTimer.start();
    }
}

void CalendarNavigation::expansionStep()
{
    const qreal t = std::min<qreal>(m_expansionClock.nsecsElapsed() / 1e6 / m_expansionDurationMs, 1);
    // Eases in and out: a quarter of the time gives 0.0625 * 2.5, about 0.16 of the way, and half
    // the time gives half. Progress follows elapsed time, so late frames do not lengthen the
    // motion.
    const qreal progress = m_expansionStart + (m_expansionTarget - m_expansionStart) * t * t * (3 - 2 * t);
    OrvRootDesktopExpansionClock *clock = m_root->desktopExpansionClock();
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

void CalendarNavigation::expansionTailStep()
{
    // Holds the pivot one last time before letting it go. Heading updates were blocked until now,
    // so one is asked for at the end.
    maintainDesktopExpansionPivot();
    m_pivot.reset();
    setShowsExpandedItems(state().calendarExpanded);
    scheduleCalendarHeader();
}

void CalendarNavigation::maintainDesktopExpansionPivot()
{
    if (!m_pivot || !m_view)
        return;
    const std::optional<QRectF> frame = m_view->weekFrame(m_pivot->week);
    if (!frame)
        return;
    if (m_lastPivotFrame && *m_lastPivotFrame == *frame)
        return;
    m_lastPivotFrame = frame;
    // The distance of the pivot point from mid-height: top 300, fraction 0.5, height 260 and a
    // visible height of 800 give 300 + 130 - 400 = 30 to scroll. Offsets up to half a pixel are
    // left, which avoids jitter.
    const qreal d = frame->top() + m_pivot->fraction * frame->height() - 0.5 * visibleHeight();
    if (std::abs(d) <= 0.5)
        return;
    scrollBy(d);
}

void CalendarNavigation::scrollBy(qreal d)
{
    if (m_view)
        m_view->setScrollOffset(m_view->scrollOffset() + d);
}

// Puts the clock straight at its end value and drops the pivot. Calling it with no expansion
// running changes nothing that is already settled.
void CalendarNavigation::finishDesktopExpansion()
{
    m_expansionFrames.stop();
    m_expansionTailTimer.stop();
    m_pivot.reset();
    const qreal target = state().calendarExpanded ? 1 : 0;
    OrvRootDesktopExpansionClock *clock = m_root->desktopExpansionClock();
    if (clock->progress() != target)
        clock->setProgress(target);
    setShowsExpandedItems(state().calendarExpanded);
}
