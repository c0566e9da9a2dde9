// Record changes by kind against the local service: path, method and body as sent, the
// returned snapshot applied without a reload, and the gate's refusals and conflict reload.

#include "test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <algorithm>
#include <functional>
#include <stop_token>

using orvtest::await;
using orvtest::countRequests;
using orvtest::ServiceFixture;
using orvtest::waitForRequests;

namespace {

using Kind = OrvModel::RecordKind;
using Check = std::function<bool(const OrvModel &)>;

// A marker put in the message slot before a change, so that a test can tell a message that was
// cleared from one that was left alone.
const QString oldMessage = QStringLiteral("旧消息");
const QString rowID = QStringLiteral("ann-1-2026-03-08-a0");
// No test here scripts this text; it has to equal, character for character, what the local service
// answers to an outdated version.
const QString staleText = QStringLiteral("记录已在别处修改，请刷新后重试。");

// Only the two polling intervals are shortened; the other fields keep the defaults of
// OrvModel::Timing.
OrvModel::Timing quickTiming()
{
    OrvModel::Timing timing;
    timing.gatePoll = std::chrono::milliseconds(5);
    timing.idlePoll = std::chrono::milliseconds(5);
    return timing;
}

QJsonObject anniversaryJson(const QString &id, qint64 version, const QString &name)
{
    return QJsonObject{{"id", id},      {"version", version}, {"name", name},
                       {"calendar", "solar"}, {"month", 3},   {"day", 8},
                       {"advances", QJsonArray{1}}, {"visible", true}, {"startDate", "2020-01-01"}};
}

// Alice with one category, one anniversary, a summary and a stored anniversary row; signed in.
struct Signed : ServiceFixture
{
    // The account is filled before signIn(), so the model starts out holding these records, all at
    // version 1. The tests count requests from zero after this, so none sent while signing in may
    // remain in service.requests().
    Signed() : ServiceFixture(quickTiming())
    {
        LocalService::Account *alice = service.findAccount(account);
        alice->calendars = {QJsonObject{{"id", "cal-home"}, {"name", "家庭"}, {"color", "#34C759"}, {"version", 1}}};
        alice->anniversaries = {anniversaryJson(QStringLiteral("ann-1"), 1, QStringLiteral("妈妈生日"))};
        alice->summaries = {QJsonObject{{"id", "2026-03-04"}, {"text", "昨天"}, {"version", 1}}};
        alice->occurrences = {QJsonObject{{"id", rowID}, {"version", 1}, {"done", false}}};
        signIn();
    }

    // The reference points at the service's own account. Editing through it changes what the
    // service holds and leaves the model with its older copy until the next reload.
    LocalService::Account &alice() { return *service.findAccount(account); }
};

// False for an empty list, so a check built on it also fails when the records never arrived.
template <typename T, typename Predicate>
bool any(const T &list, Predicate predicate)
{
    return std::any_of(list.cbegin(), list.cend(), predicate);
}

QString kindName(Kind kind)
{
    return OrvModel::rawValue(kind);
}

} // namespace

// QTest carries the column values as metatypes, so addColumn() and QFETCH need both types
// declared. The macro specialises a Qt template and has to stand at global scope, hence its place
// after the anonymous namespace.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Check)

