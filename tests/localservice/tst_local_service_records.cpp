// Records by kind and the legacy backup import of the local service.

#include "local_service_test_base.h"

// Drives the service's schedule endpoints and compares both the answers and the stored account.
// The tests put state in place through alice() or through requests, then read it back from the
// answer or from snapshot(). Writes follow one version scheme: a new record is sent with version 0
// and comes back as 1, an accepted edit adds one, and a version that is not the stored one is
// answered with 409. The import tests post whole backup files instead and check the counts
// returned as well as the records made.
class TestLocalServiceRecords : public LocalServiceTestBase
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init() and cleanup() around each test function and each data row, so every row
    // gets a newly started service. The tests rely on an account without records at this point:
    // calendars() expects exactly one category after its first add.
    void init() { startService(); }
    void cleanup() { stopService(); }

    void calendars();
    void deletingCalendarClearsReferences();
    void preferencesCreatedOnFirstWrite();
    void summaries();
    void anniversaries();
    void anniversaryOccurrences_data();
    void anniversaryOccurrences();
    void invalidRecords_data();
    void invalidRecords();
    void importCountsAndSkips();
    void importWrappedBackup();
    void importRepeatCopies();
    void importRefusesOtherFiles_data();
    void importRefusesOtherFiles();

private:
    // Appends the kind to the path and sends the body as JSON with alice's token. POST serves for
    // creating and editing alike; a DELETE also carries its id and version in the body. The status
    // is not checked here, so each caller has to compare it.
    Result change(const QString &kind, const QJsonObject &body, const QByteArray &method = "POST")
    {
        return send(method, "v1/schedule/" + kind, QJsonDocument(body).toJson(QJsonDocument::Compact),
                    aliceToken());
    }
    // Linear search that returns the first match, or an empty object when the id is missing. A
    // check such as !contains("calendarID") would therefore also pass for a record that is gone,
    // so pair it with one that needs the record, such as its version.
    static QJsonObject byId(const QJsonArray &records, const QString &id)
    {
        for (const QJsonValue &record : records) {
            if (record.toObject().value("id").toString() == id)
                return record.toObject();
        }
        return {};
    }
};

// Takes one category through its whole life: added, edited, refused twice as outdated, then
// deleted. The versions run from 0 to 2, and each step depends on the one before it.
void TestLocalServiceRecords::calendars()
{
    // No id is sent: the service assigns one, and the rest of the test uses it.
    Result result = change("calendar", {{"name", "工作"}, {"color", "#112233"}, {"version", 0}});
    QCOMPARE(result.status, 200);
    QJsonArray calendars = result.json().value("calendars").toArray();
    QCOMPARE(calendars.size(), 1);
    const QString id = calendars.at(0).toObject().value("id").toString();
    QVERIFY(!id.isEmpty());
    // Comparing the whole object also catches additional fields, which single value checks would
    // let through.
    QCOMPARE(calendars.at(0).toObject(),
             (QJsonObject{{"id", id}, {"name", "工作"}, {"color", "#112233"}, {"version", 1}}));
    // The answer to a write is the account's whole list, not just the record written, so tasks and
    // profile must be in it too.
    QVERIFY(result.json().contains("tasks"));
    QVERIFY(result.json().contains("profile"));

    result = change("calendar", {{"id", id}, {"name", "上班"}, {"color", "#445566"}, {"version", 1}});
    QCOMPARE(result.status, 200);
    QCOMPARE(byId(result.json().value("calendars").toArray(), id).value("version").toInt(), 2);

    // The edit above raised the record to version 2, so version 1 is now outdated and must not
    // overwrite the newer name.
    result = change("calendar", {{"id", id}, {"name", "旧"}, {"color", "#445566"}, {"version", 1}});
    QCOMPARE(result.status, 409);
    QVERIFY(!result.errorText().isEmpty());
    // An edit with a version above 0 for an id that does not exist is a conflict here, not a 404
    // as it is for a task.
    result = change("calendar", {{"id", "cal-gone"}, {"name", "旧"}, {"color", "#445566"}, {"version", 3}});
    QCOMPARE(result.status, 409);

    // Deleting is subject to the same version check: 1 is refused and leaves the category in
    // place, which is what lets the next request with 2 succeed.
    result = change("calendar", {{"id", id}, {"version", 1}}, "DELETE");
    QCOMPARE(result.status, 409);
    result = change("calendar", {{"id", id}, {"version", 2}}, "DELETE");
    QCOMPARE(result.status, 200);
    QVERIFY(result.json().value("calendars").toArray().isEmpty());
}

