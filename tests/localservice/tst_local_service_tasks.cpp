// Tasks of the local service: versions, ids in paths, settings and the expansion of repeating
// tasks into months.

#include "local_service_test_base.h"

// Exercises the task endpoints from adding a task to stopping a series. Tests either add tasks by
// request or seed them straight into the account, then compare the answer with what is stored.
// Range requests turn a repeating task into stored occurrences with ids such as s@2025-04-05, and
// the later tests edit, complete, stop and delete those. A change has to name the task's current
// version, and each accepted one raises it, so the requests within a test depend on their order.
class TestLocalServiceTasks : public LocalServiceTestBase
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row, with cleanup() after it. Ids and versions
    // written out in the tests, such as t2 or version 1, hold only because no earlier row leaves
    // tasks behind.
    void init() { startService(); }
    void cleanup() { stopService(); }

    void addTask_data();
    void addTask();
    void addCostIndependentOfAccountSize_data();
    void addCostIndependentOfAccountSize();
    void newIdsSkipIdsTakenOutside();
    void taskVersions();
    void taskIdAsOneSegment();
    void taskSettings();
    void rangeExpansion_data();
    void rangeExpansion();
    void occurrencesStayAndEditLikeTasks();
    void stopRecurrence();
    void ruleChangeExpandsAnew();
};

// The scope decides which days are allowed: a week task must lie on a Monday and a month task on
// the first. The refused rows each break one rule and keep the rest valid.
void TestLocalServiceTasks::addTask_data()
{
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");

    QTest::newRow("daily") << QJsonObject{{"day", "2025-03-08"}, {"title", "买菜"}, {"scope", "daily"}} << 200;
    QTest::newRow("week on Monday") << QJsonObject{{"day", "2025-03-03"}, {"title", "周报"}, {"scope", "week"}}
                                    << 200;
    QTest::newRow("month on the first") << QJsonObject{{"day", "2025-03-01"}, {"title", "预算"}, {"scope", "month"}}
                                        << 200;
    QTest::newRow("with category") << QJsonObject{{"day", "2025-03-08"}, {"title", "会"}, {"scope", "daily"},
                                                  {"calendarID", "cal-work"}}
                                   << 200;
    // 2025-03-04 is a Tuesday. The service refuses it rather than moving it to the Monday, as the
    // backup import does.
    QTest::newRow("week not on Monday") << QJsonObject{{"day", "2025-03-04"}, {"title", "周报"}, {"scope", "week"}}
                                        << 400;
    QTest::newRow("month not on the first") << QJsonObject{{"day", "2025-03-02"}, {"title", "预算"}, {"scope", "month"}}
                                            << 400;
    QTest::newRow("unknown scope") << QJsonObject{{"day", "2025-03-08"}, {"title", "x"}, {"scope", "year"}} << 400;
    // A day needs two digits for month and day, so 2025-3-8 is refused although the date itself
    // exists.
    QTest::newRow("bad day") << QJsonObject{{"day", "2025-3-8"}, {"title", "x"}, {"scope", "daily"}} << 400;
    QTest::newRow("blank title") << QJsonObject{{"day", "2025-03-08"}, {"title", " \n"}, {"scope", "daily"}} << 400;
    // 301 characters are too many. No row fixes the longest title that is accepted.
    QTest::newRow("301 characters") << QJsonObject{{"day", "2025-03-08"}, {"title", QString(301, QChar(u'字'))},
                                                   {"scope", "daily"}}
                                    << 400;
    QTest::newRow("unknown category") << QJsonObject{{"day", "2025-03-08"}, {"title", "会"}, {"scope", "daily"},
                                                     {"calendarID", "cal-none"}}
                                      << 400;
}

