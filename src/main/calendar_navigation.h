#pragma once

// Moves the month calendar: opens it on this week, jumps to a month or to a day (a short animated
// scroll when the target is near, an instant one otherwise, recentring the 37-month window when
// the target lies 18 or more months from its centre), tracks the week that heads the visible
// area (and with it the month the schedule header shows and loads), and expands or collapses all
// rows through the shared expansion clock while the point under the middle of the list stays
// where it is.
//
// Jumps and expansions are serialised: a jump first ends a running expansion in its final state,
// and an expansion asked for during a jump waits until the jump has finished (two requests
// during one jump cancel out). Everything runs on the main thread; stale completions of an older
// jump are recognised by its id.

#include "app/orv_root.h"

#include <QDate>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <optional>
#include <utility>

class OrvMonthCalendarView;

class CalendarNavigation final : public QObject
{
    Q_OBJECT
public:
    using WeekID = OrvRoot::CalendarWeekID;
    using CalendarJump = OrvRoot::CalendarJump;

    // Where a focused week sits: the point at this fraction of its row on the line at this
    // fraction of the visible height.
    static constexpr qreal focusAnchor = 0.38;
    // A week this close to its place when the calendar is opened again is left where it is.
    static constexpr qreal reopenTolerance = 20;
    // Targets farther than this many visible heights are reached by an instant scroll.
    static constexpr qreal animatedJumpReach = 1.15;
    // A target month this many months from the window's centre recentres the window.
    static constexpr int recentreMonths = 18;
    // A full expansion or collapse; a partial one takes its share.
    static constexpr std::chrono::milliseconds expansionDuration{360};
    static constexpr std::chrono::milliseconds expansionFrameInterval{16};
    static constexpr std::chrono::milliseconds expansionTail{48};
    // Visible-week updates are coalesced to one per this interval.
    static constexpr std::chrono::milliseconds headerUpdateDelay{70};

    // The point held in place while the rows grow or shrink.
    struct Pivot
    {
        WeekID week;
        qreal fraction = 0;
    };

    // The root's state must outlive the navigation.
    explicit CalendarNavigation(OrvRoot *root, QObject *parent = nullptr);

    // The calendar view once it is built (none before and after its lifetime).
    void setView(OrvMonthCalendarView *view);
    OrvMonthCalendarView *view() const { return m_view; }

    // MARK: Entry points

    // The home header's "月历".
    void openDesktopCalendar();
    // The calendar header's "今日".
    void jumpToDesktopToday();
    // The calendar header's "展开"/"收起".
    void toggleCalendarExpansion();
    // Starts a jump to the month of `date` (its first week at the top) or, with focusDay, to the
    // day's week (at 38 % of the visible height).
    void goToCalendarMonth(QDate date, bool animated, bool focusDay);

    // MARK: Steps (public for the view and for tests)

    // Scrolls the freshly built calendar to its focused week (this week without one) and shows it.
    void calendarAppeared();
    // Stops all motion of the calendar: the calendar closed or went away.
    void endCalendarMotion();
    // Every scroll or resize of the list.
    void boundsChanged();

    void performDesktopCalendarJump(const CalendarJump &jump);
    void finishDesktopExpansion();
    void scheduleCalendarHeader();
    void updateVisibleCalendarWeek();
    std::optional<std::pair<WeekID, QRectF>> desktopWeekNearest(qreal y) const;
    void animateDesktopExpansion();
    void maintainDesktopExpansionPivot();

    // MARK: State

    // The height of the list (the last measured one while no view exists).
    qreal visibleHeight() const;
    const std::optional<QUuid> &activeJump() const { return m_activeJump; }
    const std::optional<WeekID> &focusedWeek() const { return m_focusedWeek; }
    bool pendingExpansion() const { return m_pendingExpansion; }
    bool isHeaderUpdatePending() const { return m_headerUpdate.isActive(); }
    const std::optional<Pivot> &desktopPivot() const { return m_pivot; }
    bool isExpansionRunning() const { return m_expansionFrames.isActive() || m_expansionTailTimer.isActive(); }

    // The week of a date and the week rows of a window (temporary until the day cache lands).
    static WeekID calendarWeekID(QDate date);
    static QList<WeekID> monthRows(QDate center);

Q_SIGNALS:
    // visibleCalendarRow moved (the header month may have changed).
    void visibleWeekChanged();
    // showCalendar, calendarExpanded or desktopShowsExpandedItems changed.
    void calendarStateChanged();

private:
    OrvRoot::CalendarState &state() const { return m_root->calendar(); }
    void setVisibleRow(const WeekID &week);
    void setShowsExpandedItems(bool shows);
    void syncViewContent();
    void finishJump(const CalendarJump &jump);
    void expansionStep();
    void expansionTailStep();
    // Moves the list by d (positive: content moves up), clamped.
    void scrollBy(qreal d);

    OrvRoot *const m_root;
    QPointer<OrvMonthCalendarView> m_view;
    qreal m_lastHeight = 0;

    std::optional<QUuid> m_activeJump;
    std::optional<WeekID> m_focusedWeek;
    bool m_pendingExpansion = false;
    // The month of the running month jump and whether the jump recentred the window.
    std::optional<QDate> m_jumpMonth;
    bool m_jumpRecentred = false;

    QTimer m_headerUpdate;

    std::optional<Pivot> m_pivot;
    std::optional<QRectF> m_lastPivotFrame;
    QTimer m_expansionFrames;
    QTimer m_expansionTailTimer;
    QElapsedTimer m_expansionClock;
    qreal m_expansionStart = 0;
    qreal m_expansionTarget = 0;
    qreal m_expansionDurationMs = 0;
};
