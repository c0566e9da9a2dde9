#pragma once

// The side store of the main schedule screen: the scheduled-task index, the day cache of finished
// daily rows, the lunar caption cache, the calendar window's row list, and the scroll geometry of
// the month calendar. The day plan, the date strip and the month calendar all read it while they
// build or paint; writing it never causes a redraw.
//
// Caches and their keys:
// - the index follows the model's task revision (rebuilt in one pass when it moves; a rebuild
//   empties the day cache, since every day's rows depend on the daily items);
// - the day cache is keyed by civil day and filled under one task revision, one anniversary
//   revision, one set of pending deletions and one time zone; any change of these empties it at
//   the next lookup. It never holds more than 512 days: the lookup that would store a 513th day
//   empties it first (no eviction order);
// - lunar captions are kept per day without limit; only a time-zone change empties them;
// - the row list is kept for one centre month and time zone.
// The caches are never emptied at sign-out: the model bumps its revisions then, which does it.
//
// The scroll-geometry members are plain data that the month calendar manages.

#include "main/schedule/cached_calendar_day.h"
#include "main/schedule/calendar_week_id.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <stop_token>

class OrvModel;
class QAbstractScrollArea;
class QWidget;

class CalendarViewport
{
public:
    // Days the day cache holds at most.
    static constexpr int dayCacheLimit = 512;

    struct Options
    {
        // The id of the current system time zone; by default QTimeZone::systemTimeZoneId(),
        // read once per turn of the event loop. Tests pass their own to change zones.
        std::function<QByteArray()> timeZoneId;
    };

    // The model must outlive the viewport.
    explicit CalendarViewport(const OrvModel *model, Options options = {});

    CalendarViewport(const CalendarViewport &) = delete;
    CalendarViewport &operator=(const CalendarViewport &) = delete;

    // MARK: Scheduled-task index

    // Brings the model's index up to date with its task revision, and the day cache with it.
    void refreshScheduledTaskIndex();
    // Refreshes the index, then gives the items of the scope whose day key is `periodKey`, in the
    // model's order (pending deletions included: callers leave them out themselves).
    QList<OrvTask> planTasks(PlanScope scope, const QString &periodKey);

    // MARK: Day cache

    // The rows of the day (any moment of it, in the system's time zone), pending deletions left
    // out of the rows, generated anniversary rows included.
    CachedCalendarDay cachedCalendarDay(QDate day, const QSet<QString> &pendingTaskDeletions);
    CachedCalendarDay cachedCalendarDay(const QDateTime &day, const QSet<QString> &pendingTaskDeletions);

    // The lunar caption of a calendar day, computed once per day.
    QString lunarCaption(QDate day);

    // The rows of the calendar window around the centre month, computed once per centre and
    // time zone.
    QList<CalendarWeekID> monthRows(QDate center);

    // What the caches were filled under (tests and benchmarks).
    int dayCacheSize() const { return int(m_dayCache.size()); }
    int lunarCacheSize() const { return int(m_lunarCache.size()); }
    std::optional<qint64> taskRevision() const { return m_taskRevision; }
    std::optional<qint64> anniversaryRevision() const { return m_anniversaryRevision; }
    const std::optional<QByteArray> &cacheTimeZone() const { return m_cacheTimeZone; }
    const QSet<QString> &cacheDeletions() const { return m_cacheDeletions; }

    // MARK: Scroll geometry of the month calendar (managed by the calendar view)

    // A point held in place during an expand or collapse animation: a week and the fraction of
    // its height.
    struct Pivot
    {
        CalendarWeekID week;
        qreal fraction = 0;
    };

    // Last measured height of the calendar's scroll area.
    qreal height = 0;
    // The calendar jump in progress.
    std::optional<QUuid> activeJump;
    // Week to bring into place when the calendar is shown.
    std::optional<CalendarWeekID> focusedWeek;
    // An expand or collapse request that arrived during a jump.
    bool pendingExpansion = false;
    // The pending update of the visible week; cancelling it is request_stop().
    std::optional<std::stop_source> headerUpdate;
    // The calendar's scroll area and the views of the week rows built so far (weak).
    QPointer<QAbstractScrollArea> desktopScroll;
    QHash<CalendarWeekID, QPointer<QWidget>> desktopRows;
    std::optional<Pivot> desktopPivot;
    std::optional<QRectF> lastPivotFrame;

    // Cancels the pending visible-week update, when there is one.
    void cancelHeaderUpdate();

private:
    void checkTimeZone();

    const OrvModel *const m_model;
    std::function<QByteArray()> m_timeZoneId;

    std::optional<qint64> m_taskRevision; // the model's task revision the day cache was filled at
    QHash<QDate, CachedCalendarDay> m_dayCache;
    std::optional<qint64> m_anniversaryRevision;
    std::optional<QByteArray> m_cacheTimeZone;
    QSet<QString> m_cacheDeletions;
    QHash<QDate, QString> m_lunarCache;

    struct RowCache
    {
        QDate center;
        QByteArray zone;
        QList<CalendarWeekID> rows;
    };
    std::optional<RowCache> m_rowCache;
};