// Adds one task per row. An accepted task must come back complete and be stored in the same form;
// a refused one must leave no trace.
void TestLocalServiceTasks::addTask()
{
    QFETCH(QJsonObject, body);
    QFETCH(int, status);

    // The category exists in every row, so "cal-none" is refused because that id is unknown and
    // not because the account has no categories.
    alice().calendars.append(
        QJsonObject{{"id", "cal-work"}, {"name", "工作"}, {"color", "#112233"}, {"version", 1}});
    const Result result = post(QStringLiteral("v1/tasks"), body, aliceToken());
    QCOMPARE(result.status, status);
    if (status != 200) {
        QVERIFY(!result.errorText().isEmpty());
        QVERIFY(snapshot().value("tasks").toArray().isEmpty());
        return;
    }
    const QJsonObject task = result.json().value("task").toObject();
    QVERIFY(!task.value("id").toString().isEmpty());
    QCOMPARE(task.value("version").toInt(), 1);
    // The default of true makes a missing "done" fail the check as well: the service must write
    // the field itself, since no row sends it.
    QCOMPARE(task.value("done").toBool(true), false);
    // Only the keys that were sent are compared, so calendarID is checked just in the row that has
    // one.
    for (const QString &key : body.keys())
        QCOMPARE(task.value(key), body.value(key));
    // The task in the answer and the stored one must be equal, so that a client can keep the
    // answer without loading the list again.
    QCOMPARE(taskById(task.value("id").toString()), task);
}

// The same test with a small and a large account: the expected number of reads follows from the
// size alone.
void TestLocalServiceTasks::addCostIndependentOfAccountSize_data()
{
    QTest::addColumn<int>("seeded");
    QTest::newRow("100 tasks") << 100;
    QTest::newRow("50,000 tasks") << 50000;
}

// Filling a large account one add at a time must not read the whole account per add: the task
// ids are read once, at the first add, and never again while only adds follow.
void TestLocalServiceTasks::addCostIndependentOfAccountSize()
{
    QFETCH(int, seeded);
    // Room for the seeded tasks and the 20 added later, so the list need not grow while the test
    // runs.
    alice().tasks.reserve(seeded + 64);
    // Seeded directly into the account, past the add request, so the service has to read these ids
    // itself at the first add.
    for (int i = 0; i < seeded; ++i)
        alice().tasks.append(QJsonObject{{"id", "s" + QString::number(i)}, {"day", "2025-03-08"}, {"title", "旧"},
                                         {"done", false}, {"version", 1}, {"scope", "daily"}});
    const QString token = aliceToken();
    // A set drops duplicates: 20 entries at the end mean that 20 different ids were given out.
    QSet<QString> ids;
    for (int i = 0; i < 20; ++i) {
        const Result added = post(QStringLiteral("v1/tasks"),
                                  {{"day", "2025-03-08"}, {"title", "新 " + QString::number(i)}, {"scope", "daily"}},
                                  token);
        QCOMPARE(added.status, 200);
        ids.insert(added.json().value("task").toObject().value("id").toString());
    }
    QCOMPARE(ids.size(), 20);
    QCOMPARE(alice().tasks.size(), seeded + 20);
    // Counts reads instead of measuring time, so the speed of the machine plays no part. With 100
    // seeded tasks the count must be 100; reading the list anew for each of the 20 adds would make
    // it 100 + 101 + ... + 119 = 2190.
    QCOMPARE(alice().taskIdIndex.reads, qint64(seeded));
}

// Ids taken by tasks that arrived in any way other than an add (seeded from outside, or left
// after a removal) are never handed out again.
void TestLocalServiceTasks::newIdsSkipIdsTakenOutside()
{
    const QString token = aliceToken();
    // Returns the new task's id. The status is not checked here, but a refused add yields an empty
    // string and fails the caller's comparison.
    auto add = [&](const QString &title) {
        const Result added =
            post(QStringLiteral("v1/tasks"), {{"day", "2025-03-08"}, {"title", title}, {"scope", "daily"}}, token);
        return added.json().value("task").toObject().value("id").toString();
    };
    // Seeded before the first add, so the index finds t1 when it is made and continues with t2.
    seedTask("t1", "2025-03-08", "daily");
    QCOMPARE(add("a"), QString("t2"));
    // The next two numbers are taken from outside after the index was made.
    seedTask("t3", "2025-03-08", "daily");
    seedTask("t4", "2025-03-08", "daily");
    // The index last gave out t2. Simply counting on would produce t3, which is now taken twice
    // over if handed out, so it has to notice t3 and t4 and go to t5.
    QCOMPARE(add("b"), QString("t5"));
    // A removal followed by an outside seed leaves the list as long as the index knew it.
    QCOMPARE(send("DELETE", encoded("t2"), R"({"version":1})", token).status, 200);
    // There were five tasks, t1 to t5; one removed and one seeded makes five again. A check of the
    // length alone would miss the change and hand out t6 a second time.
    seedTask("t6", "2025-03-08", "daily");
    QCOMPARE(add("c"), QString("t7"));
    // The list replaced as a whole.
    const QJsonObject kept = seedTask("t8", "2025-03-08", "daily");
    // Drops seven tasks to one. The numbers below 8 are free in the list now, yet the next id is
    // t9.
    alice().tasks = {kept};
    QCOMPARE(add("d"), QString("t9"));
    QCOMPARE(alice().tasks.size(), 2);
}

