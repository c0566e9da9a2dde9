/*
 * Checks the HTTP layer without the model: what a request looks like on the wire, and how each
 * kind of reply or broken exchange ends. sendAndClassify() sends one request and turns a normal
 * return or the exception thrown into a Result, so the tests can compare plain values. One service
 * is shared by the whole class; it starts in initTestCase(), and init() empties its record before
 * each test function and each data row, so request counts belong to that case alone. Tests script
 * the reply first, then send, then look at the result and at what was recorded.
 */
#include "test_support.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTest>

using orvtest::await;

namespace {

// The reply limit the hostile-reply cases run with, instead of 64 MiB.
constexpr qint64 testByteLimit = 64 * 1024;

// One value for a normal return and one for each exception type that sendAndClassify() catches.
// Another type would pass through it.
enum class Outcome { ok, serviceError, decodeError, transportError };

struct Result
{
    Outcome outcome = Outcome::ok;
    // Stays -1 unless the service answered with an error status; success, a decoding failure and a
    // transport failure leave it alone.
    qint64 status = -1;
    // Holds the service's text for a serviceError and the exception's own text for a
    // transportError. It is empty for the other two.
    QString detail;
};

// T is the type that the reply has to decode into, so the same body can be ok for one T and a
// decodeError for another. The decoded value is dropped; only the way the call ended is kept.
template <typename T>
Result sendAndClassify(const OrvAPI &api, const QString &path, const QString &method = QStringLiteral("GET"),
                       std::optional<QString> token = std::nullopt, std::optional<QJsonObject> data = std::nullopt,
                       std::optional<QByteArray> raw = std::nullopt)
{
    // The await has to stand inside the try, because a failure of the exchange comes out of it as
    // an exception.
    try {
        await(api.send<T>(path, method, token, data, raw));
        return {};
    } catch (const OrvError &error) {
        return {Outcome::serviceError, error.status, error.detail};
    } catch (const DecodeError &) {
        return {Outcome::decodeError};
    } catch (const TransportError &error) {
        return {Outcome::transportError, -1, QString::fromUtf8(error.what())};
    }
}

} // namespace

// Needed to carry these types in test data columns. The macro has to be outside the anonymous
// namespace.
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(LocalService::Reply)

class TestOrvApi : public QObject
{
    Q_OBJECT

    LocalService service;

private Q_SLOTS:
    // Asserting here stops the whole class when the service cannot listen, instead of failing each
    // test for the same reason.
    void initTestCase() { QVERIFY(service.listen()); }
    void init() { service.clearRequests(); }

    void buildsTheEnvelope()
    {
        OrvAPI api(service.baseUrl());
        service.scriptNext("GET", QStringLiteral("v1/probe"), {200, "{\"ok\":true}"});
        QCOMPARE(sendAndClassify<OrvOK>(api, QStringLiteral("v1/probe")).outcome, Outcome::ok);
        LocalService::Request get = service.requests().constLast();
        QCOMPARE(get.method, QByteArray("GET"));
        // The relative path is appended to the base, so the base's own path segment has to
        // survive.
        QCOMPARE(get.rawPath, QByteArray("/public-beta/v1/probe"));
        // No token and no data were given, so neither header may appear.
        QVERIFY(!get.hasHeader("authorization"));
        QVERIFY(!get.hasHeader("content-type"));
        QVERIFY(get.body.isEmpty());

        // The null has to go out as a JSON null and not be dropped, and the blanks around the
        // title have to be kept.
        QJsonObject data{{QStringLiteral("calendarID"), QJsonValue::Null}, {QStringLiteral("title"), QStringLiteral(" 写 ")}};
        service.scriptNext("PATCH", QStringLiteral("v1/probe"), {200, "{\"ok\":true}"});
        QCOMPARE(sendAndClassify<OrvOK>(api, QStringLiteral("v1/probe"), QStringLiteral("PATCH"), QStringLiteral("tok en"), data)
                     .outcome,
                 Outcome::ok);
        LocalService::Request patch = service.requests().constLast();
        QCOMPARE(patch.method, QByteArray("PATCH"));
        // The token is copied as it is, the blank included.
        QCOMPARE(patch.headers.value("authorization"), QByteArray("Bearer tok en"));
        QCOMPARE(patch.headers.value("content-type"), QByteArray("application/json"));
        // Compares the parsed objects, so the order of the keys on the wire does not matter.
        QCOMPARE(QJsonDocument::fromJson(patch.body).object(), data);
        // The body is written in the compact form; an indented one would contain line breaks.
        QVERIFY(!patch.body.contains('\n'));

        // Raw bytes win over the dictionary and go out unchanged.
        const QByteArray raw = "{ \"goals\" : [] }";
        service.scriptNext("POST", QStringLiteral("v1/probe"), {200, "{\"ok\":true}"});
        QCOMPARE(sendAndClassify<OrvOK>(api, QStringLiteral("v1/probe"), QStringLiteral("POST"), QStringLiteral("t"), data, raw)
                     .outcome,
                 Outcome::ok);
        // The odd blanks in the raw text would be lost if it were parsed and written again, so
        // equality shows that the bytes were not touched. The data passed along with them was
        // ignored.
        QCOMPARE(service.requests().constLast().body, raw);
        QCOMPARE(service.requests().constLast().headers.value("content-type"), QByteArray("application/json"));
    }

