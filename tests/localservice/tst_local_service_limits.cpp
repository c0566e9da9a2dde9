// The local service's text limits: its own count at the edges, each limit at its bounds through the
// endpoints, and its limits held against the app's table, so that whatever passes the app's checks,
// sent as the app sends it, is stored.

#include "local_service_test_base.h"
#include "model/orv_api.h"
#include "model/text_limits.h"
#include "test_support.h"
#include "text_edges.h"

#include "localservice/local_service_support.h"

#include <functional>

using namespace Qt::StringLiterals;
using ServiceLimit = LocalServiceSupport::TextLimit;
namespace Service = LocalServiceSupport::LengthLimits;

namespace {

// Shared by the task, summary and anniversary requests; its month and day agree with the month 3
// and day 8 that anniversaryFields sends.
const QString day = u"2025-03-08"_s;

QJsonObject anniversaryFields(const QString &name)
{
    // There is no id, and the version is 0, so a second send adds another anniversary instead of
    // changing the first; sendsNoBodyTheServiceCannotRead relies on that. The default-constructed
    // QJsonValue goes out as a JSON null year.
    return QJsonObject{{"name", name},       {"calendar", "solar"}, {"month", 3},      {"day", 8},
                       {"year", QJsonValue()}, {"advances", QJsonArray()}, {"visible", true}, {"version", 0},
                       {"startDate", day}};
}

// The limit of the service that checks what the app sends under each limit of its table; none for
// a limit the service does not check.
std::optional<ServiceLimit> serviceLimitFor(const QByteArray &appLimit)
{
    // The keys must match the names in TextLimits::all. Both password entries of the app lead to
    // the service's one password limit, so that limit has to admit what either of them lets
    // through.
    static const QHash<QByteArray, ServiceLimit> limits{
        {"taskTitle", Service::taskTitle},
        {"dailySummary", Service::summaryText},
        {"categoryName", Service::calendarName},
        {"anniversaryName", Service::anniversaryName},
        {"displayName", Service::displayName},
        {"newPassword", Service::password},
        {"resetPassword", Service::password},
    };
    // A plain value() would hand back a default-constructed limit for an unknown name, which the
    // caller could not tell from a real one.
    if (!limits.contains(appLimit))
        return std::nullopt;
    return limits.value(appLimit);
}

bool sameUnit(TextLimits::Unit app, ServiceLimit::Unit service)
{
    // The two enums are separate types and cannot be compared directly, so each side is reduced to
    // whether it counts scalars. An app limit in characters against a service limit in scalars
    // gives false == true, hence false.
    return (app == TextLimits::Unit::scalars) == (service == ServiceLimit::Unit::scalars);
}

// A text of `count` single characters.
QString repeated(const orvtest::CharacterRun &one, qsizetype count)
{
    return one.repeatedTo(count);
}

} // namespace

// The tests climb from the counting functions, through a comparison of the two limit tables, to
// requests posted straight at the endpoints and finally to texts sent through the app's model. The
// first two groups use the service from init; the tests that go through the model build their own
// ServiceFixture with a service of its own.
class TestLocalServiceLimits : public LocalServiceTestBase
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before every data row, so each row starts with an account without records.
    // The stored checks that expect a list of size one depend on it.
    void init() { startService(); }
    void cleanup() { stopService(); }

    void countsAtTheEdges_data();
    void countsAtTheEdges();
    void takesAtLeastTheAppsTable();
    void boundsAtTheEndpoints_data();
    void boundsAtTheEndpoints();
    void storesWhatTheAppSendsAtItsBounds_data();
    void storesWhatTheAppSendsAtItsBounds();
    void sendsNoBodyTheServiceCannotRead_data();
    void sendsNoBodyTheServiceCannotRead();