// One task goes through edits and a removal with right and outdated versions. The version climbs
// from 1 to 3, and the refused requests in between must not move it.
void TestLocalServiceTasks::taskVersions()
{
    const QString token = aliceToken();
    const QJsonObject added = post(QStringLiteral("v1/tasks"),
                                   {{"day", "2025-03-08"}, {"title", "买菜"}, {"scope", "daily"}}, token)
                                  .json().value("task").toObject();
    // The id can go into the path as it is, since the service's own ids are a letter and a number.
    // Ids with other characters need encoded().
    const QString path = "v1/tasks/" + added.value("id").toString();

    Result result = send("PATCH", path, R"({"version":1,"done":true})", token);
    QCOMPARE(result.status, 200);
    QJsonObject task = result.json().value("task").toObject();
    QCOMPARE(task.value("version").toInt(), 2);
    QCOMPARE(task.value("done").toBool(), true);

    // Version 1 was used up by the edit before. The refused title must not be stored, which the
    // comparison with the old title confirms.
    result = send("PATCH", path, R"({"version":1,"title":"买水果"})", token);
    QCOMPARE(result.status, 409);
    QVERIFY(!result.errorText().isEmpty());
    QCOMPARE(taskById(added.value("id").toString()).value("title").toString(), QString("买菜"));

    // Only the version: nothing changes but the version.
    result = send("PATCH", path, R"({"version":2})", token);
    QCOMPARE(result.status, 200);
    QCOMPARE(result.json().value("task").toObject().value("version").toInt(), 3);

    // A text is not accepted as a boolean. The task stays at version 3, and the delete further
    // down relies on that.
    result = send("PATCH", path, R"({"version":3,"done":"yes"})", token);
    QCOMPARE(result.status, 400);

    // An outdated delete is refused too, so a task changed in the meantime is not removed unseen.
    result = send("DELETE", path, R"({"version":2})", token);
    QCOMPARE(result.status, 409);
    result = send("DELETE", path, R"({"version":3})", token);
    QCOMPARE(result.status, 200);
    QCOMPARE(result.json().value("ok").toBool(), true);
    QVERIFY(taskById(added.value("id").toString()).isEmpty());

    // Once the task is gone the answer is 404, although version 3 was its last one: a missing task
    // is told apart from a version conflict.
    result = send("PATCH", path, R"({"version":3})", token);
    QCOMPARE(result.status, 404);
    QVERIFY(!result.errorText().isEmpty());
}

// An id may contain characters that have a meaning in a URL. Encoded, it must arrive as one path
// segment; unencoded, it must not hit some other task.
void TestLocalServiceTasks::taskIdAsOneSegment()
{
    // A slash would split the path, a question mark start the query and a hash the fragment, while
    // the space and the percent sign need escaping themselves.
    const QString id = QStringLiteral("a/b?c#d e%");
    seedTask(id, QStringLiteral("2025-03-08"), QStringLiteral("daily"));
    // A second task with the id that would remain if the path were cut at the first slash; it
    // shows whether the wrong task gets changed.
    seedTask(QStringLiteral("a"), QStringLiteral("2025-03-08"), QStringLiteral("daily"));
    const QString token = aliceToken();

    Result result = send("PATCH", encoded(id), R"({"version":1,"done":true})", token);
    QCOMPARE(result.status, 200);
    QCOMPARE(result.json().value("task").toObject().value("id").toString(), id);
    // The service's record of the request holds the decoded path, so the id reads there as it was
    // seeded.
    QCOMPARE(m_service->requests().last().path, QStringLiteral("v1/tasks/") + id);

    // Sent raw, the id breaks into segments, a query and a fragment: no task "a" is touched.
    QNetworkRequest raw(QUrl(m_service->baseUrl().toString() + QStringLiteral("v1/tasks/a/b?c#d")));
    // This request bypasses send(), which would take care of the token, so the header is set by
    // hand.
    raw.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    result = collect(m_network->sendCustomRequest(raw, "PATCH", R"({"version":1,"done":true})"));
    // What arrives is the path v1/tasks/a/b with the query c; the fragment is not sent at all. No
    // task matches that, and "a" keeps version 1.
    QCOMPARE(result.status, 404);
    QCOMPARE(taskById(QStringLiteral("a")).value("version").toInt(), 1);
}

