// The local service's HTTP side and sessions, as a client sees them: plain QNetworkAccessManager
// requests on 127.0.0.1.

#include "local_service_test_base.h"
#include "test_support.h"

#include <QElapsedTimer>

// Each test drives the service over HTTP and then checks the outcome twice where it can: in the
// reply, and through the service's own accessors such as isTokenValid(), lastCode() and
// requests().
class TestLocalService : public LocalServiceTestBase
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void bearerCheck_data();
    void bearerCheck();
    void snapshotOfSeededAccount();
    void unknownRouteAndMethod();
    void requestLog();
    void scriptedReplies();
    void heldAndDelayedReplies();
    void droppedConnection_data();
    void droppedConnection();
    void passwordSignIn_data();
    void passwordSignIn();
    void codeSignIn();
    void registration();
    void passwordReset();
    void logoutRevokesToken();

};

// Qt Test runs this before each test function and each data row, so accounts, tokens, scripted
// replies and the request log start afresh. That is why the tests can compare exact request
// counts.
void TestLocalService::init()
{
    startService();
}

void TestLocalService::cleanup()
{
    stopService();
}

// Qt Test calls data functions before init(), when there is no service to issue a token. The rows
// therefore carry the placeholder "@token", which bearerCheck() swaps for a real one.
void TestLocalService::bearerCheck_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<int>("status");

    QTest::newRow("list without token") << QByteArray("GET") << "v1/tasks" << QByteArray() << 401;
    QTest::newRow("list with unknown token") << QByteArray("GET") << "v1/tasks"
                                             << QByteArray("Bearer nope") << 401;
    QTest::newRow("token without Bearer") << QByteArray("GET") << "v1/tasks" << QByteArray("@token")
                                          << 401;
    QTest::newRow("list with token") << QByteArray("GET") << "v1/tasks" << QByteArray("Bearer @token")
                                     << 200;
    QTest::newRow("logout without token") << QByteArray("POST") << "v1/logout" << QByteArray() << 401;
}

// The request is built by hand because start() puts "Bearer " before whatever token it gets, and
// one row needs a header without that word.
void TestLocalService::bearerCheck()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, authorization);
    QFETCH(int, status);

    const QString token = m_service->issueToken(QStringLiteral("alice"));
    // Establishes that the token itself is good, so the 401 for the row without "Bearer" can only
    // come from the form of the header.
    QVERIFY(m_service->isTokenValid(token));
    QNetworkRequest request(m_service->baseUrl().resolved(QUrl(path)));
    // replace() changes the fetched local copy: "Bearer @token" turns into "Bearer " plus the
    // issued token, while "Bearer nope" has no placeholder and goes out as it is. An empty value
    // sends no header at all.
    if (!authorization.isEmpty())
        request.setRawHeader("Authorization", authorization.replace("@token", token.toUtf8()));
    const Result result = collect(m_network->sendCustomRequest(request, method));
    QCOMPARE(result.status, status);
    if (status == 401)
        QVERIFY(!result.errorText().isEmpty());
}

