/*
 * Answers each lookup by comparing the state the caches were filled under with the current one,
 * and only then searching them. A day lookup checks the task revision, the time zone, and the
 * anniversaries with the pending deletions, and a change in one of these empties the day cache
 * before it is read. lunarCaption() looks at the day alone and leaves the zone check to the day
 * lookup, while monthRows() compares its own centre and zone.
 */
#include "main/schedule/calendar_viewport.h"

#include "model/day_keys.h"
#include "model/orv_model.h"

#include <QCoreApplication>
#include <QTimeZone>
#include <QTimer>

namespace {

// The system time zone's id, read once per turn of the event loop: reading it looks at the
// environment and the file system, and one paint of the calendar asks for every cell. A change
// of zone is seen from the next turn on.
QByteArray systemTimeZoneIdThisTurn()
{
    static QByteArray zone;
    static bool fresh = false;
    if (!fresh) {
        zone = QTimeZone::systemTimeZoneId();
        // Without an application object the flag stays false and the zone is read on each call,
        // since the timer that ends the turn needs that object.
        if (QCoreApplication::instance()) {
            fresh = true;
            QTimer::singleShot(0, QCoreApplication::instance(), [] { fresh = false; });
        }
    }
    return zone;
}

} // namespace

CalendarViewport::CalendarViewport(const OrvModel *model, Options options)
    : m_model(model), m_timeZoneId(std::move(options.timeZoneId))
{
    if (!m_timeZoneId)
        m_timeZoneId = systemTimeZoneIdThisTurn;
}

void CalendarViewport::refreshScheduledTaskIndex()
{
    m_model->scheduledTaskIndex();
    const qint64 revision = m_model->scheduleTaskRevision();
    // The stored revision starts empty, so the first call always takes this branch.
    if (m_taskRevision != revision) {
        m_taskRevision = revision;
        m_dayCache.clear();
    }
}

QList<OrvTask> CalendarViewport::planTasks(PlanScope scope, const QString &periodKey)
{
    refreshScheduledTaskIndex();
    return m_model->scheduledTaskIndex().tasks(scope, periodKey);
}

void CalendarViewport::checkTimeZone()
{
    QByteArray zone = m_timeZoneId();
    if (m_cacheTimeZone == zone)
        return;
    m_cacheTimeZone = std::move(zone);
    m_dayCache.clear();
    m_lunarCache.clear();
}

CachedCalendarDay CalendarViewport::cachedCalendarDay(QDate day, const QSet<QString> &pendingTaskDeletions)
{
    refreshScheduledTaskIndex();
    checkTimeZone();
    const qint64 anniversaries = m_model->anniversaryRevision();
    // The cached rows already leave out these deletions, so the cache fits one set at a time: two
    // callers alternating between different sets would empty it on each lookup.
    if (m_anniversaryRevision != anniversaries || m_cacheDeletions != pendingTaskDeletions) {
        m_anniversaryRevision = anniversaries;
        m_cacheDeletions = pendingTaskDeletions;
        m_dayCache.clear();
    }

    const auto cached = m_dayCache.constFind(day);
    if (cached != m_dayCache.cend())
        return cached.value();

    const QList<OrvTask> scheduled = m_model->scheduledTaskIndex().tasks(PlanScope::daily, dayKey(day));
    CachedCalendarDay entry =
        CachedCalendarDay::fromRows(m_model->dailyScheduleRows(day, scheduled, pendingTaskDeletions));
    if (m_dayCache.size() >= dayCacheLimit)
        m_dayCache.clear();
    m_dayCache.insert(day, entry);
    return entry;
}

CachedCalendarDay CalendarViewport::cachedCalendarDay(const QDateTime &day, const QSet<QString> &pendingTaskDeletions)
{
    return cachedCalendarDay(civilDay(day), pendingTaskDeletions);
}

QString CalendarViewport::lunarCaption(QDate day)
{
    const auto cached = m_lunarCache.constFind(day);
    if (cached != m_lunarCache.cend())
        return cached.value();
    // The leading :: selects the free function; without it the name would find this method, which
    // would call itself without end.
    const QString caption = ::lunarCaption(day);
    m_lunarCache.insert(day, caption);
    return caption;
}

QList<CalendarWeekID> CalendarViewport::monthRows(QDate center)
{
    // Reducing the centre to the 1st lets 2 March and 15 March share one cached list.
    const QDate first = monthStart(center);
    const QByteArray zone = m_timeZoneId();
    if (m_rowCache && m_rowCache->center == first && m_rowCache->zone == zone)
        return m_rowCache->rows;
    m_rowCache = RowCache{first, zone, CalendarWeeks::windowRows(first)};
    return m_rowCache->rows;
}

void CalendarViewport::cancelHeaderUpdate()
{
    if (headerUpdate) {
        // The stop is requested first because dropping a stop_source does not signal the tokens
        // taken from it.
        headerUpdate->request_stop();
        headerUpdate.reset();
    }
}