// Sets the optional fields of a task, clears them again and then tries values that must be
// refused.
void TestLocalServiceTasks::taskSettings()
{
    alice().calendars.append(
        QJsonObject{{"id", "cal-work"}, {"name", "工作"}, {"color", "#112233"}, {"version", 1}});
    seedTask(QStringLiteral("t"), QStringLiteral("2025-03-08"), QStringLiteral("daily"));
    const QString token = aliceToken();

    // Three settings in one request count as one change: the version goes from 1 to 2.
    Result result = send("PATCH", "v1/tasks/t",
                         R"({"version":1,"hidden":true,"calendarID":"cal-work","recurrence":{"unit":"weekly","interval":2}})",
                         token);
    QCOMPARE(result.status, 200);
    QJsonObject task = result.json().value("task").toObject();
    QCOMPARE(task.value("hidden").toBool(), true);
    QCOMPARE(task.value("calendarID").toString(), QString("cal-work"));
    QCOMPARE(task.value("recurrence").toObject(), (QJsonObject{{"unit", "weekly"}, {"interval", 2}}));
    QCOMPARE(task.value("version").toInt(), 2);

    // Null removes calendarID and recurrence from the task. Hidden is different: it is set to
    // false and stays in the answer, as the default of true in the check below demands.
    result = send("PATCH", "v1/tasks/t",
                  R"({"version":2,"hidden":false,"calendarID":null,"recurrence":null})", token);
    QCOMPARE(result.status, 200);
    task = result.json().value("task").toObject();
    QCOMPARE(task.value("hidden").toBool(true), false);
    QVERIFY(!task.contains("calendarID"));
    QVERIFY(!task.contains("recurrence"));
    QCOMPARE(task.value("version").toInt(), 3);

    // All four carry the current version 3, so a 400 can only be about the content: an unknown
    // unit, an interval of 0, an unknown category and a blank title.
    for (const QByteArray &bad : {QByteArray(R"({"version":3,"recurrence":{"unit":"hourly","interval":1}})"),
                                  QByteArray(R"({"version":3,"recurrence":{"unit":"daily","interval":0}})"),
                                  QByteArray(R"({"version":3,"calendarID":"cal-none"})"),
                                  QByteArray(R"({"version":3,"title":"  "})")}) {
        result = send("PATCH", "v1/tasks/t", bad, token);
        QVERIFY2(result.status == 400, bad);
    }
    // Still version 3 after the loop: none of the refused requests was counted as a change.
    QCOMPARE(taskById(QStringLiteral("t")).value("version").toInt(), 3);
}