    void mapsReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("detail");

        // At this level ok being false is still a success: send() only decodes the reply, and what
        // the value means is up to the caller.
        QTest::newRow("2xx") << 200 << QByteArray("{\"ok\":false}") << Outcome::ok << QString();
        // The body is valid JSON but lacks the required key, and that must not pass as a default
        // value.
        QTest::newRow("2xx missing a key") << 200 << QByteArray("{\"okay\":true}") << Outcome::decodeError << QString();
        QTest::newRow("2xx not json") << 201 << QByteArray("fine") << Outcome::decodeError << QString();
        QTest::newRow("409 with text") << 409 << QByteArray("{\"error\":\"记录已被修改\"}") << Outcome::serviceError
                                       << QStringLiteral("记录已被修改");
        // A body that is not JSON gives the fixed fallback text, so markup from the service does
        // not reach the user.
        QTest::newRow("500 html") << 500 << QByteArray("<html><b>oops</b></html>") << Outcome::serviceError
                                  << QStringLiteral("请求失败");
        QTest::newRow("400 empty body") << 400 << QByteArray() << Outcome::serviceError << QStringLiteral("请求失败");
        // The error key is there but holds a number, so the fallback text is used instead of "7".
        QTest::newRow("403 error not text") << 403 << QByteArray("{\"error\":7}") << Outcome::serviceError
                                            << QStringLiteral("请求失败");
        // This one service text is replaced by another wording, and only on an exact match, as the
        // next row shows.
        QTest::newRow("backup text rewritten") << 400 << QByteArray("{\"error\":\"不是可识别的旧版 ORV 备份\"}")
                                               << Outcome::serviceError << QStringLiteral("无法识别这份日程备份。");
        // The trailing blank makes the text differ from the known one, so it is passed on
        // unchanged.
        QTest::newRow("backup text with a blank kept") << 400 << QByteArray("{\"error\":\"不是可识别的旧版 ORV 备份 \"}")
                                                       << Outcome::serviceError
                                                       << QStringLiteral("不是可识别的旧版 ORV 备份 ");
        QTest::newRow("401") << 401 << QByteArray("{\"error\":\"登录已过期\"}") << Outcome::serviceError
                             << QStringLiteral("登录已过期");
    }

    void mapsReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(Outcome, outcome);
        QFETCH(QString, detail);
        service.scriptNext("GET", QStringLiteral("v1/probe"), {status, body});
        const Result result = sendAndClassify<OrvOK>(OrvAPI(service.baseUrl()), QStringLiteral("v1/probe"), QStringLiteral("GET"),
                                                     QStringLiteral("t"));
        QCOMPARE(result.outcome, outcome);
        // The other outcomes carry no status or text from the service, so there is nothing more to
        // compare.
        if (outcome == Outcome::serviceError) {
            QCOMPARE(result.status, qint64(status));
            QCOMPARE(result.detail, detail);
        }
    }

    void neverFollowsRedirects()
    {
        LocalService::Reply redirect{302, "{\"error\":\"已迁移\"}"};
        // The target is this same service, so a redirect that was followed would be recorded as a
        // second request and fail the count below.
        redirect.headers = {{"Location", service.baseUrl().toString().toUtf8() + "v1/elsewhere"}};
        service.scriptNext("GET", QStringLiteral("v1/probe"), redirect);
        const Result result = sendAndClassify<OrvOK>(OrvAPI(service.baseUrl()), QStringLiteral("v1/probe"), QStringLiteral("GET"),
                                                     QStringLiteral("t"));
        // A 302 is handled like any other status outside 2xx: its error text is read and the
        // exchange ends there.
        QCOMPARE(result.outcome, Outcome::serviceError);
        QCOMPARE(result.status, 302);
        QCOMPARE(result.detail, QStringLiteral("已迁移"));
        QCOMPARE(service.requests().size(), 1);
    }

    void transportFailures()
    {
        LocalService::Reply dropped;
        dropped.dropConnection = true;
        service.scriptNext("GET", QStringLiteral("v1/probe"), dropped);
        QCOMPARE(sendAndClassify<OrvOK>(OrvAPI(service.baseUrl()), QStringLiteral("v1/probe")).outcome, Outcome::transportError);

        // Nothing listens on this port any more.
        QUrl goneBase;
        {
            // Listens just long enough to learn a port number; the end of the block closes it, and
            // connecting there is then refused.
            LocalService gone;
            QVERIFY(gone.listen());
            goneBase = gone.baseUrl();
        }
        QCOMPARE(sendAndClassify<OrvOK>(OrvAPI(goneBase), QStringLiteral("v1/probe")).outcome, Outcome::transportError);
    }

    // A short standard time-out ends a silent exchange; a body of raw bytes gets the longer one.
    void timesOut()
    {
        using namespace std::chrono_literals;
        // Deadlines out of reach and a held reply: only the standard time-out can end the first
        // exchange, and only the reply can end the second.
        const OrvAPI api(service.baseUrl(), OrvAPI::Timeouts{150ms, 10min, 10min, 10min});
        LocalService::Reply silent{200, "{\"ok\":true}"};
        silent.hold = true;
        service.scriptNext("POST", QStringLiteral("v1/probe"), silent);
        QElapsedTimer clock;
        clock.start();
        // The empty object counts as data, not as raw bytes, so the 150 ms limit applies.
        QCOMPARE(sendAndClassify<OrvOK>(api, QStringLiteral("v1/probe"), QStringLiteral("POST"), std::nullopt, QJsonObject())
                     .outcome,
                 Outcome::transportError);
        // Well short of the default standard time-out, with room for a loaded machine.
        QVERIFY2(clock.elapsed() < 6000, qPrintable(QString::number(clock.elapsed())));
        // The request did arrive and its reply is still held, so the client ended the exchange by
        // itself; the connection had not failed.
        QCOMPARE(service.heldCount(), 1);
        service.releaseHeld(); // to the abandoned connection, now rather than during a later test

        LocalService::Reply slow{200, "{\"ok\":true}"};
        slow.delayMs = 600; // four times the standard time-out
        service.scriptNext("POST", QStringLiteral("v1/probe"), slow);
        // The raw argument alone selects the longer limit: two bytes are enough, and the reply may
        // take 600 ms although the standard limit is 150 ms.
        QCOMPARE(sendAndClassify<OrvOK>(api, QStringLiteral("v1/probe"), QStringLiteral("POST"), std::nullopt, std::nullopt,
                                        QByteArray("{}"))
                     .outcome,
                 Outcome::ok);
    }

    // What a broken or hostile service sends, and ids no encoding keeps one segment: each ends
    // in a failure of its kind, without growing memory, and sends nothing to another path. A
    // transport failure's detail, where given, names what cut the exchange: the deadline of the
    // trickled body (which would take 40 s), the byte limit of the others (their deadline is out
    // of reach, so that nothing else can end them however slowly the machine runs).
    void survivesHostileReplies_data()
    {
        QTest::addColumn<LocalService::Reply>("reply");
        QTest::addColumn<QString>("id");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("detail");

        // These are the exact texts of the transport errors, so rewording them in the API means
        // changing them here too.
        const QString deadlinePassed = QStringLiteral("the reply did not finish in time");
        const QString tooLarge = QStringLiteral("the reply body is too large");
        const QByteArray okBody = "{\"ok\":true}";
        // Blanks after a JSON value are allowed, so the body would decode if it came through
        // whole. Only the cut can make it fail.
        LocalService::Reply trickled{200, okBody + QByteArray(4000, ' ')};
        trickled.trickleMs = 10;
        QTest::newRow("trickled body ends at the deadline") << trickled << QStringLiteral("t1") << Outcome::transportError
                                                            << deadlinePassed;
        // The padding alone is 65,536 bytes, the whole limit, and the 20 bytes around it push the
        // body over. Without a limit it would decode as a success.
        const LocalService::Reply oversized{200, "{\"ok\":true,\"pad\":\"" + QByteArray(testByteLimit, 'x') + "\"}"};
        QTest::newRow("oversized body") << oversized << QStringLiteral("t1") << Outcome::transportError << tooLarge;
        // The service goes on sending, so the total is not known beforehand; the limit has to be
        // applied while the bytes arrive.
        LocalService::Reply endless{200, QByteArray(16 * 1024, ' ')};
        endless.endless = true;
        QTest::newRow("endless body") << endless << QStringLiteral("t1") << Outcome::transportError << tooLarge;
        // An empty id would address the collection itself, and URL handling removes dot segments:
        // "v1/tasks/.." would become "v1/". Percent-encoding does not help, as it leaves dots
        // alone, so such ids have to be refused.
        for (const QString &id : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
            QTest::addRow("id \"%s\" refused", qPrintable(id))
                << LocalService::Reply{200, okBody} << id << Outcome::transportError << QString();
        }
        // An empty 200 must not be taken for a success; there is no JSON to decode.
        QTest::newRow("empty body with 200") << LocalService::Reply{200, {}} << QStringLiteral("t1") << Outcome::decodeError
                                             << QString();
        QTest::newRow("empty body with 400") << LocalService::Reply{400, {}} << QStringLiteral("t1") << Outcome::serviceError
                                             << QStringLiteral("请求失败");
        // The repeated key makes the whole reply undecodable, rather than letting the last value
        // win and turn false into true.
        QTest::newRow("duplicate keys") << LocalService::Reply{200, "{\"ok\":false,\"ok\":true}"} << QStringLiteral("t1")
                                        << Outcome::decodeError << QString();
        // The same strictness applies to an error body: neither text is picked, and the fallback
        // is shown.
        QTest::newRow("duplicate keys in a failure") << LocalService::Reply{409, "{\"error\":\"甲\",\"error\":\"乙\"}"}
                                                     << QStringLiteral("t1") << Outcome::serviceError
                                                     << QStringLiteral("请求失败");
        // The header promises gzip but the bytes are not. Qt unpacks such bodies itself and
        // reports an error, so the result is a transport failure in spite of the 200.
        LocalService::Reply corrupt{200, "this is not gzip data at all, only pretending to be"};
        corrupt.headers = {{"Content-Encoding", "gzip"}};
        QTest::newRow("2xx that Qt aborted") << corrupt << QStringLiteral("t1") << Outcome::transportError << QString();
    }

    void survivesHostileReplies()
    {
        QFETCH(LocalService::Reply, reply);
        QFETCH(QString, id);
        QFETCH(Outcome, outcome);
        QFETCH(QString, detail);

        using namespace std::chrono_literals;
        // Only the trickled reply gets a deadline within reach. The inactivity limits are 10
        // minutes in each row, so they cannot end it first.
        const std::chrono::milliseconds deadline = reply.trickleMs > 0 ? 400ms : 10min;
        const OrvAPI api(service.baseUrl(), OrvAPI::Timeouts{10min, 10min, deadline, deadline}, testByteLimit);
        // The refused ids must not lead to a request, so a reply scripted for them would be left
        // over for a later test.
        if (id == QLatin1String("t1"))
            service.scriptNext("DELETE", QStringLiteral("v1/tasks/t1"), reply);
        Result result;
        // pathWithID() can throw by itself, before sendAndClassify() and its handlers are reached.
        // Such a refusal is counted as the same transport failure.
        try {
            const QString path = OrvAPI::pathWithID(QStringLiteral("v1/tasks/"), id);
            result = sendAndClassify<OrvOK>(api, path, QStringLiteral("DELETE"), QStringLiteral("t"),
                                            QJsonObject{{QStringLiteral("version"), 1}});
        } catch (const TransportError &) {
            result.outcome = Outcome::transportError;
        }
        QCOMPARE(result.outcome, outcome);
        if (outcome == Outcome::serviceError) {
            QCOMPARE(result.status, qint64(reply.status));
            QCOMPARE(result.detail, detail);
        } else if (outcome == Outcome::transportError && !detail.isEmpty()) {
            // An empty detail in the row means that the text is not pinned.
            QCOMPARE(result.detail, detail);
        }
        // The loop checks nothing when no request was recorded, so the count after it is needed
        // too: exactly 1 for "t1", which also rules out a resend, and 0 for the refused ids.
        for (const LocalService::Request &request : service.requests())
            QCOMPARE(request.path, QStringLiteral("v1/tasks/t1"));
        QCOMPARE(service.requests().size(), id == QLatin1String("t1") ? 1 : 0);
    }

    void keepsAnIdOneSegment()
    {
        // Holds the characters that would end or split a path segment, and a bare percent sign
        // that could be read as the start of an escape.
        const QString id = QStringLiteral("a/b?c#d e%");
        const QString path = OrvAPI::pathWithID(QStringLiteral("v1/tasks/"), id);
        // Replies are scripted by the decoded path, so the plain id is used here and not its
        // encoded form.
        service.scriptNext("DELETE", QStringLiteral("v1/tasks/") + id, {200, "{\"ok\":true}"});
        QCOMPARE(sendAndClassify<OrvOK>(OrvAPI(service.baseUrl()), path, QStringLiteral("DELETE"), QStringLiteral("t"),
                                        QJsonObject{{QStringLiteral("version"), 1}})
                     .outcome,
                 Outcome::ok);
        const LocalService::Request request = service.requests().constLast();
        // The slash becomes %2F, the question mark %3F, the hash %23, the blank %20 and the
        // percent sign %25, so the id stays one segment with no query or fragment behind it.
        QCOMPARE(request.rawPath, QByteArray("/public-beta/v1/tasks/a%2Fb%3Fc%23d%20e%25"));
        // Decoding on the service's side gives back the id exactly, so the encoding was applied
        // once and not twice.
        QCOMPARE(request.path, QStringLiteral("v1/tasks/") + id);
    }

    // A bare JSON null is a valid answer when T is an optional: it becomes an empty value and not
    // a DecodeError.
    void decodesANullProofAsNone()
    {
        service.scriptNext("POST", QStringLiteral("v1/probe"), {200, "null"});
        QCOMPARE(await(OrvAPI(service.baseUrl()).send<std::optional<OrvPhoneProof>>(QStringLiteral("v1/probe"), QStringLiteral("POST"))),
                 std::nullopt);
    }

    void refusesAnInsecureBase_data()
    {
        QTest::addColumn<QUrl>("base");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << QUrl("https://schedule.example.com/public-beta/") << true;
        // Plain http is accepted for the loopback host only, in its three spellings, since that
        // traffic does not leave the machine.
        QTest::newRow("http loopback v4") << QUrl("http://127.0.0.1:8787/public-beta/") << true;
        QTest::newRow("http localhost") << QUrl("http://localhost:8787/public-beta/") << true;
        QTest::newRow("http loopback v6") << QUrl("http://[::1]:8787/public-beta/") << true;
        QTest::newRow("http remote") << QUrl("http://schedule.example.com/public-beta/") << false;
        // A private address is still another machine, so it needs https like any remote host.
        QTest::newRow("http private network") << QUrl("http://192.168.1.2/public-beta/") << false;
        // The host would pass as loopback; it is the scheme that is refused.
        QTest::newRow("ftp") << QUrl("ftp://127.0.0.1/public-beta/") << false;
    }

    void refusesAnInsecureBase()
    {
        QFETCH(QUrl, base);
        QFETCH(bool, allowed);
        QCOMPARE(OrvAPI::isAllowedBase(base), allowed);
        // The OrvAPI object is built before sendAndClassify() enters its try block, so the
        // constructor has to accept the base and the refusal has to come from send().
        if (!allowed)
            QCOMPARE(sendAndClassify<OrvOK>(OrvAPI(base), QStringLiteral("v1/tasks"), QStringLiteral("GET"), QStringLiteral("secret"))
                         .outcome,
                     Outcome::transportError);
    }
};

// Creates a QCoreApplication, whose event loop drives the sockets and timers, without needing a
// display.
QTEST_GUILESS_MAIN(TestOrvApi)
#include "tst_orv_api.moc"
