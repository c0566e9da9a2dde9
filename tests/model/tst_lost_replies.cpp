// Replies lost after the service carried the request out, played by a proxy of the test's own
// between the model and the local service: each request goes out once and its loss is a failure
// the user sees.

#include "reply_dropping_proxy.h"
#include "test_support.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using orvtest::await;

namespace {

const QString connectionFailed = u"暂时无法连接，请稍后重试。"_s;
const QString taskID = u"t-1"_s;
const QString challengePath = u"v1/challenges"_s;

enum class Op { add, rename, deleteItem, deleteAccount, signOut, reload };

// Alice with one task, signed in through a proxy that loses the replies it is told to.
struct Proxied
{
    Proxied()
    {
        if (!service.listen() || !proxy.listen())
            qFatal("the local service or the proxy could not listen");
        LocalService::Account &alice = service.createAccount(orvtest::ServiceFixture::account,
                                                             orvtest::ServiceFixture::password,
                                                             orvtest::ServiceFixture::phone);
        alice.tasks = {QJsonObject{{"id", taskID}, {"day", "2026-03-05"}, {"title", "写周报"},
                                   {"done", false}, {"version", 1}, {"scope", "daily"}}};
        auto memory = std::make_unique<MemorySessionStore>();
        store = memory.get();
        model = std::make_unique<OrvModel>(std::move(memory), OrvAPI(proxy.baseUrl()), orvtest::quickTiming());
        store->token = service.issueToken(orvtest::ServiceFixture::account);
        await(model->restoreSavedSession());
        if (!model->profile())
            qFatal("signing in through the proxy failed");
    }

    OrvTask task() const { return model->tasks().constFirst(); }
    QCoro::Task<bool> deleteAccount() const
    {
        return model->deleteAccount(orvtest::ServiceFixture::password, orvtest::ServiceFixture::account);
    }

    // A request sent after everything before it: once it has reached the proxy, so has anything
    // the client sent before it.
    void sendMarker()
    {
        const int before = proxy.count("POST", challengePath);
        await(model->sendCode(orvtest::ServiceFixture::phone, u"login"_s));
        QCOMPARE(proxy.count("POST", challengePath), before + 1);
    }

    LocalService service;
    orvtest::ReplyDroppingProxy proxy{service};
    MemorySessionStore *store = nullptr;
    std::unique_ptr<OrvModel> model;
};

QCoro::Task<bool> run(Proxied &f, Op op)
{
    switch (op) {
    case Op::add:
        co_return co_await f.model->add(u"交报告"_s, u"2026-03-05"_s, PlanScope::daily);
    case Op::rename:
        co_return co_await f.model->update(f.task(), u"改了"_s, std::nullopt);
    case Op::deleteItem:
        co_return co_await f.model->deleteTask(f.task());
    case Op::deleteAccount:
        co_return co_await f.deleteAccount();
    case Op::signOut:
        co_await f.model->logOut();
        co_return !f.model->profile();
    case Op::reload:
        break;
    }
    co_return co_await f.model->refresh();
}

} // namespace

Q_DECLARE_METATYPE(Op)

class TestLostReplies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The connection closes after the service took the request and before any reply byte: the
    // request was sent once, the service carried it out once, and the user is told it failed.
    void eachRequestGoesOutOnce_data()
    {
        QTest::addColumn<Op>("op");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("add") << Op::add << QByteArray("POST") << u"v1/tasks"_s;
        QTest::newRow("rename") << Op::rename << QByteArray("PATCH") << u"v1/tasks/t-1"_s;
        QTest::newRow("delete an item") << Op::deleteItem << QByteArray("DELETE") << u"v1/tasks/t-1"_s;
        QTest::newRow("delete the account") << Op::deleteAccount << QByteArray("POST")
                                            << u"v1/schedule/account/delete"_s;
        QTest::newRow("sign out") << Op::signOut << QByteArray("POST") << u"v1/logout"_s;
        QTest::newRow("reload") << Op::reload << QByteArray("GET") << u"v1/tasks"_s;
    }

    void eachRequestGoesOutOnce()
    {
        QFETCH(Op, op);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        Proxied f;
        const int before = f.proxy.count(method, path);
        f.service.clearRequests();
        f.proxy.loseNextReply(method, path);

        QVERIFY(!await(run(f, op)));
        QCOMPARE(f.model->message(), std::optional<QString>(connectionFailed));
        QVERIFY(f.model->profile());
        f.sendMarker();
        QCOMPARE(f.proxy.count(method, path), before + 1);
        QCOMPARE(orvtest::countRequests(f.service, method, path), 1);
        if (op == Op::add)
            QCOMPARE(f.service.findAccount(orvtest::ServiceFixture::account)->tasks.size(), 2);
    }
};

QTEST_MAIN(TestLostReplies)
#include "tst_lost_replies.moc"