// Deleting a category has to clean up whatever points to it, and raise the version of just those
// records. Two categories and two tasks are seeded so that the untouched pair shows the clean-up
// stays within bounds.
void TestLocalServiceRecords::deletingCalendarClearsReferences()
{
    alice().calendars = {QJsonObject{{"id", "cal-a"}, {"name", "A"}, {"color", "#000000"}, {"version", 1}},
                         QJsonObject{{"id", "cal-b"}, {"name", "B"}, {"color", "#000000"}, {"version", 1}}};
    // Version 4 is an arbitrary start: what counts is that the clean-up makes it 5.
    alice().preferences = QJsonObject{{"version", 4}, {"defaultCalendarID", "cal-a"}};
    seedTask("t1", "2025-03-08", "daily", {{"calendarID", "cal-a"}});
    seedTask("t2", "2025-03-08", "daily", {{"calendarID", "cal-b"}});

    const QJsonObject list = change("calendar", {{"id", "cal-a"}, {"version", 1}}, "DELETE").json();
    const QJsonArray tasks = list.value("tasks").toArray();
    // The key has to be gone, not left empty. The version check that follows also proves that t1
    // still exists, since a missing record would read as version 0.
    QVERIFY(!byId(tasks, "t1").contains("calendarID"));
    QCOMPARE(byId(tasks, "t1").value("version").toInt(), 2);
    QCOMPARE(byId(tasks, "t2").value("calendarID").toString(), QString("cal-b"));
    // t2 belongs to the other category, so its version must stay at 1; a needless increase would
    // make an edit based on version 1 fail with 409.
    QCOMPARE(byId(tasks, "t2").value("version").toInt(), 1);
    // The whole object is compared, so defaultCalendarID must be removed and the version raised
    // from 4 to 5.
    QCOMPARE(list.value("preferences").toObject(), (QJsonObject{{"version", 5}}));
}

// Preferences are a single object per account and need no id. It does not exist until the first
// write, which is sent with version 0 like any new record.
void TestLocalServiceRecords::preferencesCreatedOnFirstWrite()
{
    alice().calendars = {QJsonObject{{"id", "cal-a"}, {"name", "A"}, {"color", "#000000"}, {"version", 1}}};
    QVERIFY(!snapshot().contains("preferences"));

    Result result = change("preferences", {{"version", 0}, {"defaultCalendarID", "cal-a"}});
    QCOMPARE(result.status, 200);
    QCOMPARE(result.json().value("preferences").toObject(),
             (QJsonObject{{"version", 1}, {"defaultCalendarID", "cal-a"}}));

    // Version 0 is right only while there are no preferences. Once they exist at version 1, a
    // second "first write" is a conflict and must not replace them.
    result = change("preferences", {{"version", 0}, {"repeatColor", "#123456"}});
    QCOMPARE(result.status, 409);
    result = change("preferences", {{"version", 1}, {"repeatColor", "#123456"}});
    QCOMPARE(result.status, 200);
    // A write merges into what is stored: defaultCalendarID was not sent this time and is still
    // there next to the new repeatColor.
    QCOMPARE(result.json().value("preferences").toObject(),
             (QJsonObject{{"version", 2}, {"defaultCalendarID", "cal-a"}, {"repeatColor", "#123456"}}));

    // These three carry the current version 2, so the 400 comes from their content: a category
    // that does not exist, a colour that is no hex value, and a body that sets nothing.
    QCOMPARE(change("preferences", {{"version", 2}, {"defaultCalendarID", "cal-none"}}).status, 400);
    QCOMPARE(change("preferences", {{"version", 2}, {"anniversaryColor", "red"}}).status, 400);
    QCOMPARE(change("preferences", {{"version", 2}}).status, 400);
}