private:
    // One endpoint that stores a text under a limit of the service: sends it with a fresh token and
    // tells whether the account holds it afterwards.
    struct Endpoint
    {
        const char *name;
        // Drives the rows as well as the check: its unit, trimming and bounds decide which texts
        // boundsAtTheEndpoints_data makes for this endpoint.
        ServiceLimit limit;
        // The running test object is passed in because the list is static and outlives any single
        // row; a lambda must not keep hold of a service or an account.
        std::function<Result(TestLocalServiceLimits &, const QString &)> send;
        // Also asked after a refusal, where it has to answer false, so it must cope with an
        // account that holds no such record.
        std::function<bool(TestLocalServiceLimits &, const QString &)> stored;
    };
    static const QList<Endpoint> &endpoints();

    LocalService::Account &account(const QString &name) { return *m_service->findAccount(name); }
};

void TestLocalServiceLimits::countsAtTheEdges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("characters");
    QTest::addColumn<qsizetype>("scalars");
    // The expected counts come with each edge, so a new edge in the shared list is tested here
    // without further change.
    for (const orvtest::TextEdge &edge : orvtest::textEdges())
        QTest::newRow(edge.name) << edge.text << edge.characters << edge.scalars;
}

void TestLocalServiceLimits::countsAtTheEdges()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, characters);
    QFETCH(qsizetype, scalars);
    // The two counts differ once a character consists of several scalars: the letter a followed by
    // U+0301 is one character and two scalars.
    QCOMPARE(LocalServiceSupport::characterCount(text), characters);
    QCOMPARE(LocalServiceSupport::scalarCount(text), scalars);
}

// Every text within a limit of the app is within the service's: the service counts no tighter (a
// text has at least as many scalars as characters, and trimming only shortens it) and its bounds
// lie outside the app's. A bound the app leaves open is the service's own rule, whose refusal the
// app shows as the service words it.
void TestLocalServiceLimits::takesAtLeastTheAppsTable()
{
    using Unit = TextLimits::Unit;
    for (const TextLimits::NamedLimit &named : TextLimits::all) {
        const TextLimits::TextLimit &app = named.limit;
        // Looked up by name, so a limit added to the app's table needs an entry in serviceLimitFor
        // as well, or the next check fails with its name.
        const std::optional<ServiceLimit> service = serviceLimitFor(named.name);
        // Also guards the dereferences below, since a failed QVERIFY2 returns from the function.
        QVERIFY2(service, named.name);
        if (app.maximum) {
            QVERIFY2(service->maximum >= *app.maximum, named.name);
            // An app limit in scalars may meet a service limit in either unit, as 50 scalars are
            // never more than 50 characters. One in characters needs the same unit: 50 letters
            // with an accent mark each are 50 characters but 100 scalars.
            QVERIFY2(sameUnit(app.unit, service->unit) || app.unit == Unit::scalars, named.name);
            // If the app leaves the outer white space out of its count, the service has to do so
            // too: with a maximum of 50, 50 letters between two spaces would otherwise count as 52
            // and be refused.
            QVERIFY2(service->trim == ServiceLimit::Trim::whiteSpace || app.trim == TextLimits::Trim::none,
                     named.name);
        }
        if (service->minimum > 0) {
            // For the lower bound each comparison turns round, because here the service is the
            // stricter side when it counts less than the app.
            QVERIFY2(service->minimum <= app.minimum, named.name);
            // An app minimum in characters is met in scalars too. The reverse fails: a letter with
            // one mark reaches a minimum of two scalars, yet is a single character.
            QVERIFY2(sameUnit(app.unit, service->unit) || app.unit == Unit::characters, named.name);
            // Trimming at the service alone could push a text below the minimum: with a minimum of
            // 8, seven letters and a space pass untrimmed but count as 7 once trimmed.
            QVERIFY2(service->trim == ServiceLimit::Trim::none || app.trim == TextLimits::Trim::whiteSpace,
                     named.name);
        }
    }
}

