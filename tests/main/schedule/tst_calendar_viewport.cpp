// The main screen's side store without widgets: week ids, heading months and the 37-month row
// list; the scheduled-task index by plan and period; the day cache with its keys (task and
// anniversary revisions, pending deletions, time zone) and its 512-day cap; lunar captions.

#include "main/schedule/calendar_viewport.h"
#include "main/schedule/calendar_week_id.h"
#include "model/orv_model.h"

#include <QTest>

#include <memory>

// Applies snapshots the way a reply from the service would.
class OrvModelTestAccess
{
public:
    // Hands the whole snapshot to the model at once, with no request on the wire, so a test alone
    // decides when the model's data, and with it the revisions the viewport watches, can change.
    static void apply(OrvModel &model, const OrvTaskList &snapshot) { model.apply(snapshot); }
};

namespace {

// Leaves `occurrence` and `hidden` at their defaults; a test that needs them sets them on the
// returned value before putting it into a snapshot. `day` is the key of the period: the first of
// the month for a month plan and the Monday for a week plan in these tests.
OrvTask task(const QString &id, const QString &day, PlanScope scope, bool done = false)
{
    OrvTask item;
    item.id = id;
    item.day = day;
    item.title = QStringLiteral("事项 ") + id;
    item.scope = scope;
    item.done = done;
    item.version = 1;
    return item;
}

// Holds a month and a day but no year, so it falls on that date in the year being looked at: (3,
// 9) gives a row on 2026-03-09.
NativeAnniversary anniversary(const QString &id, int month, int day)
{
    NativeAnniversary record;
    record.id = id;
    record.name = QStringLiteral("纪念日 ") + id;
    record.calendar = QStringLiteral("solar");
    record.month = month;
    record.day = day;
    record.visible = true;
    record.version = 1;
    return record;
}

// Keeps the order of the tasks, so a comparison of ids checks the sorting as well as which rows
// are there.
QStringList ids(const QList<OrvTask> &tasks)
{
    QStringList list;
    for (const OrvTask &item : tasks)
        list.append(item.id);
    return list;
}

// A model fed directly with snapshots, and a viewport on it whose time zone the test sets.
struct Store
{
    // The zone lambda captures `this` and reads `zone` at each call, so a later assignment to the
    // member reaches the viewport without a new Options. For the same reason a Store has to stay
    // where it was built: the lambda in a copied or moved one would still read the first object's
    // zone.
    Store()
        : model(std::make_unique<OrvModel>(std::make_unique<MemorySessionStore>(),
                                           OrvAPI(QUrl(QStringLiteral("http://127.0.0.1:1/public-beta/")))))
        , viewport(model.get(), CalendarViewport::Options{[this] { return zone; }})
    {
        snapshot.profile.account = QStringLiteral("alice");
    }

    // Sends the snapshot as it stands now. Tests edit `snapshot` between calls, so whatever an
    // earlier step put there is sent again along with the new items.
    void apply() { OrvModelTestAccess::apply(*model, snapshot); }

    std::unique_ptr<OrvModel> model;
    OrvTaskList snapshot;
    // Declared before `viewport` so that it is already set if the viewport asks for the zone while
    // it is being built.
    QByteArray zone = "Asia/Shanghai";
    // Has to come after `model`: members are built in order of declaration and destroyed in
    // reverse, so the raw model pointer it receives is valid for its whole life.
    CalendarViewport viewport;
};

using Week = CalendarWeekID;

} // namespace