// The first four columns describe a series, "month" is the month asked for, and "days" lists the
// occurrences expected in order. The series' own day is not among them, because the series itself
// stands for it.
void TestLocalServiceTasks::rangeExpansion_data()
{
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QStringList>("days");

    // Every second day from 30 March goes on with 1 April, then 3 April and so on up to the 29th:
    // the count runs through the end of the month and does not restart.
    QStringList everyOther;
    for (int d = 1; d <= 29; d += 2)
        everyOther << QString::asprintf("2025-04-%02d", d);
    // The series begins on 10 April, so its occurrences start on the 11th.
    QStringList restOfMonth;
    for (int d = 11; d <= 30; ++d)
        restOfMonth << QString::asprintf("2025-04-%02d", d);

    QTest::newRow("daily every 2 days") << "daily" << "2025-03-30" << "daily" << 2 << "2025-04-01" << everyOther;
    QTest::newRow("daily from within the month") << "daily" << "2025-04-10" << "daily" << 1 << "2025-04-01"
                                                 << restOfMonth;
    QTest::newRow("weekly") << "daily" << "2025-03-05" << "weekly" << 1 << "2025-04-01"
                            << QStringList{"2025-04-02", "2025-04-09", "2025-04-16", "2025-04-23", "2025-04-30"};
    // Counted from 1 January in steps of 21 days: 22 January, 12 February, 5 March, 26 March, 16
    // April. The next would be 7 May, so April has one.
    QTest::newRow("every 3 weeks") << "daily" << "2025-01-01" << "weekly" << 3 << "2025-04-01"
                                   << QStringList{"2025-04-16"};
    // February has no 31st, so the occurrence falls on its last day instead of being dropped or
    // moved into March.
    QTest::newRow("monthly clamps to the month's end") << "daily" << "2025-01-31" << "monthly" << 1
                                                       << "2025-02-01" << QStringList{"2025-02-28"};
    QTest::newRow("quarterly, hit") << "daily" << "2025-01-15" << "quarterly" << 1 << "2025-04-01"
                                    << QStringList{"2025-04-15"};
    // Three months after 15 January is 15 April and then 15 July, so May stays empty.
    QTest::newRow("quarterly, miss") << "daily" << "2025-01-15" << "quarterly" << 1 << "2025-05-01"
                                     << QStringList{};
    // Two years after 29 February 2024 there is no such day, so it becomes 28 February 2026. The
    // next row asks for the year between, which has none.
    QTest::newRow("yearly every 2 years from 29 February") << "daily" << "2024-02-29" << "yearly" << 2
                                                           << "2026-02-01" << QStringList{"2026-02-28"};
    QTest::newRow("yearly, off year") << "daily" << "2024-02-29" << "yearly" << 2 << "2025-02-01"
                                      << QStringList{};
    // A week belongs to a month if any of its days do. The week of 31 March reaches to 6 April and
    // that of 28 April into May; both are included.
    QTest::newRow("week plan, weeks touching the month") << "week" << "2025-03-03" << "weekly" << 1 << "2025-04-01"
                                                         << QStringList{"2025-03-31", "2025-04-07", "2025-04-14",
                                                                        "2025-04-21", "2025-04-28"};
    QTest::newRow("month plan every 2 months") << "month" << "2025-01-01" << "monthly" << 2 << "2025-05-01"
                                               << QStringList{"2025-05-01"};
    // The plan already stands for May itself, so asking for May adds nothing.
    QTest::newRow("own month of a month plan") << "month" << "2025-05-01" << "monthly" << 1 << "2025-05-01"
                                               << QStringList{};
    QTest::newRow("series starts later") << "daily" << "2025-06-01" << "daily" << 1 << "2025-04-01"
                                         << QStringList{};
}

// Seeds one series, asks for a month and checks each occurrence: what it takes over from the
// series, what it starts with afresh and that it has an id of its own.
void TestLocalServiceTasks::rangeExpansion()
{
    QFETCH(QString, scope);
    QFETCH(QString, day);
    QFETCH(QString, unit);
    QFETCH(int, interval);
    QFETCH(QString, month);
    QFETCH(QStringList, days);

    // Seeding skips the check of categories, so "cal-x" need not exist. It is there to show that
    // occurrences take over the series' category.
    const QJsonObject series = seedTask(QStringLiteral("s"), day, scope,
                                        {{"recurrence", QJsonObject{{"unit", unit}, {"interval", interval}}},
                                         {"calendarID", "cal-x"}, {"hidden", true}});
    const QString token = aliceToken();
    // The second round sends the same request again and must get the same list: occurrences
    // already made are not made twice.
    for (int round = 0; round < 2; ++round) {
        const Result result = post(QStringLiteral("v1/schedule/range"), {{"month", month}}, token);
        QCOMPARE(result.status, 200);
        const QJsonArray tasks = result.json().value("tasks").toArray();
        // The series comes first and is unchanged; expanding it does not raise its version. The
        // loop below therefore starts at 1.
        QCOMPARE(tasks.at(0).toObject(), series);
        QStringList seen;
        QSet<QString> ids;
        for (int i = 1; i < tasks.size(); ++i) {
            const QJsonObject occurrence = tasks.at(i).toObject();
            seen << occurrence.value("day").toString();
            ids.insert(occurrence.value("id").toString());
            QCOMPARE(occurrence.value("occurrence").toBool(), true);
            QCOMPARE(occurrence.value("seriesActive").toBool(), true);
            QVERIFY(!occurrence.contains("recurrence"));
            QCOMPARE(occurrence.value("scope").toString(), scope);
            QCOMPARE(occurrence.value("title").toString(), series.value("title").toString());
            QCOMPARE(occurrence.value("calendarID").toString(), QString("cal-x"));
            QCOMPARE(occurrence.value("version").toInt(), 1);
            QCOMPARE(occurrence.value("done").toBool(true), false);
            // The id must not contain the day in the form "-2025-04-05-a", which is how ids of
            // anniversary occurrences are built.
            QVERIFY(!occurrence.value("id").toString().contains("-" + seen.last() + "-a"));
        }
        QCOMPARE(seen, days);
        // As many different ids as days, so no two occurrences share one.
        QCOMPARE(ids.size(), days.size());
    }
}