const QList<TestLocalServiceLimits::Endpoint> &TestLocalServiceLimits::endpoints()
{
    using Self = TestLocalServiceLimits;
    // Test rows refer to an entry by its position, so the list is built once and keeps its order
    // for the whole run.
    static const QList<Endpoint> list{
        {"task title", Service::taskTitle,
         [](Self &t, const QString &text) {
             return t.post(u"v1/tasks"_s, {{"day", day}, {"title", text}, {"scope", "daily"}}, t.aliceToken());
         },
         [](Self &t, const QString &text) {
             const QList<QJsonObject> &tasks = t.alice().tasks;
             // The comparison is with the text exactly as sent. Where a limit trims before it
             // counts, the outer white space is still expected in the stored title; the summary,
             // category and anniversary entries compare the same way.
             return tasks.size() == 1 && tasks.first().value("title").toString() == text;
         }},
        {"summary", Service::summaryText,
         [](Self &t, const QString &text) {
             return t.post(u"v1/schedule/summary"_s, {{"id", day}, {"text", text}, {"version", 0}}, t.aliceToken());
         },
         [](Self &t, const QString &text) {
             const QList<QJsonObject> &summaries = t.alice().summaries;
             return summaries.size() == 1 && summaries.first().value("text").toString() == text;
         }},
        {"category name", Service::calendarName,
         [](Self &t, const QString &text) {
             return t.post(u"v1/schedule/calendar"_s, {{"name", text}, {"color", "#112233"}, {"version", 0}},
                           t.aliceToken());
         },
         [](Self &t, const QString &text) {
             const QList<QJsonObject> &calendars = t.alice().calendars;
             return calendars.size() == 1 && calendars.first().value("name").toString() == text;
         }},
        {"anniversary name", Service::anniversaryName,
         [](Self &t, const QString &text) {
             return t.post(u"v1/schedule/anniversary"_s, anniversaryFields(text), t.aliceToken());
         },
         [](Self &t, const QString &text) {
             const QList<QJsonObject> &anniversaries = t.alice().anniversaries;
             return anniversaries.size() == 1 && anniversaries.first().value("name").toString() == text;
         }},
        {"display name", Service::displayName,
         [](Self &t, const QString &text) {
             // The stored name is expected without its outer white space, unlike the record texts
             // above, so the check below compares with the trimmed text.
             return t.post(u"v1/schedule/display-name"_s, {{"displayName", text}}, t.aliceToken());
         },
         [](Self &t, const QString &text) { return t.alice().customDisplayName == text.trimmed(); }},
        {"login name", Service::accountName,
         [](Self &t, const QString &text) {
             // Success renames the account, so the check looks it up under the new name instead of
             // going through alice.
             return t.post(u"v1/schedule/account"_s, {{"currentPassword", "secret-123"}, {"account", text}},
                           t.aliceToken());
         },
         [](Self &t, const QString &text) { return t.m_service->findAccount(text) != nullptr; }},
        {"new password", Service::password,
         [](Self &t, const QString &text) {
             return t.post(u"v1/schedule/account"_s, {{"currentPassword", "secret-123"}, {"newPassword", text}},
                           t.aliceToken());
         },
         [](Self &t, const QString &text) { return t.alice().password == text; }},
        {"reset password", Service::password,
         [](Self &t, const QString &text) {
             const QString phone = t.alice().phone;
             // A reset needs a code first, and this request carries no token. If it fails, its own
             // result is returned, so that the test reports that status and not the one a missing
             // code would cause.
             const Result asked = t.post(u"v1/challenges"_s, {{"phone", phone}, {"purpose", "reset"}});
             if (asked.status != 200)
                 return asked;
             // Read straight from the service, which stands in for the text message the user would
             // receive.
             const QString code = t.m_service->lastCode(phone, u"reset"_s);
             return t.post(u"v1/password/reset"_s, {{"phone", phone}, {"code", code}, {"password", text}});
         },
         [](Self &t, const QString &text) { return t.alice().password == text; }},
    };
    return list;
}