// A summary's id is its day, chosen by the sender rather than by the service. Two senders can
// therefore both try to create the same record, which the version has to settle.
void TestLocalServiceRecords::summaries()
{
    Result result = change("summary", {{"id", "2025-03-08"}, {"text", "不错的一天"}, {"version", 0}});
    QCOMPARE(result.status, 200);
    QCOMPARE(result.json().value("summaries").toArray(),
             (QJsonArray{QJsonObject{{"id", "2025-03-08"}, {"text", "不错的一天"}, {"version", 1}}}));

    // The day already has a summary at version 1, so another version 0 is refused instead of
    // replacing the first text.
    QCOMPARE(change("summary", {{"id", "2025-03-08"}, {"text", "另一台设备"}, {"version", 0}}).status, 409);
    // Clearing the text is an ordinary edit. The record stays, with empty text and version 2, so
    // the next edit of that day has to build on version 2 and not start at 0 again.
    result = change("summary", {{"id", "2025-03-08"}, {"text", ""}, {"version", 1}});
    QCOMPARE(result.status, 200);
    QCOMPARE(result.json().value("summaries").toArray(),
             (QJsonArray{QJsonObject{{"id", "2025-03-08"}, {"text", ""}, {"version", 2}}}));
    // For a day without a summary, version 5 is a conflict: there is no stored record it could
    // refer to.
    QCOMPARE(change("summary", {{"id", "2025-03-09"}, {"text", "x"}, {"version", 5}}).status, 409);
}

// Covers adding, editing and deleting an anniversary, including a field removed by null and the
// occurrence state that hangs on the anniversary's id.
void TestLocalServiceRecords::anniversaries()
{
    const QJsonObject birthday{{"name", "妈妈生日"}, {"calendar", "lunar"}, {"month", 8}, {"day", 15},
                               {"year", 1960}, {"advances", QJsonArray{0, 3}}, {"visible", true},
                               {"version", 0}, {"startDate", "2025-01-01"}};
    Result result = change("anniversary", birthday);
    QCOMPARE(result.status, 200);
    QJsonObject stored = result.json().value("anniversaries").toArray().at(0).toObject();
    const QString id = stored.value("id").toString();
    QVERIFY(!id.isEmpty());
    QCOMPARE(stored.value("version").toInt(), 1);
    // Each field sent, apart from the version, must come back with its value and JSON type
    // unchanged; for instance, advances stays an array of the numbers 0 and 3.
    for (const char *key : {"name", "calendar", "month", "day", "year", "advances", "visible", "startDate"})
        QCOMPARE(stored.value(QLatin1String(key)), birthday.value(QLatin1String(key)));

    QJsonObject edit = birthday;
    edit.insert("id", id);
    edit.insert("version", 1);
    // Null removes the year: the key must be missing from the stored record afterwards, not
    // present with a null value.
    edit.insert("year", QJsonValue::Null);
    edit.insert("calendar", "solar");
    edit.insert("day", 16);
    result = change("anniversary", edit);
    QCOMPARE(result.status, 200);
    stored = byId(result.json().value("anniversaries").toArray(), id);
    QVERIFY(!stored.contains("year"));
    QCOMPARE(stored.value("calendar").toString(), QString("solar"));
    QCOMPARE(stored.value("version").toInt(), 2);
    // The identical body is sent again. It still says version 1 while the record is at 2, so a
    // repeated request cannot apply twice.
    QCOMPARE(change("anniversary", edit).status, 409);

    // Deleting it also drops the stored state of its generated rows.
    alice().occurrences = {QJsonObject{{"id", id + "-2025-09-16-a0"}, {"version", 1}, {"done", true}},
                           QJsonObject{{"id", "other-2025-09-16-a0"}, {"version", 1}, {"done", true}}};
    // The refused delete comes first on purpose: were it to remove anything, the delete with
    // version 2 after it could not return 200.
    QCOMPARE(change("anniversary", {{"id", id}, {"version", 1}}, "DELETE").status, 409);
    result = change("anniversary", {{"id", id}, {"version", 2}}, "DELETE");
    QCOMPARE(result.status, 200);
    QVERIFY(result.json().value("anniversaries").toArray().isEmpty());
    // Occurrence state is tied to its anniversary only through the start of its id. The row that
    // begins with "other-" has to survive, so one of the two is left.
    QCOMPARE(result.json().value("anniversaryOccurrences").toArray().size(), 1);
}

