// What the client puts on the wire, seen by a proxy of the test's own in front of the local
// service: a request carries a body and "Content-Length" only for content it has; a read whose
// kept-alive connection the server closes as it goes out is sent again and succeeds; a request
// with effects on such a connection goes out once and fails.

#include "reply_dropping_proxy.h"
#include "test_support.h"

#include <QTest>

using namespace Qt::StringLiterals;
using orvtest::await;

namespace {

const QString tasksPath = u"v1/tasks"_s;
const QString taskID = orvtest::ProxiedAlice::taskID;
const QString connectionFailed = u"暂时无法连接，请稍后重试。"_s;

// Alice with one task, reached through the proxy by a client of the test's own and by a model.
struct Front : orvtest::ProxiedAlice
{
    Front()
    {
        token = service.issueToken(orvtest::ServiceFixture::account);
        api.emplace(proxy.baseUrl());
    }

    // A read through the client: once it is back, the client holds a kept-alive connection.
    int readTasks()
    {
        const OrvTaskList list = await(api->send<OrvTaskList>(tasksPath, u"GET"_s, token));
        return int(list.tasks.size());
    }

    void sendMarker()
    {
        const QString rangePath = u"v1/schedule/range"_s;
        const int before = proxy.count("POST", rangePath);
        await(api->exchange(rangePath, u"POST"_s, token, QJsonObject{{"month", "2026-03-01"}}, std::nullopt));
        QCOMPARE(proxy.count("POST", rangePath), before + 1);
    }

    // A model signed in as alice through the proxy.
    std::unique_ptr<OrvModel> signedInModel() const
    {
        auto memory = std::make_unique<MemorySessionStore>();
        memory->token = token;
        auto model = std::make_unique<OrvModel>(std::move(memory), OrvAPI(proxy.baseUrl()), orvtest::quickTiming());
        await(model->restoreSavedSession());
        return model;
    }

    std::optional<OrvAPI> api;
    QString token;
};

struct Message
{
    std::optional<QByteArray> contentLength;
    QByteArray body;
};

Message parse(const QByteArray &message)
{
    const qsizetype headEnd = message.indexOf("\r\n\r\n");
    Message parsed;
    parsed.body = message.mid(headEnd + 4);
    for (const QByteArray &line : message.left(headEnd).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) == 0)
            parsed.contentLength = line.mid(colon + 1).trimmed();
    }
    return parsed;
}

} // namespace

class tst_wire : public QObject
{
    Q_OBJECT

private slots:
    void requestsCarryOnlyTheirContent_data();
    void requestsCarryOnlyTheirContent();
    void keptAliveConnectionClosedAsARequestGoesOut_data();
    void keptAliveConnectionClosedAsARequestGoesOut();
    void theModelRecoversAReadAndReportsALostChange();
    void aReadWhoseReplyWasLostIsSentAgain();
    void aClientGoneWhileItsRequestWaitsNeverResumesItsCaller();
};

void tst_wire::requestsCarryOnlyTheirContent_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<std::optional<QJsonObject>>("data");

    QTest::newRow("a read") << QByteArray("GET") << tasksPath << std::optional<QJsonObject>();
    QTest::newRow("a sign-out") << QByteArray("POST") << u"v1/logout"_s << std::optional<QJsonObject>();
    QTest::newRow("a month") << QByteArray("POST") << u"v1/schedule/range"_s
                             << std::optional(QJsonObject{{"month", "2026-03-01"}});
}

// A request without content has no body and no length that says otherwise. "Content-Length: 0"
// is what a request with effects and no content says (a POST normally carries it, RFC 9110 8.6);
// a read says nothing of a length.
void tst_wire::requestsCarryOnlyTheirContent()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(std::optional<QJsonObject>, data);
    Front f;
    await(f.api->exchange(path, QString::fromLatin1(method), f.token, data, std::nullopt));

    const QList<QByteArray> arrived = f.proxy.requests(method, path);
    QCOMPARE(arrived.size(), 1);
    const Message message = parse(arrived.constFirst());
    const QByteArray content = data ? QJsonDocument(*data).toJson(QJsonDocument::Compact) : QByteArray();
    QCOMPARE(message.body, content);
    if (data)
        QCOMPARE(message.contentLength, std::optional(QByteArray::number(content.size())));
    else if (method == "GET")
        QCOMPARE(message.contentLength, std::optional<QByteArray>());
    else
        QVERIFY(!message.contentLength || *message.contentLength == "0");
}

void tst_wire::keptAliveConnectionClosedAsARequestGoesOut_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<std::optional<QJsonObject>>("data");
    QTest::addColumn<bool>("resent");

    const QString taskPath = u"v1/tasks/"_s + taskID;
    QTest::newRow("GET, sent again") << QByteArray("GET") << tasksPath << std::optional<QJsonObject>() << true;
    QTest::newRow("POST with content") << QByteArray("POST") << u"v1/tasks"_s
                                       << std::optional(QJsonObject{{"title", "交报告"}, {"day", "2026-03-05"},
                                                                    {"scope", "daily"}})
                                       << false;
    QTest::newRow("POST without content") << QByteArray("POST") << u"v1/logout"_s << std::optional<QJsonObject>()
                                          << false;
    QTest::newRow("PATCH") << QByteArray("PATCH") << taskPath
                           << std::optional(QJsonObject{{"title", "改了"}, {"version", 1}}) << false;
    QTest::newRow("DELETE") << QByteArray("DELETE") << taskPath << std::optional(QJsonObject{{"version", 1}})
                            << false;
}