// Occurrences are stored tasks: they can be edited and deleted by their own id, and asking for the
// month again leaves those changes alone.
void TestLocalServiceTasks::occurrencesStayAndEditLikeTasks()
{
    seedTask(QStringLiteral("s"), QStringLiteral("2025-04-01"), QStringLiteral("daily"),
             {{"recurrence", QJsonObject{{"unit", "daily"}, {"interval", 1}}}});
    const QString token = aliceToken();
    const QJsonArray tasks = post(QStringLiteral("v1/schedule/range"), {{"month", "2025-04-01"}}, token)
                                 .json().value("tasks").toArray();
    // The series on 1 April and 29 occurrences from the 2nd to the 30th. Index 1 is thus the 2nd,
    // index 2 the 3rd.
    QCOMPARE(tasks.size(), 30);
    const QString second = tasks.at(1).toObject().value("id").toString();
    const QString third = tasks.at(2).toObject().value("id").toString();

    // The expansion stays in the stored tasks.
    QCOMPARE(snapshot().value("tasks").toArray().size(), 30);

    Result result = send("PATCH", encoded(second), R"({"version":1,"done":true})",
                         token);
    QCOMPARE(result.status, 200);
    QCOMPARE(result.json().value("task").toObject().value("done").toBool(), true);
    result = send("DELETE", encoded(third), R"({"version":1})", token);
    QCOMPARE(result.status, 200);

    // A month expanded once is not expanded again: the deleted occurrence stays deleted.
    const QJsonArray again = post(QStringLiteral("v1/schedule/range"), {{"month", "2025-04-01"}}, token)
                                 .json().value("tasks").toArray();
    QCOMPARE(again.size(), 29);
    QVERIFY(taskById(third).isEmpty());
    QCOMPARE(taskById(second).value("done").toBool(), true);
}