// Each row holds just the fields that vary; the test adds the id and version. A change must set
// exactly one of the fields, and its value must be a JSON boolean.
void TestLocalServiceRecords::anniversaryOccurrences_data()
{
    QTest::addColumn<QJsonObject>("change");
    QTest::addColumn<int>("status");

    QTest::newRow("done") << QJsonObject{{"done", true}} << 200;
    QTest::newRow("hidden") << QJsonObject{{"hidden", false}} << 200;
    QTest::newRow("deleted") << QJsonObject{{"deleted", true}} << 200;
    // Hiding can be undone, so the row with hidden set to false is accepted, but deleted takes no
    // value except true.
    QTest::newRow("deleted false") << QJsonObject{{"deleted", false}} << 400;
    QTest::newRow("two fields") << QJsonObject{{"done", true}, {"hidden", true}} << 400;
    QTest::newRow("no field") << QJsonObject{} << 400;
    QTest::newRow("done as text") << QJsonObject{{"done", "true"}} << 400;
}

// Writes the state of one occurrence, then writes it again with an outdated and with the current
// version. No anniversary "ann-1" is created beforehand: the service takes the state without one.
void TestLocalServiceRecords::anniversaryOccurrences()
{
    QFETCH(QJsonObject, change);
    QFETCH(int, status);

    const QString id = QStringLiteral("ann-1-2025-03-08-a0");
    QJsonObject body = change;
    body.insert("id", id);
    body.insert("version", 0);
    // The fetched column named change hides the member function of that name, hence this->.
    Result result = this->change("anniversary-occurrence", body);
    QCOMPARE(result.status, status);
    if (status != 200) {
        // A missing key reads as an empty array too, so the answer alone proves little; the next
        // check looks at the stored list itself.
        QVERIFY(result.json().value("anniversaryOccurrences").toArray().isEmpty());
        QVERIFY(alice().occurrences.isEmpty());
        return;
    }
    QJsonObject expected = change;
    expected.insert("id", id);
    expected.insert("version", 1);
    QCOMPARE(result.json().value("anniversaryOccurrences").toArray(), QJsonArray{expected});

    // The same body with version 0 again: the state now exists at version 1, so this is a
    // conflict.
    QCOMPARE(this->change("anniversary-occurrence", body).status, 409);
    // The second write always sets done and keeps what was there. In the "done" row true becomes
    // false; in the "hidden" row the record ends up with both hidden and done, at version 2.
    body = QJsonObject{{"id", id}, {"version", 1}, {"done", false}};
    result = this->change("anniversary-occurrence", body);
    QCOMPARE(result.status, 200);
    expected.insert("done", false);
    expected.insert("version", 2);
    QCOMPARE(result.json().value("anniversaryOccurrences").toArray(), QJsonArray{expected});
}