// Checks the shape of the list reply twice: first for an account with one task and no optional
// settings, then after a custom name and preferences have been set on it.
void TestLocalService::snapshotOfSeededAccount()
{
    LocalService::Account *account = m_service->findAccount(QStringLiteral("alice"));
    QVERIFY(account);
    account->tasks.append(QJsonObject{{"id", "t1"}, {"day", "2025-03-08"}, {"title", "买菜"},
                                    {"done", false}, {"version", 1}, {"scope", "daily"}});

    Result result = send("GET", QStringLiteral("v1/tasks"), {},
                         m_service->issueToken(QStringLiteral("alice")));
    QCOMPARE(result.status, 200);
    QJsonObject list = result.json();
    QCOMPARE(list.value("tasks").toArray().size(), 1);
    QCOMPARE(list.value("tasks").toArray().at(0).toObject().value("title").toString(), QString("买菜"));
    // These lists have to be present as arrays even though nothing was seeded for them. The key is
    // passed as the message so that a failure names the one that is absent.
    for (const char *key : {"summaries", "calendars", "anniversaries", "anniversaryOccurrences"})
        QVERIFY2(list.value(QLatin1String(key)).isArray(), key);
    // Optional values are left out of the reply altogether rather than sent empty. Both
    // `preferences` and `customDisplayName` appear only in the second half, once they are set.
    QVERIFY(!list.contains("preferences"));
    const QJsonObject profile = list.value("profile").toObject();
    QCOMPARE(profile.value("account").toString(), QString("alice"));
    // Without a custom name the display name falls back to the account name.
    QCOMPARE(profile.value("displayName").toString(), QString("alice"));
    QVERIFY(!profile.contains("customDisplayName"));
    QCOMPARE(profile.value("maskedPhone").toString(), QString("138****1111"));

    // The account is changed in place through the pointer from findAccount(), with no request
    // involved, and the next GET has to reflect it.
    account->customDisplayName = QStringLiteral("小艾");
    account->preferences = QJsonObject{{"version", 2}};
    result = send("GET", QStringLiteral("v1/tasks"), {}, m_service->issueToken(QStringLiteral("alice")));
    list = result.json();
    QCOMPARE(list.value("profile").toObject().value("displayName").toString(), QString("小艾"));
    QCOMPARE(list.value("profile").toObject().value("customDisplayName").toString(), QString("小艾"));
    QCOMPARE(list.value("preferences").toObject().value("version").toInt(), 2);
}

// Separates two refusals: a path the service does not know gives 404, while a known path asked
// with the wrong method gives 405.
void TestLocalService::unknownRouteAndMethod()
{
    Result result = send("GET", QStringLiteral("v1/nothing"));
    QCOMPARE(result.status, 404);
    QVERIFY(!result.errorText().isEmpty());

    result = send("DELETE", QStringLiteral("v1/logout"));
    QCOMPARE(result.status, 405);
    QVERIFY(!result.errorText().isEmpty());

    // This URL goes to the server root and skips the path prefix that baseUrl() carries. The same
    // v1/tasks that exists below the prefix must be unknown here, hence 404 and not the 401 that a
    // missing token would give.
    result = collect(m_network->get(QNetworkRequest(
        QUrl(QStringLiteral("http://127.0.0.1:%1/v1/tasks").arg(m_service->port())))));
    QCOMPARE(result.status, 404);
}

// Sends one request with awkward characters in its path and checks that the log keeps both the raw
// and the decoded form. The reply's status is of no interest here, so the result of collect() is
// dropped.
void TestLocalService::requestLog()
{
    QSignalSpy received(m_service, &LocalService::requestReceived);
    const QString token = m_service->issueToken(QStringLiteral("alice"));
    // The URL is joined as text with the path already encoded. Going through start() would let
    // QUrl read "?" as the start of a query and "#" as a fragment. The slash is exempt from
    // encoding, so "a b/c?d#e" becomes "a%20b/c%3Fd%23e".
    QNetworkRequest request(m_service->baseUrl().toString()
                            + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("v1/tasks/a b/c?d#e"), "/")));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("X-Probe", "1");
    collect(m_network->sendCustomRequest(request, "PATCH", QByteArrayLiteral("{\"version\":1}")));

    QCOMPARE(received.size(), 1);
    const QList<LocalService::Request> log = m_service->requests();
    QCOMPARE(log.size(), 1);
    // This refers into the local copy `log`, so it stays valid even after the service's own log is
    // cleared.
    const LocalService::Request &seen = log.first();
    QCOMPARE(seen.method, QByteArray("PATCH"));
    QCOMPARE(seen.rawPath, QByteArray("/public-beta/v1/tasks/a%20b/c%3Fd%23e"));
    QCOMPARE(seen.path, QString("v1/tasks/a b/c?d#e"));
    // The headers were sent as "Authorization" and "X-Probe" but are looked up in lower case.
    QCOMPARE(seen.headers.value("authorization"), "Bearer " + token.toUtf8());
    QVERIFY(seen.hasHeader("x-probe"));
    QCOMPARE(seen.json().value("version").toInt(), 1);

    m_service->clearRequests();
    QVERIFY(m_service->requests().isEmpty());
}