// The server lets a kept-alive connection go just as the client sends on it: the request never
// reached the service. A read is sent again on a new connection and its reply arrives; a request
// with effects is not (the client cannot tell this from a reply lost after the service took it),
// and the caller learns of the failure.
void tst_wire::keptAliveConnectionClosedAsARequestGoesOut()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(std::optional<QJsonObject>, data);
    QFETCH(bool, resent);
    Front f;
    QCOMPARE(f.readTasks(), 1);
    const int before = f.proxy.count(method, path);
    f.proxy.closeKeptAliveOnNext(method, path);

    bool failed = false;
    try {
        await(f.api->exchange(path, QString::fromLatin1(method), f.token, data, std::nullopt));
    } catch (const TransportError &) {
        failed = true;
    }
    QCOMPARE(failed, !resent);
    QCOMPARE(f.proxy.count(method, path) - before, resent ? 2 : 1);
    // A request sent after it: by the time it is back, a second copy would have arrived.
    f.sendMarker();
    QCOMPARE(f.proxy.count(method, path) - before, resent ? 2 : 1);
    if (!resent) {
        const QList<QJsonObject> tasks = f.service.findAccount(orvtest::ServiceFixture::account)->tasks;
        QCOMPARE(tasks.size(), 1);
        QCOMPARE(tasks.at(0).value(u"title"_s).toString(), u"写周报"_s);
    }
}

// Through the model: the reload of a kept-alive connection the server closed succeeds with no
// message; a deletion on such a connection shows the failure, and its item stays.
void tst_wire::theModelRecoversAReadAndReportsALostChange()
{
    Front f;
    const std::unique_ptr<OrvModel> signedIn = f.signedInModel();
    OrvModel &model = *signedIn;
    QVERIFY(model.profile());

    f.proxy.closeKeptAliveOnNext("GET", tasksPath);
    const int reads = f.proxy.count("GET", tasksPath);
    QVERIFY(await(model.refresh()));
    QCOMPARE(model.message(), std::optional<QString>());
    QCOMPARE(f.proxy.count("GET", tasksPath), reads + 2);

    const QString taskPath = u"v1/tasks/"_s + taskID;
    f.proxy.closeKeptAliveOnNext("DELETE", taskPath);
    QVERIFY(!await(model.deleteTask(model.tasks().constFirst())));
    QCOMPARE(model.message(), std::optional<QString>(connectionFailed));
    QVERIFY(await(model.refresh()));
    QCOMPARE(f.proxy.count("DELETE", taskPath), 1);
    QCOMPARE(model.tasks().size(), 1);
}

// A reload whose reply was lost after the service answered it is sent again: reading twice changes
// nothing at the service, and the user sees the reload done.
void tst_wire::aReadWhoseReplyWasLostIsSentAgain()
{
    Front f;
    const std::unique_ptr<OrvModel> model = f.signedInModel();
    QVERIFY(model->profile());
    f.service.clearRequests();
    f.proxy.loseNextReply("GET", tasksPath);

    QVERIFY(await(model->refresh()));
    QCOMPARE(model->message(), std::optional<QString>());
    QCOMPARE(orvtest::countRequests(f.service, "GET", tasksPath), 2);
}

// A client that goes while its request waits for the reply takes the request with it, and its
// caller is never resumed: it would go on with the client's memory freed.
void tst_wire::aClientGoneWhileItsRequestWaitsNeverResumesItsCaller()
{
    LocalService service;
    QVERIFY(service.listen());
    service.createAccount(orvtest::ServiceFixture::account, orvtest::ServiceFixture::password,
                          orvtest::ServiceFixture::phone);
    const QString token = service.issueToken(orvtest::ServiceFixture::account);
    service.scriptNext("GET", tasksPath, orvtest::heldReply());
    auto client = std::make_unique<OrvAPI>(service.baseUrl());

    const auto resumed = std::make_shared<bool>(false);
    auto call = [](const OrvAPI &api, QString token, std::shared_ptr<bool> resumed) -> QCoro::Task<> {
        try {
            co_await api.exchange(tasksPath, u"GET"_s, token, std::nullopt, std::nullopt);
        } catch (...) {
        }
        *resumed = true;
    };
    // Left suspended for good, as a gone client's callers are; kept reachable, so that the leak
    // check of the sanitizer build does not take it for a leak.
    static auto *const leftSuspended = new std::vector<QCoro::Task<>>;
    leftSuspended->push_back(call(*client, token, resumed));
    QVERIFY(orvtest::waitUntil([&] { return service.heldCount() == 1; }));

    client.reset();
    service.releaseHeld();
    // A request of another client after it: by the time it is back, anything the gone client's
    // end had queued has run.
    OrvAPI other(service.baseUrl());
    await(other.exchange(tasksPath, u"GET"_s, token, std::nullopt, std::nullopt));
    QVERIFY(!*resumed);
}

QTEST_GUILESS_MAIN(tst_wire)
#include "tst_wire.moc"