// Bodies are raw bytes rather than JSON objects, so that text which is no JSON can be sent as
// well.
void TestLocalServiceRecords::invalidRecords_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("body");

    // A missing version is an error and is not read as 0, which would quietly create a record.
    QTest::newRow("calendar without version") << QByteArray("POST") << "calendar"
                                              << QByteArray(R"({"name":"A","color":"#000000"})");
    QTest::newRow("calendar, blank name") << QByteArray("POST") << "calendar"
                                          << QByteArray(R"({"name":"  ","color":"#000000","version":0})");
    QTest::newRow("calendar, short colour") << QByteArray("POST") << "calendar"
                                            << QByteArray(R"({"name":"A","color":"#fff","version":0})");
    // The remaining fields have forms that anniversaries() sees accepted, so it is the impossible
    // date that gets this refused.
    QTest::newRow("anniversary on 30 February") << QByteArray("POST") << "anniversary"
                                                << QByteArray(R"({"name":"A","calendar":"solar","month":2,"day":30,"year":null,"advances":[0],"visible":true,"version":0,"startDate":"2025-01-01"})");
    QTest::newRow("anniversary, odd calendar") << QByteArray("POST") << "anniversary"
                                               << QByteArray(R"({"name":"A","calendar":"moon","month":2,"day":3,"advances":[0],"visible":true,"version":0})");
    QTest::newRow("anniversary, advances of text") << QByteArray("POST") << "anniversary"
                                                   << QByteArray(R"({"name":"A","calendar":"solar","month":2,"day":3,"advances":["1"],"visible":true,"version":0})");
    QTest::newRow("summary of no day") << QByteArray("POST") << "summary"
                                       << QByteArray(R"({"id":"today","text":"x","version":0})");
    QTest::newRow("body not JSON") << QByteArray("POST") << "summary" << QByteArray("id=2025-03-08");
    QTest::newRow("unknown kind") << QByteArray("POST") << "holiday" << QByteArray(R"({"version":0})");
    QTest::newRow("delete of summaries") << QByteArray("DELETE") << "summary"
                                         << QByteArray(R"({"id":"2025-03-08","version":1})");
}

// Sends each body as it stands and requires a client error that leaves the account exactly as it
// was.
void TestLocalServiceRecords::invalidRecords()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, kind);
    QFETCH(QByteArray, body);

    const QJsonObject before = snapshot();
    const Result result = send(method, "v1/schedule/" + kind, body, aliceToken());
    // The exact code is left open, as the rows fail for different reasons. 401 and 409 are ruled
    // out because they would mean that the token or the version was refused, not the request
    // itself.
    QVERIFY2(result.status >= 400 && result.status < 500 && result.status != 401 && result.status != 409,
             QByteArray::number(result.status));
    QVERIFY(!result.errorText().isEmpty());
    // Comparing the two complete snapshots catches a partly stored record or a raised version,
    // whatever the kind.
    QCOMPARE(snapshot(), before);
}

namespace {

// One backup with the item forms the import has to tell apart: plain strings and objects, months,
// days and week numbers as keys, repeats, duplicates and unusable entries. The counts in
// importCountsAndSkips() are worked out from this text, so any change here has to be followed
// there.
QByteArray sampleBackup()
{
    return R"({
      "version": 3,
      "goals": {"2025-03": ["读完两本书", {"text": "跑步 50 公里", "done": true}]},
      "weeklys": {"2025-03-05": [{"text": "周会", "repeat": {"unit": "weekly", "interval": 1}}],
                  "2025-W11": ["整理照片"]},
      "dailys": {
        "2025-03-08": {"plan": ["买菜", {"text": "买菜", "repeatOf": "x1"},
                                {"text": "妈妈生日", "id": "special-7-2025-03-08-a0"}],
                       "tomorrow": ["交电费"], "summary": "充实"},
        "2025-03-09": {"plan": ["交电费"], "summary": "   "},
        "someday": {"plan": ["没有日期"]}
      },
      "scheduleCalendars": {"cal-work": {"name": "工作", "color": "#ff0000"},
                            "cal-home": {"name": "家", "color": "blue"}, "other": {"name": "x"}},
      "specialDays": [{"id": 7, "name": "妈妈生日", "calendar": "lunar", "month": 2, "day": 9,
                       "year": 1960, "advances": [0, 3]},
                      {"name": "纪念日", "date": "2020-05-20"}, {"name": " "}]
    })";
}

} // namespace