// Scripted replies are used up one per matching request, in the order they were queued. The first
// GET gets the 500, the second the 302, and the third finds nothing left for it and reaches the
// real route.
void TestLocalService::scriptedReplies()
{
    const QString token = m_service->issueToken(QStringLiteral("alice"));

    LocalService::Reply html;
    html.status = 500;
    html.body = "<html>oops</html>";
    html.headers = {{"Content-Type", "text/html"}};
    m_service->scriptNext("GET", QStringLiteral("v1/tasks"), html);
    LocalService::Reply redirect;
    redirect.status = 302;
    redirect.headers = {{"Location", "http://127.0.0.1:1/elsewhere"}};
    // The empty method leaves the request method open, so the second GET takes this reply. It was
    // queued after the HTML one, which is why the first GET does not get it.
    m_service->scriptNext({}, QStringLiteral("v1/tasks"), redirect);

    // A scripted reply for another method waits for its own request.
    LocalService::Reply conflict;
    conflict.status = 409;
    conflict.body = R"({"error":"冲突"})";
    m_service->scriptNext("POST", QStringLiteral("v1/tasks"), conflict);

    Result result = send("GET", QStringLiteral("v1/tasks"), {}, token);
    QCOMPARE(result.status, 500);
    QCOMPARE(result.body, QByteArray("<html>oops</html>"));
    QCOMPARE(result.headers.value("content-type"), QByteArray("text/html"));

    result = send("GET", QStringLiteral("v1/tasks"), {}, token);
    QCOMPARE(result.status, 302);
    // The target is only compared as text. The client's manual redirect policy keeps it from ever
    // connecting there.
    QCOMPARE(result.headers.value("location"), QByteArray("http://127.0.0.1:1/elsewhere"));

    result = send("GET", QStringLiteral("v1/tasks"), {}, token);
    QCOMPARE(result.status, 200);
    QVERIFY(result.json().contains("tasks"));

    // Three GETs have gone by since the 409 was queued, and it is still waiting for this POST.
    result = post(QStringLiteral("v1/tasks"), {{"day", "2025-03-08"}}, token);
    QCOMPARE(result.status, 409);
    QCOMPARE(result.errorText(), QString("冲突"));
    // Requests answered from the script are logged like the others: three GETs and one POST make
    // four.
    QCOMPARE(m_service->requests().size(), 4);
}

// Covers two ways of keeping a client waiting: replies held until the test releases them, and a
// reply sent after a fixed delay.
void TestLocalService::heldAndDelayedReplies()
{
    const QString token = m_service->issueToken(QStringLiteral("alice"));
    LocalService::Reply held;
    held.hold = true;
    // With passThrough the released answer is the route's real one, so the test later finds a 200
    // with tasks in it. The second held reply lacks the flag and delivers its own 503.
    held.passThrough = true;
    m_service->scriptNext("GET", QStringLiteral("v1/tasks"), held);
    LocalService::Reply heldFailure;
    heldFailure.hold = true;
    heldFailure.status = 503;
    heldFailure.body = R"({"error":"稍后"})";
    m_service->scriptNext("POST", QStringLiteral("v1/challenges"), heldFailure);

    QNetworkReply *first = start("GET", QStringLiteral("v1/tasks"), {}, token);
    QNetworkReply *second = start("POST", QStringLiteral("v1/challenges"), R"({"phone":"13800001111","purpose":"login"})");
    // Both requests have to arrive before the marker is sent. This macro keeps the event loop
    // running while it waits, and the client needs that to send them at all.
    QTRY_COMPARE_WITH_TIMEOUT(m_service->heldCount(), 2, orvtest::patienceMs);
    // A request sent after them and answered at once is the marker: the held ones stay unanswered.
    QCOMPARE(collect(start("GET", QStringLiteral("v1/tasks"), {}, token)).status, 200);
    QVERIFY(!first->isFinished());
    QVERIFY(!second->isFinished());

    // The count drops to zero within the call itself, before the client has had a chance to read
    // either answer.
    m_service->releaseHeld();
    QCOMPARE(m_service->heldCount(), 0);
    Result result = collect(first);
    QCOMPARE(result.status, 200);
    QVERIFY(result.json().contains("tasks"));
    result = collect(second);
    QCOMPARE(result.status, 503);
    QCOMPARE(result.errorText(), QString("稍后"));
    // The scripted 503 stood in for the challenge route, so that route never ran and no code was
    // issued.
    QVERIFY(m_service->lastCode(QStringLiteral("13800001111"), QStringLiteral("login")).isEmpty());

    LocalService::Reply slow;
    slow.delayMs = 300;
    slow.body = R"({"ok":false})";
    m_service->scriptNext("POST", QStringLiteral("v1/challenges"), slow);
    QElapsedTimer clock;
    clock.start();
    result = post(QStringLiteral("v1/challenges"), {{"phone", "13800001111"}, {"purpose", "login"}});
    // The limit is 10 ms below the scripted 300 to allow for a timer that fires slightly early.
    QVERIFY(clock.elapsed() >= 290);
    // The default of true makes a missing "ok" fail as well; only an explicit false passes.
    QCOMPARE(result.json().value("ok").toBool(true), false);
}