void TestLocalServiceLimits::boundsAtTheEndpoints_data()
{
    QTest::addColumn<int>("endpoint");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    // Returns a pointer because a plain auto return would drop the reference and try to copy the
    // QTestData, which cannot be copied. The callers dereference it to stream the columns.
    auto row = [](const Endpoint &endpoint, const QString &what) {
        return &QTest::newRow((QByteArray(endpoint.name) + ": " + what.toUtf8()).constData());
    };
    // The column holds the index, as an Endpoint with its std::function members is no type a data
    // column knows.
    for (int index = 0; index < endpoints().size(); ++index) {
        const Endpoint &endpoint = endpoints().at(index);
        const ServiceLimit &limit = endpoint.limit;
        for (const orvtest::CharacterRun &one : orvtest::characterRuns()) {
            // With a character of several scalars the number of repeats would not be the number of
            // scalars: 10 repeats of a two-scalar character make 20, so the row would miss the
            // bound it names.
            if (limit.unit == ServiceLimit::Unit::scalars && !one.oneScalar)
                continue;
            const QString name = QString::fromUtf8(one.name);
            *row(endpoint, u"%1 × %2"_s.arg(limit.maximum).arg(name)) << index << repeated(one, limit.maximum) << true;
            *row(endpoint, u"%1 × %2"_s.arg(limit.maximum + 1).arg(name))
                << index << repeated(one, limit.maximum + 1) << false;
            // The padding covers an ordinary space, the ideographic space U+3000 and line breaks.
            // The text inside is already at the maximum, so counting even one of them would turn
            // the expected acceptance into a refusal.
            if (limit.trim == ServiceLimit::Trim::whiteSpace) {
                *row(endpoint, u"%1 × %2 between white space"_s.arg(limit.maximum).arg(name))
                    << index << u" \u3000\n"_s + repeated(one, limit.maximum) + u"\r\n"_s << true;
            }
            // Without a minimum there is no lower edge to cross, and minimum - 1 would be
            // negative. With a minimum of 1 the refused row sends an empty text.
            if (limit.minimum > 0) {
                *row(endpoint, u"%1 × %2"_s.arg(limit.minimum).arg(name)) << index << repeated(one, limit.minimum)
                                                                          << true;
                *row(endpoint, u"%1 × %2"_s.arg(limit.minimum - 1).arg(name))
                    << index << repeated(one, limit.minimum - 1) << false;
            }
        }
    }
}

void TestLocalServiceLimits::boundsAtTheEndpoints()
{
    QFETCH(int, endpoint);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    const Endpoint &checked = endpoints().at(endpoint);

    const Result result = checked.send(*this, text);
    // The status alone would not show a text that was cut or changed on its way into the account,
    // so the stored value is checked too.
    if (accepted) {
        QCOMPARE(result.status, 200);
        QVERIFY(checked.stored(*this, text));
        return;
    }
    QCOMPARE(result.status, 400);
    // The refusal names the bound that was crossed.
    const bool over = checked.limit.length(text) > checked.limit.maximum;
    // Each refused text lies just one step outside, so not being over means being under. With
    // bounds of 8 and 64, a length of 65 expects 64 in the message and a length of 7 expects 8.
    const qsizetype bound = over ? checked.limit.maximum : checked.limit.minimum;
    QVERIFY2(result.errorText().contains(QString::number(bound)), qPrintable(result.errorText()));
    QVERIFY(!checked.stored(*this, text));
}

void TestLocalServiceLimits::storesWhatTheAppSendsAtItsBounds_data()
{
    QTest::addColumn<QByteArray>("limit");
    QTest::addColumn<QString>("typed");

    auto row = [](const TextLimits::NamedLimit &named, const QString &what) {
        return &QTest::newRow((QByteArray(named.name) + ": " + what.toUtf8()).constData());
    };
    for (const TextLimits::NamedLimit &named : TextLimits::all) {
        const TextLimits::TextLimit &limit = named.limit;
        for (const orvtest::CharacterRun &one : orvtest::characterRuns()) {
            if (limit.unit == TextLimits::Unit::scalars && !one.oneScalar)
                continue;
            const QString name = QString::fromUtf8(one.name);
            if (const std::optional<qsizetype> maximum = limit.maximum) {
                *row(named, u"%1 × %2"_s.arg(*maximum).arg(name)) << QByteArray(named.name) << repeated(one, *maximum);
                // A limit that trims gets its padding on top of a full text. In one that does not,
                // the white space counts, so two repeats make room for it: with a maximum of 20, 1
                // + 18 + 1 is again 20.
                const QString padded = limit.trim == TextLimits::Trim::whiteSpace
                                           ? u" \u3000\n"_s + repeated(one, *maximum) + u"\r\n"_s
                                           : u" "_s + repeated(one, *maximum - 2) + u"\n"_s;
                *row(named, u"%1 × %2 with white space"_s.arg(*maximum).arg(name)) << QByteArray(named.name) << padded;
            }
            if (limit.minimum > 0)
                *row(named, u"%1 × %2"_s.arg(limit.minimum).arg(name)) << QByteArray(named.name)
                                                                       << repeated(one, limit.minimum);
        }
    }
}