class TestRecordChanges : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The spellings are written out because the other tests build their expected path with
    // kindName() and would follow a wrong raw value without noticing. The last one has a hyphen
    // that its enumerator lacks.
    void rawValues()
    {
        QCOMPARE(kindName(Kind::calendar), QStringLiteral("calendar"));
        QCOMPARE(kindName(Kind::anniversary), QStringLiteral("anniversary"));
        QCOMPARE(kindName(Kind::preferences), QStringLiteral("preferences"));
        QCOMPARE(kindName(Kind::summary), QStringLiteral("summary"));
        QCOMPARE(kindName(Kind::anniversaryOccurrence), QStringLiteral("anniversary-occurrence"));
    }

    // Each kind: one request to "v1/schedule/<kind>" carrying exactly the fields, the reply applied,
    // no reload, the message cleared.
    void changeByKind_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<Check>("applied");

        // A new record has no id and version 0. The expected size of 2 is cal-home plus the added
        // one.
        QTest::newRow("new calendar")
            << Kind::calendar << false << QJsonObject{{"name", "学习"}, {"color", "#FF9500"}, {"version", 0}}
            << Check([](const OrvModel &m) {
                   return m.calendars().size() == 2
                          && any(m.calendars(), [](const NativeCalendar &c) { return c.name == QStringLiteral("学习"); });
               });
        // Version 1 is sent and version 2 expected, which shows that the model took the record
        // from the reply and did not just copy the fields it had sent.
        QTest::newRow("edited calendar")
            << Kind::calendar << false
            << QJsonObject{{"id", "cal-home"}, {"name", "家"}, {"color", "#34C759"}, {"version", 1}}
            << Check([](const OrvModel &m) {
                   return m.calendars().size() == 1 && m.calendars().first().name == QStringLiteral("家")
                          && m.calendars().first().version == 2;
               });
        QTest::newRow("deleted calendar")
            << Kind::calendar << true << QJsonObject{{"id", "cal-home"}, {"version", 1}}
            << Check([](const OrvModel &m) { return m.calendars().isEmpty(); });
        // The year goes out as an explicit null and must come back as an absent value. The
        // advances keep the order 3, 1, so neither side may sort them.
        QTest::newRow("new anniversary")
            << Kind::anniversary << false
            << QJsonObject{{"name", "结婚纪念日"}, {"calendar", "lunar"}, {"month", 8},        {"day", 15},
                           {"year", QJsonValue::Null}, {"advances", QJsonArray{3, 1}}, {"visible", false},
                           {"version", 0},        {"startDate", "2026-03-05"}}
            << Check([](const OrvModel &m) {
                   return m.anniversaries().size() == 2
                          && any(m.anniversaries(), [](const NativeAnniversary &a) {
                                 return a.name == QStringLiteral("结婚纪念日") && a.isLunar() && !a.year
                                        && a.advances == QList<qint64>{3, 1} && !a.visible;
                             });
               });
        QTest::newRow("deleted anniversary")
            << Kind::anniversary << true << QJsonObject{{"id", "ann-1"}, {"version", 1}}
            << Check([](const OrvModel &m) { return m.anniversaries().isEmpty(); });
        // Preferences have no id, and each of the two rows names just the setting it changes,
        // beside the version. Version 0 fits because Signed stores no preferences.
        QTest::newRow("default category")
            << Kind::preferences << false << QJsonObject{{"version", 0}, {"defaultCalendarID", "cal-home"}}
            << Check([](const OrvModel &m) {
                   return m.preferences() && m.preferences()->defaultCalendarID == QStringLiteral("cal-home");
               });
        QTest::newRow("repeat colour")
            << Kind::preferences << false << QJsonObject{{"version", 0}, {"repeatColor", "#FF3B30"}}
            << Check([](const OrvModel &m) {
                   return m.preferences() && m.preferences()->repeatColor == QStringLiteral("#FF3B30");
               });
        QTest::newRow("new summary")
            << Kind::summary << false << QJsonObject{{"id", "2026-03-05"}, {"text", "今天不错"}, {"version", 0}}
            << Check([](const OrvModel &m) {
                   return any(m.summaries(), [](const NativeSummary &s) {
                       return s.id == QStringLiteral("2026-03-05") && s.text == QStringLiteral("今天不错");
                   });
               });
        // The blanks around the text must survive the round trip untrimmed, and the size of 1
        // shows that the summary was replaced and not added a second time.
        QTest::newRow("changed summary")
            << Kind::summary << false << QJsonObject{{"id", "2026-03-04"}, {"text", " 改过 "}, {"version", 1}}
            << Check([](const OrvModel &m) {
                   return m.summaries().size() == 1 && m.summaries().first().text == QStringLiteral(" 改过 ");
               });
        // The comparison is with a set optional, so a missing row or one without the key fails
        // just as a false would.
        QTest::newRow("anniversary row")
            << Kind::anniversaryOccurrence << false << QJsonObject{{"id", rowID}, {"version", 1}, {"deleted", true}}
            << Check([](const OrvModel &m) {
                   return m.anniversaryOccurrences().value(rowID).deleted == std::optional<bool>(true);
               });
    }
    void changeByKind()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, remove);
        QFETCH(QJsonObject, fields);
        QFETCH(Check, applied);
        // Each data row gets its own service and model, so the rows can run in any order or alone.
        Signed f;
        f.model->setMessage(oldMessage);

        QCOMPARE(await(f.model->changeRecord(kind, fields, remove)), true);
        QCOMPARE(f.model->message(), std::nullopt);
        // Copied before the refresh() below adds a request of its own to the service's list.
        const QList<LocalService::Request> sent = f.service.requests();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, remove ? QByteArray("DELETE") : QByteArray("POST"));
        QCOMPARE(sent.first().path, QStringLiteral("v1/schedule/") + kindName(kind));
        // The whole object is compared, so a field the model added or dropped would fail. This
        // holds for DELETE too, which carries its id and version in a JSON body.
        QCOMPARE(sent.first().json(), fields);
        QVERIFY(applied(*f.model));

        // The reply was the whole new state: a full reload now changes nothing.
        const qint64 tasks = f.model->scheduleTaskRevision();
        const qint64 anniversaries = f.model->anniversaryRevision();
        const QList<NativeCalendar> calendars = f.model->calendars();
        const QList<NativeSummary> summaries = f.model->summaries();
        const std::optional<NativeSchedulePreferences> preferences = f.model->preferences();
        // From here two routes to the same state are compared: the reply to the change and a fresh
        // load. Tasks and anniversaries are compared by revision number, the rest by value, so the
        // copies above must be taken before this call.
        QCOMPARE(await(f.model->refresh()), true);
        QCOMPARE(f.model->scheduleTaskRevision(), tasks);
        QCOMPARE(f.model->anniversaryRevision(), anniversaries);
        QCOMPARE(f.model->calendars(), calendars);
        QCOMPARE(f.model->summaries(), summaries);
        QCOMPARE(f.model->preferences(), preferences);
    }

    // A stale version: 409, a full reload inside the gate, then the service's text.
    void staleVersionReloads_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QJsonObject>("fields");
        // Each row sends version 1, which is what Signed stored; the test raises the stored
        // versions to 2 before sending, and that difference is the conflict.
        QTest::newRow("calendar edit")
            << Kind::calendar << false << QJsonObject{{"id", "cal-home"}, {"name", "家"}, {"color", "#34C759"}, {"version", 1}};
        QTest::newRow("anniversary delete") << Kind::anniversary << true << QJsonObject{{"id", "ann-1"}, {"version", 1}};
        QTest::newRow("summary") << Kind::summary << false
                                 << QJsonObject{{"id", "2026-03-04"}, {"text", "新"}, {"version", 1}};
        QTest::newRow("anniversary row") << Kind::anniversaryOccurrence << false
                                         << QJsonObject{{"id", rowID}, {"version", 1}, {"done", true}};
    }
    void staleVersionReloads()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, remove);
        QFETCH(QJsonObject, fields);
        Signed f;
        // Every record was changed elsewhere meanwhile.
        LocalService::Account &alice = f.alice();
        // insert() replaces the value of an existing key, so just the version changes. All four
        // records are raised whichever kind the row sends, so that the checks at the end can tell
        // a full reload from an update of the one record.
        alice.calendars[0].insert("version", 2);
        alice.anniversaries[0].insert("version", 2);
        alice.summaries[0].insert("version", 2);
        alice.occurrences[0].insert("version", 2);

        QCOMPARE(await(f.model->changeRecord(kind, fields, remove)), false);
        const QList<LocalService::Request> sent = f.service.requests();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].path, QStringLiteral("v1/schedule/") + kindName(kind));
        QCOMPARE(sent[1].method, QByteArray("GET"));
        QCOMPARE(sent[1].path, QStringLiteral("v1/tasks"));
        // The reload has already run by now, so this also requires that a successful reload does
        // not wipe the refusal's text.
        QCOMPARE(f.model->message(), std::optional<QString>(staleText));
        // The gate is held across both requests and must be given back after the second, or later
        // changes would be refused.
        QVERIFY(!f.model->busy());
        // The reload brought the service's versions.
        QCOMPARE(f.model->calendars().first().version, 2);
        QCOMPARE(f.model->anniversaries().first().version, 2);
        QCOMPARE(f.model->anniversaryOccurrences().value(rowID).version, 2);
    }

    // A refusal without a conflict: the service's text, nothing applied, no reload.
    void refusalShowsTheServiceText()
    {
        Signed f;
        LocalService::Reply refusal;
        // Status 400 instead of 409 is what must keep the model from reloading.
        refusal.status = 400;
        refusal.body = QJsonDocument(QJsonObject{{"error", "名称不能为空"}}).toJson(QJsonDocument::Compact);
        // The scripted reply answers the next matching request in place of the service's normal
        // handling, so the result does not depend on the service's own rules for names.
        f.service.scriptNext("POST", "v1/schedule/calendar", refusal);
        const QList<NativeCalendar> before = f.model->calendars();

        QJsonObject fields;
        // The blank name is sent as it is: the single request counted at the end is this POST, so
        // the model does not turn it away itself. A second request would be a reload.
        fields.insert("name", " ");
        fields.insert("color", "#34C759");
        fields.insert("version", 0);
        QCOMPARE(await(f.model->changeRecord(Kind::calendar, fields)), false);
        QCOMPARE(f.model->message(), std::optional<QString>(QStringLiteral("名称不能为空")));
        QCOMPARE(f.model->calendars(), before);
        QCOMPARE(f.service.requests().size(), 1);
    }

    // No wait before the gate: refused at once while another reporting operation runs.
    void refusedWhileBusy()
    {
        Signed f;
        // The held reply keeps the refresh unfinished until releaseHeld(), which leaves a fixed
        // span in which the gate is taken.
        f.service.scriptNext("GET", "v1/tasks", orvtest::heldReply());
        QCoro::Task<bool> holder = f.model->refresh();
        // Makes sure the refresh has really reached the service before the change is tried.
        QVERIFY(waitForRequests(f.service, "GET", "v1/tasks"));
        // Set after the refresh has started and checked before its reply is released, so the
        // refresh's own start and end have no part in the result.
        f.model->setMessage(oldMessage);

        QJsonObject fields;
        fields.insert("id", "2026-03-05");
        fields.insert("text", "x");
        fields.insert("version", 0);
        QCOMPARE(await(f.model->changeRecord(Kind::summary, fields)), false);
        // The one request is the held GET; the change added none.
        QCOMPARE(f.service.requests().size(), 1);
        QCOMPARE(f.model->message(), std::optional<QString>(oldMessage));

        // The refresh must be let finish before the fixture goes away, and its success shows that
        // the refused change did not disturb it.
        f.service.releaseHeld();
        QCOMPARE(await(std::move(holder)), true);
    }

    // A stop while the gate waits for a quiet request: false, busy given back, nothing sent.
    void cancelledInTheGate()
    {
        Signed f;
        f.service.scriptNext("GET", "v1/tasks", orvtest::heldReply());
        // With true the refresh is the quiet kind: a change waits for it, where the plain
        // refresh() in refusedWhileBusy has the change refused at once.
        QCoro::Task<bool> quiet = f.model->refresh(true);
        QVERIFY(waitForRequests(f.service, "GET", "v1/tasks"));

        QJsonObject fields;
        fields.insert("id", "2026-03-05");
        fields.insert("text", "x");
        fields.insert("version", 0);
        std::stop_source stop;
        QCoro::Task<bool> change = f.model->changeRecord(Kind::summary, fields, false, stop.get_token());
        // A QCoro task runs at once up to its first suspension, so busy is already set when
        // changeRecord() returns, while the change is still waiting.
        QVERIFY(f.model->busy());
        stop.request_stop();
        // The quiet reply is still held here, so the stop is the one thing that can end the wait.
        QCOMPARE(await(std::move(change)), false);
        QVERIFY(!f.model->busy());

        f.service.releaseHeld();
        QCOMPARE(await(std::move(quiet)), true);
        // Counted after the quiet refresh has ended, the moment at which a change still waiting
        // would have been let through.
        QCOMPARE(countRequests(f.service, "POST", "v1/schedule/summary"), 0);
    }

    // Uses the plain fixture without signIn(). The change ends like one refused while busy: false,
    // no request and the message kept, with no busy state left behind.
    void signedOutSendsNothing()
    {
        ServiceFixture f(quickTiming());
        f.model->setMessage(oldMessage);
        QJsonObject fields;
        fields.insert("version", 0);
        fields.insert("repeatColor", "#FF3B30");
        QCOMPARE(await(f.model->changeRecord(Kind::preferences, fields)), false);
        QVERIFY(f.service.requests().isEmpty());
        QCOMPARE(f.model->message(), std::optional<QString>(oldMessage));
        QVERIFY(!f.model->busy());
    }
};

// Runs the tests with a QCoreApplication, which gives the awaited coroutines an event loop without
// needing a display. The .moc include has to follow because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(TestRecordChanges)
#include "tst_record_changes.moc"