class TestCalendarViewport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A week belongs to the month of its Monday, and its index counts the Monday-to-Sunday rows of
    // that month from 0, the row that holds the 1st. The heading is a separate value: it is the
    // month of the week's Thursday, where most of its days lie, and may be the month after the one
    // in the id.
    void weekIDs_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QDate>("month");
        QTest::addColumn<int>("index");
        QTest::addColumn<QDate>("heading");
        // January 2024 starts on a Monday, so its Mondays 1, 8, 15, 22 and 29 are rows 0 to 4. The
        // Thursday of the last one is 1 February, hence the heading.
        QTest::newRow("Monday 2024-01-29") << QDate(2024, 1, 29) << QDate(2024, 1, 1) << 4 << QDate(2024, 2, 1);
        QTest::newRow("Sunday 2024-02-04, same week") << QDate(2024, 2, 4) << QDate(2024, 1, 1) << 4 << QDate(2024, 2, 1);
        // February 2024 starts on a Thursday, so its row 0 is the week of 29 January, which
        // already has the id of January's row 4. The first row with a February id is therefore 1.
        QTest::newRow("Monday 2024-02-05") << QDate(2024, 2, 5) << QDate(2024, 2, 1) << 1 << QDate(2024, 2, 1);
        // The Monday of this week is 23 February, and 1 February 2026 is a Sunday with six days
        // before it in row 0: (22 + 6) / 7 = 4. Its Thursday, the 26th, keeps the heading in
        // February.
        QTest::newRow("Sunday 2026-03-01 in February's row") << QDate(2026, 3, 1) << QDate(2026, 2, 1) << 4
                                                              << QDate(2026, 2, 1);
        QTest::newRow("month starting on a Monday") << QDate(2024, 1, 3) << QDate(2024, 1, 1) << 0 << QDate(2024, 1, 1);
        QTest::newRow("week over the new year, Thursday in January") << QDate(2025, 12, 31) << QDate(2025, 12, 1)
                                                                     << 4 << QDate(2026, 1, 1);
    }

    void weekIDs()
    {
        QFETCH(QDate, day);
        QFETCH(QDate, month);
        QFETCH(int, index);
        QFETCH(QDate, heading);
        const Week week = CalendarWeeks::weekOf(day);
        QCOMPARE(week, (Week{month, index}));
        QCOMPARE(CalendarWeeks::headingMonth(week), heading);
        // Together with the next check this holds the distance from the Monday to the day within 0
        // to 6, so the id leads back to the very week the day is in.
        QVERIFY(CalendarWeeks::monday(week) <= day);
        QVERIFY(CalendarWeeks::monday(week).daysTo(day) < 7);
    }

    // The window runs from 18 months before the centre's month to 18 after it, 37 in all: March
    // 2024 gives September 2022 to September 2025. Its ends depend on the month of the centre,
    // whichever day is passed.
    void windowRows_data()
    {
        QTest::addColumn<QDate>("center");
        QTest::addColumn<Week>("first");
        QTest::addColumn<Week>("last");
        // September 2022 begins on a Thursday (row 0 left out); September 2025 on a Monday.
        QTest::newRow("centre March 2024") << QDate(2024, 3, 15) << Week{QDate(2022, 9, 1), 1}
                                           << Week{QDate(2025, 9, 1), 4};
        // July 2022 starts on a Friday, so the week of its 1st belongs to June and the window
        // opens with row 1. July 2025 starts on a Tuesday and its last Monday is the 28th: (27 +
        // 1) / 7 = 4.
        QTest::newRow("centre January 2024") << QDate(2024, 1, 1) << Week{QDate(2022, 7, 1), 1}
                                             << Week{QDate(2025, 7, 1), 4};
    }

    void windowRows()
    {
        QFETCH(QDate, center);
        QFETCH(Week, first);
        QFETCH(Week, last);
        const QList<Week> rows = CalendarWeeks::windowRows(center);
        QCOMPARE(rows.first(), first);
        QCOMPARE(rows.last(), last);
        // Contiguous: every Monday exactly once, in order, and each row heads the right month.
        for (qsizetype i = 1; i < rows.size(); ++i)
            QCOMPARE(CalendarWeeks::monday(rows[i - 1]).addDays(7), CalendarWeeks::monday(rows[i]));
        // Going from an id to its Monday and back must give the same id; otherwise one week could
        // appear under two ids and a lookup by id would miss its row.
        for (const Week &week : rows)
            QCOMPARE(CalendarWeeks::weekOf(CalendarWeeks::monday(week)), week);
    }

    // The week of 29 January 2024 touches both months but must be listed once. It is January's row
    // 4, so February has no row 0, even though that week is headed February.
    void monthRowsOfSingleMonths()
    {
        const QList<Week> rows = CalendarWeeks::windowRows(QDate(2024, 2, 1));
        QList<int> february, january;
        for (const Week &week : rows) {
            if (week.month == QDate(2024, 2, 1))
                february.append(week.index);
            if (week.month == QDate(2024, 1, 1))
                january.append(week.index);
        }
        QCOMPARE(february, (QList<int>{1, 2, 3, 4}));    // starts on a Thursday
        QCOMPARE(january, (QList<int>{0, 1, 2, 3, 4})); // starts on a Monday
    }

    void monthRowsCachedPerCentreAndZone()
    {
        Store store;
        const QList<Week> rows = store.viewport.monthRows(QDate(2024, 3, 1));
        QCOMPARE(rows, CalendarWeeks::windowRows(QDate(2024, 3, 1)));
        // Another day of the same month is the same centre.
        QCOMPARE(store.viewport.monthRows(QDate(2024, 3, 20)), rows);
        // A new centre moves the window by a month: 18 months before April 2024 is October 2022,
        // which starts on a Saturday and so opens with row 1.
        QCOMPARE(store.viewport.monthRows(QDate(2024, 4, 1)).first(), (Week{QDate(2022, 10, 1), 1}));
        store.zone = "Europe/Berlin";
        // The rows are made of calendar dates alone, so the same centre gives equal rows in
        // another zone.
        QCOMPARE(store.viewport.monthRows(QDate(2024, 3, 1)), rows);
    }

    // Tasks are found by the pair of scope and period key, in the order of the snapshot. The index
    // filters nothing: the repeated occurrence, the done task and the hidden one are all returned.
    void indexByScopeAndPeriod()
    {
        Store store;
        OrvTask repeating = task(QStringLiteral("r1"), QStringLiteral("2026-03-09"), PlanScope::daily);
        repeating.occurrence = true;
        OrvTask hidden = task(QStringLiteral("h1"), QStringLiteral("2026-03-09"), PlanScope::daily, true);
        hidden.hidden = true;
        store.snapshot.tasks = {task(QStringLiteral("m1"), QStringLiteral("2026-03-01"), PlanScope::month),
                                task(QStringLiteral("w1"), QStringLiteral("2026-03-09"), PlanScope::week),
                                repeating,
                                task(QStringLiteral("m2"), QStringLiteral("2026-03-01"), PlanScope::month, true),
                                hidden,
                                task(QStringLiteral("d2"), QStringLiteral("2026-03-10"), PlanScope::daily)};
        store.apply();

        QCOMPARE(ids(store.viewport.planTasks(PlanScope::month, QStringLiteral("2026-03-01"))),
                 (QStringList{QStringLiteral("m1"), QStringLiteral("m2")}));
        QCOMPARE(ids(store.viewport.planTasks(PlanScope::week, QStringLiteral("2026-03-09"))),
                 QStringList{QStringLiteral("w1")});
        QCOMPARE(ids(store.viewport.planTasks(PlanScope::daily, QStringLiteral("2026-03-09"))),
                 (QStringList{QStringLiteral("r1"), QStringLiteral("h1")}));
        // Same key, other scope: nothing.
        QVERIFY(store.viewport.planTasks(PlanScope::month, QStringLiteral("2026-03-09")).isEmpty());
        QVERIFY(store.viewport.planTasks(PlanScope::daily, QStringLiteral("2026-04-01")).isEmpty());
        // The test never asks for a refresh, so by now the viewport has brought its index up to
        // the model's revision by itself.
        QCOMPARE(store.viewport.taskRevision(), store.model->scheduleTaskRevision());
    }

    void indexRebuiltOncePerRevision()
    {
        Store store;
        store.snapshot.tasks = {task(QStringLiteral("d1"), QStringLiteral("2026-03-09"), PlanScope::daily)};
        store.apply();
        const QDate day(2026, 3, 9);
        QCOMPARE(ids(store.viewport.cachedCalendarDay(day, {}).items), QStringList{QStringLiteral("d1")});
        QCOMPARE(store.viewport.dayCacheSize(), 1);
        // Unchanged revision: the index is kept and so is the day cache.
        store.viewport.refreshScheduledTaskIndex();
        // A refresh without a new revision must not empty the day cache, or every repeated call
        // would throw away days that are still valid.
        QCOMPARE(store.viewport.dayCacheSize(), 1);
        QCOMPARE(ids(store.viewport.planTasks(PlanScope::daily, QStringLiteral("2026-03-09"))),
                 QStringList{QStringLiteral("d1")});

        store.snapshot.tasks.append(task(QStringLiteral("d2"), QStringLiteral("2026-03-09"), PlanScope::daily));
        store.apply();
        store.viewport.refreshScheduledTaskIndex();
        QCOMPARE(store.viewport.taskRevision(), store.model->scheduleTaskRevision());
        // The cached days were built from the old tasks, so rebuilding the index drops them. The
        // size is read before the next lookup, which would add the day again.
        QCOMPARE(store.viewport.dayCacheSize(), 0);
        QCOMPARE(ids(store.viewport.cachedCalendarDay(day, {}).items),
                 (QStringList{QStringLiteral("d1"), QStringLiteral("d2")}));
        // A period asked for before the change is taken from the new tasks.
        QCOMPARE(ids(store.viewport.planTasks(PlanScope::daily, QStringLiteral("2026-03-09"))),
                 (QStringList{QStringLiteral("d1"), QStringLiteral("d2")}));
    }

    void dayRows_data()
    {
        QTest::addColumn<QList<OrvTask>>("tasks");
        QTest::addColumn<QStringList>("deletions");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("prioritized");
        QTest::addColumn<int>("remaining");

        const QString day = QStringLiteral("2026-03-09");
        // `w` has the right key but is a week plan, and `other` is on the next day; neither may
        // show up among the rows of 9 March.
        const QList<OrvTask> mixed = {task(QStringLiteral("A"), day, PlanScope::daily),
                                      task(QStringLiteral("B"), day, PlanScope::daily, true),
                                      task(QStringLiteral("C"), day, PlanScope::daily),
                                      task(QStringLiteral("w"), day, PlanScope::week),
                                      task(QStringLiteral("other"), QStringLiteral("2026-03-10"), PlanScope::daily)};
        // The id of the row made for anniversary `ann` on this day. It is also what a pending
        // deletion names to leave that one row out.
        const QString anniversaryRow = QStringLiteral("ann-2026-03-09-a0");
        QTest::newRow("done rows after the others, anniversary row last")
            << mixed << QStringList() << QStringList{"A", "B", "C", anniversaryRow}
            << QStringList{"A", "C", anniversaryRow, "B"} << 3;
        QTest::newRow("pending deletion left out of the rows")
            << mixed << QStringList{"A"} << QStringList{"B", "C", anniversaryRow}
            << QStringList{"C", anniversaryRow, "B"} << 2;
        QTest::newRow("deleting the anniversary row") << mixed << QStringList{anniversaryRow}
                                                      << QStringList{"A", "B", "C"} << QStringList{"A", "C", "B"} << 2;
        QTest::newRow("only the anniversary") << QList<OrvTask>() << QStringList() << QStringList{anniversaryRow}
                                              << QStringList{anniversaryRow} << 1;
    }

    // Checks one day's rows in both orders: `items` as they come, with the anniversary last, and
    // `prioritized` with the done ones moved behind the rest. `remaining` counts the undone rows
    // left after the deletions, anniversaries included: A, C and the anniversary make 3, and 2
    // once A is being deleted.
    void dayRows()
    {
        QFETCH(QList<OrvTask>, tasks);
        QFETCH(QStringList, deletions);
        QFETCH(QStringList, items);
        QFETCH(QStringList, prioritized);
        QFETCH(int, remaining);
        Store store;
        store.snapshot.tasks = tasks;
        store.snapshot.anniversaries = {anniversary(QStringLiteral("ann"), 3, 9)};
        store.apply();
        const QSet<QString> excluded(deletions.cbegin(), deletions.cend());
        const CachedCalendarDay day = store.viewport.cachedCalendarDay(QDate(2026, 3, 9), excluded);
        QCOMPARE(ids(day.items), items);
        QCOMPARE(ids(day.prioritized), prioritized);
        QCOMPARE(day.remaining, remaining);
        // The index still holds the items being deleted.
        QCOMPARE(store.viewport.planTasks(PlanScope::daily, QStringLiteral("2026-03-09")).size(),
                 tasks.isEmpty() ? 0 : 3);
    }

    void prioritizedKeepsOrderWithinGroups()
    {
        Store store;
        const QString key = QStringLiteral("2026-03-09");
        store.snapshot.tasks = {task(QStringLiteral("A"), key, PlanScope::daily),
                                task(QStringLiteral("B"), key, PlanScope::daily, true),
                                task(QStringLiteral("C"), key, PlanScope::daily)};
        store.snapshot.anniversaries = {anniversary(QStringLiteral("D"), 3, 9)};
        // The entry is matched by the row's id and makes the anniversary count as done. It thus
        // goes behind B, which was done before it in `items`, and only A and C remain; without
        // such an entry an anniversary row stands before B, as in dayRows().
        store.snapshot.anniversaryOccurrences = QList<NativeAnniversaryOccurrence>{
            {QStringLiteral("D-2026-03-09-a0"), 2, true, std::nullopt, std::nullopt, std::nullopt}};
        store.apply();
        const CachedCalendarDay day = store.viewport.cachedCalendarDay(QDate(2026, 3, 9), {});
        QCOMPARE(ids(day.items), (QStringList{"A", "B", "C", "D-2026-03-09-a0"}));
        QCOMPARE(ids(day.prioritized), (QStringList{"A", "C", "B", "D-2026-03-09-a0"}));
        QCOMPARE(day.remaining, 2);
    }

    // The steps build on each other: each size checked is what the lookups before it left in the
    // cache, so an added or moved lookup changes the numbers that follow.
    void cacheKeysAndFlushes()
    {
        Store store;
        const QString key = QStringLiteral("2026-03-09");
        store.snapshot.tasks = {task(QStringLiteral("A"), key, PlanScope::daily)};
        store.apply();
        const QDate day(2026, 3, 9);

        // Two moments of one day hit one entry.
        store.viewport.cachedCalendarDay(QDateTime(day, QTime(8, 30)), {});
        store.viewport.cachedCalendarDay(QDateTime(day, QTime(23, 59)), {});
        QCOMPARE(store.viewport.dayCacheSize(), 1);

        // A pending deletion recomputes the day without the item; removing it brings it back.
        QVERIFY(store.viewport.cachedCalendarDay(day, {QStringLiteral("A")}).items.isEmpty());
        // The cache holds days for one set of deletions at a time and remembers which; asking with
        // another set makes the days be computed anew.
        QCOMPARE(store.viewport.cacheDeletions(), QSet<QString>{QStringLiteral("A")});
        QCOMPARE(ids(store.viewport.cachedCalendarDay(day, {}).items), QStringList{QStringLiteral("A")});

        // A new anniversary revision recomputes.
        store.viewport.cachedCalendarDay(day.addDays(1), {});
        QCOMPARE(store.viewport.dayCacheSize(), 2);
        store.snapshot.anniversaries = {anniversary(QStringLiteral("ann"), 3, 9)};
        store.apply();
        QCOMPARE(store.viewport.cachedCalendarDay(day, {}).items.size(), 2);
        // Two days were cached before the new anniversary. Both are dropped and only the one asked
        // for is computed again, so 1 is left instead of 2.
        QCOMPARE(store.viewport.dayCacheSize(), 1);
        QCOMPARE(store.viewport.anniversaryRevision(), store.model->anniversaryRevision());

        // A time-zone change empties the day cache and the lunar captions at the next lookup.
        QCOMPARE(store.viewport.lunarCaption(day), QStringLiteral("廿一"));
        // The lunar year begins on 17 February 2026, so 9 March, twenty days later, is the 21st of
        // the month, 廿一.
        QCOMPARE(store.viewport.lunarCacheSize(), 1);
        store.zone = "America/New_York";
        // Assigning the zone does nothing yet: the viewport compares zones when it is asked for
        // something, and reading a size is no such lookup.
        QCOMPARE(store.viewport.dayCacheSize(), 1);
        store.viewport.cachedCalendarDay(day.addDays(2), {});
        // The one entry is the day just asked for; had the old day survived the change, there
        // would be 2.
        QCOMPARE(store.viewport.dayCacheSize(), 1);
        QCOMPARE(store.viewport.lunarCacheSize(), 0);
        QCOMPARE(store.viewport.cacheTimeZone(), std::optional<QByteArray>("America/New_York"));
    }

    // Without a zone given in Options the viewport reads the system's zone and keeps it until the
    // event loop has turned, so days looked up in one paint share a zone. Each change of TZ here
    // needs a processEvents() before the viewport can see it.
    void systemTimeZoneSeenFromTheNextTurn()
    {
        // qgetenv() gives a null array for an unset variable and an empty one for an empty value,
        // so the end of the test can tell whether to unset TZ or to write the old value back.
        const QByteArray saved = qgetenv("TZ");
        qputenv("TZ", "Asia/Shanghai");
        QCoreApplication::processEvents();
        Store store;
        CalendarViewport viewport(store.model.get()); // the system's zone
        store.apply();
        viewport.cachedCalendarDay(QDate(2026, 3, 9), {});
        QCOMPARE(viewport.cacheTimeZone(), std::optional<QByteArray>("Asia/Shanghai"));

        qputenv("TZ", "Europe/Berlin");
        viewport.cachedCalendarDay(QDate(2026, 3, 10), {});
        QCOMPARE(viewport.dayCacheSize(), 2); // the same turn: one zone for the whole paint
        QCoreApplication::processEvents();
        viewport.cachedCalendarDay(QDate(2026, 3, 10), {});
        QCOMPARE(viewport.cacheTimeZone(), std::optional<QByteArray>("Europe/Berlin"));
        // The new zone flushed both days cached under the old one, and only 10 March was computed
        // again.
        QCOMPARE(viewport.dayCacheSize(), 1);
        if (saved.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", saved);
    }

    void capOf512Days()
    {
        Store store;
        store.apply();
        // The loop takes offsets 0 to 511 from here, which fills the cache exactly; offset 512
        // below is the first day that does not fit.
        const QDate first(2026, 1, 1);
        for (int i = 0; i < CalendarViewport::dayCacheLimit; ++i)
            store.viewport.cachedCalendarDay(first.addDays(i), {});
        QCOMPARE(store.viewport.dayCacheSize(), 512);
        // A day already cached is a hit and flushes nothing.
        store.viewport.cachedCalendarDay(first, {});
        QCOMPARE(store.viewport.dayCacheSize(), 512);
        store.viewport.cachedCalendarDay(first.addDays(512), {});
        // Going over the cap empties the whole cache instead of evicting the oldest day, so only
        // the new day is left.
        QCOMPARE(store.viewport.dayCacheSize(), 1);
    }

    // The first day of a lunar month shows the month's name in place of the day's number. A date
    // the lunar table does not cover gives an empty caption.
    void lunarCaptions_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("caption");
        QTest::newRow("new year's day of the lunar year") << QDate(2026, 2, 17) << QStringLiteral("正月");
        QTest::newRow("second day") << QDate(2026, 2, 18) << QStringLiteral("初二");
        QTest::newRow("outside the table") << QDate(1800, 1, 1) << QString();
    }

    void lunarCaptions()
    {
        QFETCH(QDate, day);
        QFETCH(QString, caption);
        Store store;
        QCOMPARE(store.viewport.lunarCaption(day), caption);
        QCOMPARE(store.viewport.lunarCaption(day), caption); // from the cache
        // The second call adds no entry. The empty caption of an uncovered date is kept too, so
        // such a day is not looked up in the table again each time.
        QCOMPARE(store.viewport.lunarCacheSize(), 1);
    }
};

// Runs on a QCoreApplication, so the suite needs no display, while processEvents() still works for
// the time-zone test.
QTEST_GUILESS_MAIN(TestCalendarViewport)
#include "tst_calendar_viewport.moc"
