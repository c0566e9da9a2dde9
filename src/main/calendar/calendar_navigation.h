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
//
// One navigation serves the screen for its whole life (CalendarNavigation::of); the calendar view
// attaches itself while it exists. The screen's state groups hold the state: CalendarNavState
// (window, visible row, jump, expansion), ScreenNavigation (day, face) and the scroll members of
// CalendarViewport (active jump, focused week, pending expansion, header update, pivot).

#include "main/schedule/calendar_week_id.h"
#include "main/state/main_screen_context.h"
#include "main/state/main_screen_types.h"

#include <QDate>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTimer>

#include <chrono>
#include <optional>
#include <stop_token>
#include <utility>

class OrvMonthCalendarView;

class CalendarNavigation final : public QObject
{
    Q_OBJECT
public:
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

    // The screen's navigation, made on first use as a child of the screen's state; it registers
    // finishDesktopExpansion with the screen's operations.
    static CalendarNavigation *of(const MainScreenContext &context);

    explicit CalendarNavigation(const MainScreenContext &context, QObject *parent = nullptr);

    // The calendar layer's content: a calendar view on the screen's days, attached to the
    // screen's navigation.
    static OrvMonthCalendarView *makeView(const MainScreenContext &context, QWidget *parent);

    // The calendar view while it exists.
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
    // A click on a calendar day: selects it and returns to the day plan.
    void selectCalendarDay(QDate date);

    // MARK: Steps (public for the view and for tests)

    // Scrolls the freshly built calendar to its focused week (this week without one) and shows it.
    void calendarAppeared();
    // Stops all motion of the calendar: the calendar went away.
    void endCalendarMotion();
    // Every scroll or resize of the list.
    void boundsChanged();

    void performDesktopCalendarJump(const CalendarJump &jump);
    void finishDesktopExpansion();
    void scheduleCalendarHeader();
    void updateVisibleCalendarWeek();
    std::optional<std::pair<CalendarWeekID, QRectF>> desktopWeekNearest(qreal y) const;
    void animateDesktopExpansion();
    void maintainDesktopExpansionPivot();

    // The height of the list (the last measured one while no view exists).
    qreal visibleHeight() const;
    bool isExpansionRunning() const;

Q_SIGNALS:
    // A jump finished (tests and the header follow it through the state groups).
    void jumpFinished();

private:
    void syncViewContent();
    void finishJump(const CalendarJump &jump);
    void expansionStep();
    void expansionTailStep();
    void stopExpansionTimers();

    MainScreenContext m_context;
    QPointer<OrvMonthCalendarView> m_view;

    // The month of the running month jump and whether the jump recentred the window.
    std::optional<QDate> m_jumpMonth;
    bool m_jumpRecentred = false;

    QTimer m_headerTimer;
    std::stop_token m_headerStop;

    QTimer m_expansionFrames;
    QTimer m_expansionTailTimer;
    std::stop_token m_expansionStop;
    QElapsedTimer m_expansionClock;
    qreal m_expansionStart = 0;
    qreal m_expansionTarget = 0;
    qreal m_expansionDurationMs = 0;
};