// Stops a repetition in two ways: from one of its occurrences, which keeps the days up to that
// one, and from the series itself.
void TestLocalServiceTasks::stopRecurrence()
{
    seedTask(QStringLiteral("s"), QStringLiteral("2025-04-01"), QStringLiteral("daily"),
             {{"recurrence", QJsonObject{{"unit", "daily"}, {"interval", 1}}}});
    const QString token = aliceToken();
    post(QStringLiteral("v1/schedule/range"), {{"month", "2025-04-01"}}, token);
    // An occurrence's id is the series' id, an @ and the day. The comparison of the day below
    // makes sure these two ids really exist.
    const QString day5 = QStringLiteral("s@2025-04-05");
    const QString day20 = QStringLiteral("s@2025-04-20");
    QCOMPARE(taskById(day5).value("day").toString(), QString("2025-04-05"));
    // Completed before the stop, so that this day, which lies after it, can be seen to survive.
    send("PATCH", encoded(day20), R"({"version":1,"done":true})", token);

    Result result = send("PATCH", encoded(day5),
                         R"({"version":1,"stopRecurrence":true,"recurrence":null})", token);
    QCOMPARE(result.status, 200);
    const QJsonObject stopped = result.json().value("task").toObject();
    QCOMPARE(stopped.value("seriesActive").toBool(true), false);
    QCOMPARE(stopped.value("version").toInt(), 2);

    const QJsonArray tasks = snapshot().value("tasks").toArray();
    QStringList days;
    for (const QJsonValue &value : tasks) {
        const QJsonObject task = value.toObject();
        // The request went to an occurrence, but the series changes as well: it loses its rule and
        // moves from version 1 to 2.
        if (task.value("id").toString() == QLatin1String("s")) {
            QVERIFY(!task.contains("recurrence"));
            QCOMPARE(task.value("version").toInt(), 2);
            continue;
        }
        days << task.value("day").toString();
        QCOMPARE(task.value("seriesActive").toBool(true), false);
    }
    // Up to the stopped occurrence, plus the completed one after it.
    QCOMPARE(days, (QStringList{"2025-04-02", "2025-04-03", "2025-04-04", "2025-04-05", "2025-04-20"}));

    // May has not been asked for yet. With the rule gone it must add nothing, so the list keeps
    // its length.
    result = post(QStringLiteral("v1/schedule/range"), {{"month", "2025-05-01"}}, token);
    QCOMPARE(result.json().value("tasks").toArray().size(), tasks.size());

    // Stopping the series itself.
    seedTask(QStringLiteral("w"), QStringLiteral("2025-04-07"), QStringLiteral("week"),
             {{"recurrence", QJsonObject{{"unit", "weekly"}, {"interval", 1}}}});
    // April was already expanded before "w" was seeded, yet the new series still gets its
    // occurrences for that month.
    post(QStringLiteral("v1/schedule/range"), {{"month", "2025-04-01"}}, token);
    QCOMPARE(taskById(QStringLiteral("w@2025-04-14")).value("seriesActive").toBool(), true);
    // Expanding has left the series at version 1, so that is the version to send.
    result = send("PATCH", "v1/tasks/w", R"({"version":1,"stopRecurrence":true,"recurrence":null})", token);
    QCOMPARE(result.status, 200);
    QVERIFY(!result.json().value("task").toObject().contains("recurrence"));
    QVERIFY(taskById(QStringLiteral("w@2025-04-14")).isEmpty());
}

// Changing the rule of a series replaces its open occurrences, even in a month that was already
// expanded, while completed ones are kept.
void TestLocalServiceTasks::ruleChangeExpandsAnew()
{
    seedTask(QStringLiteral("s"), QStringLiteral("2025-04-01"), QStringLiteral("daily"),
             {{"recurrence", QJsonObject{{"unit", "daily"}, {"interval", 1}}}});
    const QString token = aliceToken();
    post(QStringLiteral("v1/schedule/range"), {{"month", "2025-04-01"}}, token);
    send("PATCH", encoded(QStringLiteral("s@2025-04-03")),
         R"({"version":1,"done":true})", token);

    // The series is still at version 1: neither the expansion nor completing an occurrence counts
    // as a change to it.
    Result result = send("PATCH", "v1/tasks/s",
                         R"({"version":1,"hidden":false,"calendarID":null,"recurrence":{"unit":"weekly","interval":1}})",
                         token);
    QCOMPARE(result.status, 200);
    QStringList days;
    for (const QJsonValue &task : post(QStringLiteral("v1/schedule/range"), {{"month", "2025-04-01"}}, token)
                                      .json().value("tasks").toArray())
        days << task.toObject().value("day").toString();
    // The completed occurrence stays; the open daily ones give way to the weekly ones.
    QCOMPARE(days, (QStringList{"2025-04-01", "2025-04-03", "2025-04-08", "2025-04-15", "2025-04-22",
                                "2025-04-29"}));

    // Deleting the series takes its open occurrences with it.
    result = send("DELETE", "v1/tasks/s", R"({"version":2})", token);
    QCOMPARE(result.status, 200);
    const QJsonArray left = snapshot().value("tasks").toArray();
    QCOMPARE(left.size(), 1);
    // The completed 3 April outlives its series, and seriesActive turns false because there is
    // nothing left for it to repeat.
    QCOMPARE(left.at(0).toObject().value("day").toString(), QString("2025-04-03"));
    QCOMPARE(left.at(0).toObject().value("seriesActive").toBool(true), false);
}

// Needs no display, as the suite uses just the network and the event loop of a QCoreApplication.
QTEST_GUILESS_MAIN(TestLocalServiceTasks)
#include "tst_local_service_tasks.moc"