// Each text is at a bound of the app's check and goes out through the model as the screen sends it.
void TestLocalServiceLimits::storesWhatTheAppSendsAtItsBounds()
{
    QFETCH(QByteArray, limit);
    QFETCH(QString, typed);
    const auto named = std::find_if(TextLimits::all.cbegin(), TextLimits::all.cend(),
                                    [&](const TextLimits::NamedLimit &each) { return limit == each.name; });
    QVERIFY(named != TextLimits::all.cend());
    // Confirms the row before anything is sent: the test is about texts the app's own check lets
    // through.
    QVERIFY(TextLimits::fits(named->limit, typed));

    orvtest::ServiceFixture f(orvtest::quickTiming());
    LocalService::Account &alice = *f.service.findAccount(f.account);
    f.signIn();
    bool done = false;
    QString path;
    QString field;
    std::function<QString()> stored;
    // Stays equal to the typed text, outer white space included, except in the branches that trim
    // as their screens do.
    QString sent = typed;
    if (limit == "taskTitle") {
        // The day plan and the desktop widget send the trimmed title.
        sent = typed.trimmed();
        done = orvtest::await(f.model->add(sent, day, PlanScope::daily));
        path = u"v1/tasks"_s;
        field = u"title"_s;
        // value(0) yields an empty object when nothing was stored, so a missing record shows up as
        // a failed comparison and not as an access out of range. The other record branches do the
        // same.
        stored = [&] { return alice.tasks.value(0).value("title").toString(); };
    } else if (limit == "dailySummary") {
        done = orvtest::await(f.model->changeRecord(OrvModel::RecordKind::summary,
                                                    {{"id", day}, {"text", typed}, {"version", 0}}));
        path = u"v1/schedule/summary"_s;
        field = u"text"_s;
        stored = [&] { return alice.summaries.value(0).value("text").toString(); };
    } else if (limit == "categoryName") {
        done = orvtest::await(f.model->changeRecord(OrvModel::RecordKind::calendar,
                                                    {{"name", typed}, {"color", "#0071e3"}, {"version", 0}}));
        path = u"v1/schedule/calendar"_s;
        field = u"name"_s;
        stored = [&] { return alice.calendars.value(0).value("name").toString(); };
    } else if (limit == "anniversaryName") {
        done = orvtest::await(f.model->changeRecord(OrvModel::RecordKind::anniversary, anniversaryFields(typed)));
        path = u"v1/schedule/anniversary"_s;
        field = u"name"_s;
        stored = [&] { return alice.anniversaries.value(0).value("name").toString(); };
    } else if (limit == "displayName") {
        // Account settings send the trimmed name.
        sent = typed.trimmed();
        done = orvtest::await(f.model->updateDisplayName(sent));
        path = u"v1/schedule/display-name"_s;
        field = u"displayName"_s;
        stored = [&] { return alice.customDisplayName.value_or(QString()); };
    } else if (limit == "newPassword") {
        done = orvtest::await(f.model->updateLogin(QString(), f.password, typed));
        path = u"v1/schedule/account"_s;
        field = u"newPassword"_s;
        stored = [&] { return alice.password; };
    } else if (limit == "resetPassword") {
        // The service must have issued a code before the reset can be sent; the code is then read
        // from the service under the same phone and purpose.
        QVERIFY(orvtest::await(f.model->sendCode(f.phone, u"reset"_s)));
        const QString code = f.service.lastCode(f.phone, u"reset"_s);
        done = orvtest::await(f.model->resetPassword(f.phone, code, typed));
        path = u"v1/password/reset"_s;
        field = u"password"_s;
        stored = [&] { return alice.password; };
    } else {
        // A limit added to the app's table gets rows from the data function by itself and ends
        // here until a branch sends it.
        QFAIL("a limit of the app's table that this test does not send");
    }
    QVERIFY2(done, qPrintable(f.model->message().value_or(QString())));
    QCOMPARE(stored(), sent);
    QList<LocalService::Request> posts = orvtest::requestsTo(f.service, path);
    // The same path can also be read with GET, as v1/tasks is, and those requests do not carry the
    // text.
    posts.removeIf([](const LocalService::Request &request) { return request.method != "POST"; });
    QCOMPARE(posts.size(), 1);
    // Checks what went over the wire. The stored value alone would not show whether the app or the
    // service trimmed a display name.
    QCOMPARE(posts.first().json().value(field).toString(), sent);
}