// The status column is what the repeated request gets once nothing is dropped any more. For PATCH
// that is 404, because no task "x" was seeded, and it still proves that the request reached its
// route.
void TestLocalService::droppedConnection_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("token");
    QTest::addColumn<int>("status");

    QTest::newRow("GET") << QByteArray("GET") << "v1/tasks" << QByteArray() << true << 200;
    QTest::newRow("POST") << QByteArray("POST") << "v1/challenges"
                          << QByteArray(R"({"phone":"13800001111","purpose":"login"})") << false << 200;
    QTest::newRow("PATCH") << QByteArray("PATCH") << "v1/tasks/x" << QByteArray(R"({"version":1})")
                           << true << 404;
}

// The same request is sent twice, first into a dropped connection and then normally, for methods
// with and without a body.
void TestLocalService::droppedConnection()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(bool, token);
    QFETCH(int, status);

    const QString bearer = token ? m_service->issueToken(QStringLiteral("alice")) : QString();
    LocalService::Reply drop;
    drop.dropConnection = true;
    m_service->scriptNext(method, path, drop);
    Result result = send(method, path, body, bearer);
    // With no HTTP reply the status attribute is unset and converts to 0, so the network error is
    // the only sign of what happened.
    QCOMPARE(result.status, 0);
    QVERIFY(result.error != QNetworkReply::NoError);
    // The count is exactly one even if the client retried by itself, since its resends are not
    // logged.
    QCOMPARE(m_service->requests().size(), 1);

    // The client's own resends of the dropped request were dropped too and left out of the log.
    // Once they are over, the same request is answered.
    m_service->stopDroppingResends();
    result = send(method, path, body, bearer);
    QCOMPARE(result.status, status);
    QCOMPARE(m_service->requests().size(), 2);
}

// The phone number works in place of the account name. A wrong password and an unknown account get
// the same 403, while empty fields are refused earlier as a bad request with 400.
void TestLocalService::passwordSignIn_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status");

    QTest::newRow("right") << "alice" << "secret-123" << 200;
    QTest::newRow("by phone") << "13800001111" << "secret-123" << 200;
    QTest::newRow("wrong password") << "alice" << "secret-124" << 403;
    QTest::newRow("unknown account") << "bob" << "secret-123" << 403;
    QTest::newRow("empty") << "" << "" << 400;
}

void TestLocalService::passwordSignIn()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(int, status);

    const Result result = post(QStringLiteral("v1/login/password"),
                               {{"account", account}, {"password", password}});
    QCOMPARE(result.status, status);
    // The refused rows end here, because their replies carry an error text and no token to follow
    // up.
    if (status != 200) {
        QVERIFY(!result.errorText().isEmpty());
        return;
    }
    const QString token = result.json().value("token").toString();
    QVERIFY(m_service->isTokenValid(token));
    // Holds for the phone row too: the profile names the account, not the identifier that was
    // typed in.
    QCOMPARE(result.json().value("profile").toObject().value("account").toString(), QString("alice"));
    QCOMPARE(send("GET", QStringLiteral("v1/tasks"), {}, token).status, 200);
}