// Imports the sample twice. The first run checks the counts and how each form is converted; the
// second shows that an import can be repeated without adding anything.
void TestLocalServiceRecords::importCountsAndSkips()
{
    // Same id as a category in the backup, but with another colour and version 3, so that an
    // overwrite by the import would show.
    alice().calendars = {QJsonObject{{"id", "cal-home"}, {"name", "家"}, {"color", "#00ff00"}, {"version", 3}}};
    const QString token = aliceToken();

    Result result = send("POST", QStringLiteral("v1/schedule/import"), sampleBackup(), token);
    QCOMPARE(result.status, 200);
    // Tasks: 2 of the month, 2 weeks, 买菜 + 妈妈生日 + 交电费 on the 9th (given twice); skipped: the
    // repeat copy, the second 交电费 and the existing category.
    QCOMPARE(result.json(), (QJsonObject{{"tasks", 7}, {"summaries", 1}, {"calendars", 1},
                                         {"anniversaries", 2}, {"skipped", 3}}));

    const QJsonObject list = snapshot();
    // Keyed by title, so a later task with the same title would replace an earlier one. The count
    // of 7 above is what rules out duplicates.
    QHash<QString, QJsonObject> byTitle;
    for (const QJsonValue &task : list.value("tasks").toArray())
        byTitle.insert(task.toObject().value("title").toString(), task.toObject());
    // A goal has only a month as its key, so it becomes a month task on the first day: "2025-03"
    // gives 2025-03-01.
    QCOMPARE(byTitle.value("读完两本书").value("day").toString(), QString("2025-03-01"));
    QCOMPARE(byTitle.value("读完两本书").value("scope").toString(), QString("month"));
    QCOMPARE(byTitle.value("跑步 50 公里").value("done").toBool(), true);
    // Weeks are stored by their Monday. The key 2025-03-05 is a Wednesday, so the task moves back
    // to 2025-03-03.
    QCOMPARE(byTitle.value("周会").value("day").toString(), QString("2025-03-03"));
    QCOMPARE(byTitle.value("周会").value("recurrence").toObject(),
             (QJsonObject{{"unit", "weekly"}, {"interval", 1}}));
    // A week may also be given by its ISO number: week 11 of 2025 begins on Monday, 10 March.
    QCOMPARE(byTitle.value("整理照片").value("day").toString(), QString("2025-03-10"));
    // The "tomorrow" list under 8 March belongs to the 9th. The plan of the 9th names the same
    // item, which is why one of the two counts as skipped.
    QCOMPARE(byTitle.value("交电费").value("day").toString(), QString("2025-03-09"));
    QCOMPARE(byTitle.value("妈妈生日").value("legacyReminderID").toString(), QString("special-7-2025-03-08-a0"));
    // Only the 8th has a summary. The one for the 9th is just spaces and is dropped without being
    // counted as skipped.
    QCOMPARE(list.value("summaries").toArray(),
             (QJsonArray{QJsonObject{{"id", "2025-03-08"}, {"text", "充实"}, {"version", 1}}}));
    QCOMPARE(byId(list.value("calendars").toArray(), "cal-work").value("color").toString(), QString("#ff0000"));
    QCOMPARE(byId(list.value("calendars").toArray(), "cal-home").value("version").toInt(), 3);
    const QJsonArray anniversaries = list.value("anniversaries").toArray();
    // The third special day has a blank name and is left out, again without being counted.
    QCOMPARE(anniversaries.size(), 2);
    QJsonObject mother = anniversaries.at(0).toObject();
    // The backup has the id as the number 7; it is kept as text.
    QCOMPARE(mother.value("legacyID").toString(), QString("7"));
    QCOMPARE(mother.value("calendar").toString(), QString("lunar"));
    QCOMPARE(mother.value("advances").toArray(), (QJsonArray{0, 3}));
    // This entry has a single "date" of 2020-05-20 instead of separate fields, and the import
    // splits it into month 5 and year 2020.
    QCOMPARE(anniversaries.at(1).toObject().value("month").toInt(), 5);
    QCOMPARE(anniversaries.at(1).toObject().value("year").toInt(), 2020);

    // The same file again brings nothing new.
    result = send("POST", QStringLiteral("v1/schedule/import"), sampleBackup(), token);
    QCOMPARE(result.status, 200);
    // The 14 are the 7 tasks, 1 summary, 1 category and 2 anniversaries made by the first run, all
    // found existing now, plus the 3 that were skipped then.
    QCOMPARE(result.json(), (QJsonObject{{"tasks", 0}, {"summaries", 0}, {"calendars", 0},
                                         {"anniversaries", 0}, {"skipped", 14}}));
    QCOMPARE(snapshot(), list);
}