void TestLocalServiceLimits::sendsNoBodyTheServiceCannotRead_data()
{
    QTest::addColumn<QByteArray>("limit");
    QTest::addColumn<qint64>("overCap");
    // Each name listed here needs a maximum in the app's table, which the test dereferences, and a
    // branch of its own there; the last branch takes whatever is not named before it.
    for (const char *limit : {"taskTitle", "dailySummary", "categoryName", "anniversaryName"}) {
        QTest::newRow((QByteArray(limit) + ": at the cap").constData()) << QByteArray(limit) << qint64(0);
        QTest::newRow((QByteArray(limit) + ": one byte over").constData()) << QByteArray(limit) << qint64(1);
    }
}

// A text within its limit of characters can still be too large for a request: each character may
// carry any number of combining marks. A body the service would refuse for its size is never sent
// (the model says so, and the caller keeps the text); one at the service's cap is read and stored.
void TestLocalServiceLimits::sendsNoBodyTheServiceCannotRead()
{
    QFETCH(QByteArray, limit);
    QFETCH(qint64, overCap);
    // The text is sized from the app's cap but must be read by the service, so both tests at the
    // edge mean something only while the two caps are equal.
    QCOMPARE(OrvAPI::maxRequestBytes, LocalService::requestByteLimit);

    orvtest::ServiceFixture f(orvtest::quickTiming());
    LocalService::Account &alice = *f.service.findAccount(f.account);
    f.signIn();
    const auto named = std::find_if(TextLimits::all.cbegin(), TextLimits::all.cend(),
                                    [&](const TextLimits::NamedLimit &each) { return limit == each.name; });
    QVERIFY(named != TextLimits::all.cend());
    const qsizetype characters = *named->limit.maximum;

    QString path;
    // Called twice, first with the small probe and then with the large text, so both requests are
    // built the same way and differ in the text.
    std::function<QCoro::Task<bool>(const QString &)> send;
    std::function<QString()> stored;
    if (limit == "taskTitle") {
        path = u"v1/tasks"_s;
        send = [&](const QString &text) { return f.model->add(text, day, PlanScope::daily); };
        // The probe has already added a task, so the large title is in the last one. After a
        // refused send the last one is still the probe.
        stored = [&] { return alice.tasks.value(alice.tasks.size() - 1).value("title").toString(); };
    } else if (limit == "dailySummary") {
        path = u"v1/schedule/summary"_s;
        send = [&](const QString &text) {
            // The second send changes the summary of the same day and must name the version now
            // stored. That number has to take as many digits as the probe's 0, or the body size
            // worked out below would be off.
            const qint64 version = alice.summaries.isEmpty() ? 0 : LocalServiceSupport::versionOf(alice.summaries.first());
            return f.model->changeRecord(OrvModel::RecordKind::summary,
                                         {{"id", day}, {"text", text}, {"version", version}});
        };
        // There is one summary for the day, changed in place, so the first entry serves for both
        // sends.
        stored = [&] { return alice.summaries.value(0).value("text").toString(); };
    } else if (limit == "categoryName") {
        path = u"v1/schedule/calendar"_s;
        send = [&](const QString &text) {
            return f.model->changeRecord(OrvModel::RecordKind::calendar,
                                         {{"name", text}, {"color", "#0071e3"}, {"version", 0}});
        };
        // Sent without an id and with version 0, the second text becomes a new calendar, hence the
        // last entry; the anniversaries below work alike.
        stored = [&] { return alice.calendars.value(alice.calendars.size() - 1).value("name").toString(); };
    } else {
        path = u"v1/schedule/anniversary"_s;
        send = [&](const QString &text) {
            return f.model->changeRecord(OrvModel::RecordKind::anniversary, anniversaryFields(text));
        };
        stored = [&] { return alice.anniversaries.value(alice.anniversaries.size() - 1).value("name").toString(); };
    }

    const auto posts = [&] {
        QList<LocalService::Request> sent = orvtest::requestsTo(f.service, path);
        sent.removeIf([](const LocalService::Request &request) { return request.method != "POST"; });
        return sent;
    };
    // What the body holds besides the text, read at the service from a first, small request.
    const QString probe(characters, u'a');
    QVERIFY(orvtest::await(send(probe)));
    const QList<LocalService::Request> probes = posts();
    QCOMPARE(probes.size(), 1);
    // The probe's letters take one byte each and need no escaping in JSON. A body of 80 bytes with
    // 50 letters leaves 30 bytes around the text.
    const qint64 around = probes.first().body.size() - probe.toUtf8().size();

    // `characters` letters carrying two-byte marks (and one three-byte mark where the byte count
    // is odd), spread evenly, so that the body is exactly the cap plus `overCap` bytes.
    qint64 marksBytes = OrvAPI::maxRequestBytes + overCap - around - characters;
    QString text;
    // With a cap of 1000, 30 bytes around, 10 letters and overCap 1, 961 bytes are left for marks.
    // That is odd, so one three-byte mark takes 3 and 479 two-byte marks fill the other 958.
    const bool odd = marksBytes % 2 != 0;
    if (odd)
        marksBytes -= 3;
    const qint64 marks = marksBytes / 2;
    for (qsizetype i = 0; i < characters; ++i) {
        text += u'a';
        if (i == 0 && odd)
            text += QChar(0x20d0);
        // The remainder goes to the first letters, one mark each: 479 marks on 10 letters give
        // nine of them 48 and the last one 47.
        text += QString(marks / characters + (i < marks % characters ? 1 : 0), QChar(0x0301));
    }
    // The marks do not raise the number of characters, so a refusal further down can come from the
    // size of the body and not from the length check.
    QVERIFY(TextLimits::fits(named->limit, text));
    QCOMPARE(text.toUtf8().size() + around, OrvAPI::maxRequestBytes + overCap);

    // Clears whatever the probe left behind, so that the message compared below belongs to the
    // large send.
    f.model->setMessage(std::nullopt);
    const bool done = orvtest::await(send(text));
    if (overCap == 0) {
        QVERIFY2(done, qPrintable(f.model->message().value_or(QString())));
        // The probe and this text, each sent once.
        QCOMPARE(posts().size(), 2);
        // Proves that the size worked out from the probe holds for the real body, so this row
        // truly sits on the cap.
        QCOMPARE(posts().last().body.size(), OrvAPI::maxRequestBytes);
        QCOMPARE(stored(), text);
        return;
    }
    QVERIFY(!done);
    QCOMPARE(f.model->message(), std::optional(RequestTooLargeError::userText()));
    // Nothing of it reached the service, which still holds the first text.
    QCOMPARE(posts().size(), 1);
    QCOMPARE(stored(), probe);
}

QTEST_MAIN(TestLocalServiceLimits)
#include "tst_local_service_limits.moc"