// Follows one sign-in code through its life: issued, refused when wrong, accepted once, then
// refused as used, as expired and as meant for another purpose.
void TestLocalService::codeSignIn()
{
    QSignalSpy issued(m_service, &LocalService::codeIssued);
    QCOMPARE(post(QStringLiteral("v1/challenges"), {{"phone", "+8613800001111"}, {"purpose", "login"}}).status,
             200);
    QCOMPARE(issued.size(), 1);
    // The number was sent as "+8613800001111", but the signal and lastCode() use the bare eleven
    // digits. The signal's arguments are the phone, the purpose and the code, in that order.
    QCOMPARE(issued.at(0).at(0).toString(), QString("13800001111"));
    QCOMPARE(issued.at(0).at(1).toString(), QString("login"));
    const QString code = m_service->lastCode(QStringLiteral("13800001111"), QStringLiteral("login"));
    QCOMPARE(issued.at(0).at(2).toString(), code);
    QCOMPARE(code.size(), 6);

    // A number without an account gets the same reply and no code.
    Result result = post(QStringLiteral("v1/challenges"), {{"phone", "13900002222"}, {"purpose", "login"}});
    QCOMPARE(result.status, 200);
    QCOMPARE(result.json().value("ok").toBool(), true);
    // The count is still one from the first challenge. The reply alone would not reveal that no
    // code was made.
    QCOMPARE(issued.size(), 1);

    result = post(QStringLiteral("v1/challenges"), {{"phone", "1380000"}, {"purpose", "login"}});
    QCOMPARE(result.status, 400);
    QVERIFY(result.errorText().contains("有效的中国大陆手机号"));

    // The real code could happen to be "000000", in which case "000001" is used, so the guess is
    // certain to be wrong.
    const QString wrong = code == QLatin1String("000000") ? QStringLiteral("000001") : QStringLiteral("000000");
    result = post(QStringLiteral("v1/login/code"), {{"phone", "13800001111"}, {"code", wrong}});
    QCOMPARE(result.status, 400);
    QVERIFY(result.errorText().contains("验证码无效"));
    // A code of the wrong length gets a different message from a six-digit one that does not
    // match.
    result = post(QStringLiteral("v1/login/code"), {{"phone", "13800001111"}, {"code", "12"}});
    QCOMPARE(result.status, 400);
    QVERIFY(result.errorText().contains("位验证码"));

    // The two refusals above did not use up the code, so the right one still works.
    result = post(QStringLiteral("v1/login/code"), {{"phone", "13800001111"}, {"code", code}});
    QCOMPARE(result.status, 200);
    QVERIFY(m_service->isTokenValid(result.json().value("token").toString()));

    // Single use.
    result = post(QStringLiteral("v1/login/code"), {{"phone", "13800001111"}, {"code", code}});
    QCOMPARE(result.status, 400);

    // Expired after five minutes.
    post(QStringLiteral("v1/challenges"), {{"phone", "13800001111"}, {"purpose", "login"}});
    const QString late = m_service->lastCode(QStringLiteral("13800001111"), QStringLiteral("login"));
    // Moves the service's clock instead of waiting, to one second beyond the lifetime.
    m_service->advanceClock(LocalService::codeLifetimeSeconds + 1);
    result = post(QStringLiteral("v1/login/code"), {{"phone", "13800001111"}, {"code", late}});
    QCOMPARE(result.status, 400);

    // A code for another purpose does not sign in.
    post(QStringLiteral("v1/challenges"), {{"phone", "13800001111"}, {"purpose", "reset"}});
    // This code was issued after the clock was moved, so it has not expired. The refusal below is
    // down to its purpose alone.
    const QString reset = m_service->lastCode(QStringLiteral("13800001111"), QStringLiteral("reset"));
    result = post(QStringLiteral("v1/login/code"), {{"phone", "13800001111"}, {"code", reset}});
    QCOMPARE(result.status, 400);
}