// A copy of a repeating item is left to its series when the backup holds the series; it is no
// record that existed already. A copy whose series is missing is imported on its own.
void TestLocalServiceRecords::importRepeatCopies()
{
    const QByteArray backup = R"({"goals": {}, "weeklys": {}, "dailys": {
        "2025-03-03": {"plan": [{"id": "s1", "text": "晨跑", "repeat": {"unit": "daily", "interval": 1}}]},
        "2025-03-04": {"plan": [{"id": "c1", "text": "晨跑", "repeatOf": "s1"},
                                {"id": "c2", "text": "背单词", "repeatOf": "gone"}]}}})";
    const Result result = send("POST", QStringLiteral("v1/schedule/import"), backup, aliceToken());
    QCOMPARE(result.status, 200);
    // The two tasks are s1 and c2. c1 is covered by its series s1 and does not count as skipped,
    // unlike the copy in sampleBackup(), whose series is missing and which repeats a task of the
    // same day and title.
    QCOMPARE(result.json(), (QJsonObject{{"tasks", 2}, {"summaries", 0}, {"calendars", 0},
                                         {"anniversaries", 0}, {"skipped", 0}}));
    // Title and day are joined and looked up with contains(), so the test does not depend on the
    // order of the tasks.
    QStringList titles;
    for (const QJsonValue &task : snapshot().value("tasks").toArray())
        titles.append(task.toObject().value("title").toString() + '@' + task.toObject().value("day").toString());
    QVERIFY2(titles.contains("背单词@2025-03-04"), qPrintable(titles.join(',')));
    QVERIFY2(titles.contains("晨跑@2025-03-03"), qPrintable(titles.join(',')));
}

// A backup may also sit under an "orv" key with other keys beside it. The one task counted can
// only have come from the inner object.
void TestLocalServiceRecords::importWrappedBackup()
{
    const QByteArray wrapped = R"({"orv": {"goals": {}, "weeklys": {}, "dailys": {"2025-03-08": {"plan": ["a"]}}},
                                   "exportedAt": "2025-03-09"})";
    const Result result = send("POST", QStringLiteral("v1/schedule/import"), wrapped, aliceToken());
    QCOMPARE(result.status, 200);
    QCOMPARE(result.json().value("tasks").toInt(), 1);
}

// Each body must be refused as a whole. One item of the wrong type is enough for that, whereas the
// blank or undated entries in sampleBackup() are merely left out.
void TestLocalServiceRecords::importRefusesOtherFiles_data()
{
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("not JSON") << QByteArray("{goals:");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("array") << QByteArray("[]");
    QTest::newRow("no dailys") << QByteArray(R"({"goals":{},"weeklys":{}})");
    // An "orv" key of the wrong type is refused even though the usual three keys stand next to it;
    // they do not serve as a fallback.
    QTest::newRow("orv of text") << QByteArray(R"({"orv":"x","goals":{},"weeklys":{},"dailys":{}})");
    QTest::newRow("number item") << QByteArray(R"({"goals":{"2025-03":[1]},"weeklys":{},"dailys":{}})");
    QTest::newRow("empty object item") << QByteArray(R"({"goals":{},"weeklys":{"2025-03-03":[{}]},"dailys":{}})");
    QTest::newRow("summary of a number") << QByteArray(R"({"goals":{},"weeklys":{},"dailys":{"2025-03-08":{"summary":1}}})");
    QTest::newRow("special day not an object") << QByteArray(R"({"goals":{},"weeklys":{},"dailys":{},"specialDays":[1]})");
}

// Whatever is wrong with the file, the answer is the same 400 with the same message, and no task
// may be stored.
void TestLocalServiceRecords::importRefusesOtherFiles()
{
    QFETCH(QByteArray, body);

    const Result result = send("POST", QStringLiteral("v1/schedule/import"), body, aliceToken());
    QCOMPARE(result.status, 400);
    // The message is compared word for word, so rewording it in the service means changing it here
    // too.
    QCOMPARE(result.errorText(), QString("不是可识别的旧版 ORV 备份"));
    QVERIFY(snapshot().value("tasks").toArray().isEmpty());
}

// Runs the suite with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestLocalServiceRecords)
#include "tst_local_service_records.moc"