// Goes from a taken phone number through two refused attempts to a finished registration. One code
// serves all three register calls, so a refused call must not use it up.
void TestLocalService::registration()
{
    // The number belongs to alice, so the conflict already shows when the code is requested and
    // not only at registration.
    Result result = post(QStringLiteral("v1/challenges"), {{"phone", "13800001111"}, {"purpose", "register"}});
    QCOMPARE(result.status, 409);
    QVERIFY(!result.errorText().isEmpty());

    QCOMPARE(post(QStringLiteral("v1/challenges"), {{"phone", "13900002222"}, {"purpose", "register"}}).status,
             200);
    const QString code = m_service->lastCode(QStringLiteral("13900002222"), QStringLiteral("register"));

    result = post(QStringLiteral("v1/register"), {{"phone", "13900002222"}, {"code", code},
                                                 {"account", "alice"}, {"password", "password-1"}});
    QCOMPARE(result.status, 409);
    QVERIFY(!result.errorText().isEmpty());
    // The account name is free this time, which leaves the five-character password as the reason
    // for the 400.
    result = post(QStringLiteral("v1/register"), {{"phone", "13900002222"}, {"code", code},
                                                 {"account", "bob"}, {"password", "short"}});
    QCOMPARE(result.status, 400);

    result = post(QStringLiteral("v1/register"), {{"phone", "13900002222"}, {"code", code},
                                                 {"account", "bob"}, {"password", "password-1"}});
    QCOMPARE(result.status, 200);
    // Registering also signs the new account in, so no separate login is needed to get a token.
    const QString token = result.json().value("token").toString();
    QVERIFY(m_service->isTokenValid(token));
    // The mask keeps the first three and the last four digits: 13900002222 is shown as
    // 139****2222.
    QCOMPARE(result.json().value("profile").toObject().value("maskedPhone").toString(),
             QString("139****2222"));
    QVERIFY(m_service->findAccount(QStringLiteral("bob")));
    QCOMPARE(post(QStringLiteral("v1/login/password"), {{"account", "bob"}, {"password", "password-1"}}).status,
             200);
}

// The reset request carries no bearer token; the code sent to the phone is what authorises it.
void TestLocalService::passwordReset()
{
    const QString before = m_service->issueToken(QStringLiteral("alice"));
    post(QStringLiteral("v1/challenges"), {{"phone", "13800001111"}, {"purpose", "reset"}});
    const QString code = m_service->lastCode(QStringLiteral("13800001111"), QStringLiteral("reset"));

    Result result = post(QStringLiteral("v1/password/reset"),
                         {{"phone", "13800001111"}, {"code", code}, {"password", "new-secret-1"}});
    QCOMPARE(result.status, 200);
    QCOMPARE(result.json().value("ok").toBool(), true);
    // A reset ends sessions opened before it. The token was issued at the top of the test so that
    // there is one to lose.
    QVERIFY(!m_service->isTokenValid(before));
    // The old password has to fail and the new one has to work; checking only the second would
    // miss a service that accepts both.
    QCOMPARE(post(QStringLiteral("v1/login/password"), {{"account", "alice"}, {"password", "secret-123"}}).status,
             403);
    QCOMPARE(post(QStringLiteral("v1/login/password"), {{"account", "alice"}, {"password", "new-secret-1"}}).status,
             200);
}

// Two sessions of one account are open, and logging out must end only the one whose token was sent
// with the request.
void TestLocalService::logoutRevokesToken()
{
    const QString token = m_service->issueToken(QStringLiteral("alice"));
    const QString other = m_service->issueToken(QStringLiteral("alice"));
    const Result result = send("POST", QStringLiteral("v1/logout"), {}, token);
    QCOMPARE(result.status, 200);
    QCOMPARE(result.json().value("ok").toBool(), true);
    QVERIFY(!m_service->isTokenValid(token));
    QCOMPARE(send("GET", QStringLiteral("v1/tasks"), {}, token).status, 401);
    QCOMPARE(send("GET", QStringLiteral("v1/tasks"), {}, other).status, 200);
}

// Runs the tests on a QCoreApplication, which supplies the event loop without needing a display.
// The .moc file is included because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestLocalService)
#include "tst_local_service.moc"
