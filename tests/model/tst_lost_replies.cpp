// Replies lost after the service carried the request out, played by a proxy of the test's own
// between the model and the local service: each request goes out once and its loss is a failure
// the user sees; a sign-out or an account deletion whose reply was lost ends the session as asked
// once the service refuses it; and work kept for an account goes only to that account.

#include "reply_dropping_proxy.h"
#include "test_support.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using orvtest::await;

namespace {

const QString connectionFailed = u"暂时无法连接，请稍后重试。"_s;
const QString accountDeleted = u"账号已删除。"_s;
// The local service's answer to a token it does not know (any more).
const QString expired = u"登录已过期，请重新登录。"_s;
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
Q_DECLARE_METATYPE(OrvModel::SessionEnd)

class TestLostReplies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The connection closes after the service took the request and before any reply byte: the
    // request was sent once, the service carried it out once, and the user is told it failed.
    // A reply cut inside its status line is lost the same way. (A reload is sent again instead:
    // model/wire.)
    void eachRequestGoesOutOnce_data()
    {
        QTest::addColumn<Op>("op");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("keptBytes");
        QTest::newRow("add") << Op::add << QByteArray("POST") << u"v1/tasks"_s << 0;
        QTest::newRow("rename") << Op::rename << QByteArray("PATCH") << u"v1/tasks/t-1"_s << 0;
        QTest::newRow("delete an item") << Op::deleteItem << QByteArray("DELETE") << u"v1/tasks/t-1"_s << 0;
        QTest::newRow("delete the account") << Op::deleteAccount << QByteArray("POST")
                                            << u"v1/schedule/account/delete"_s << 0;
        QTest::newRow("sign out") << Op::signOut << QByteArray("POST") << u"v1/logout"_s << 0;
        QTest::newRow("add, cut in the status line") << Op::add << QByteArray("POST") << u"v1/tasks"_s << 10;
    }

    void eachRequestGoesOutOnce()
    {
        QFETCH(Op, op);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, keptBytes);
        Proxied f;
        const int before = f.proxy.count(method, path);
        f.service.clearRequests();
        f.proxy.loseNextReply(method, path, keptBytes);

        QVERIFY(!await(run(f, op)));
        QCOMPARE(f.model->message(), std::optional<QString>(connectionFailed));
        QVERIFY(f.model->profile());
        f.sendMarker();
        QCOMPARE(f.proxy.count(method, path), before + 1);
        QCOMPARE(orvtest::countRequests(f.service, method, path), 1);
        if (op == Op::add)
            QCOMPARE(f.service.findAccount(orvtest::ServiceFixture::account)->tasks.size(), 2);
    }

    // "退出账号" or "永久删除" whose reply is lost keeps the session with the failure's message.
    // The service's refusal of the session then ends it as asked, whether it comes to a reload or
    // to the deletion asked again (which then counts as done). When the request never reached the
    // service, the service's next answer forgets the ask, and a later refusal is a refusal.
    void anEndWhoseReplyIsLost_data()
    {
        QTest::addColumn<Op>("op");
        QTest::addColumn<bool>("carriedOut");
        QTest::addColumn<bool>("askedAgain");
        QTest::addColumn<OrvModel::SessionEnd>("end");
        using End = OrvModel::SessionEnd;
        QTest::newRow("signed out, then a reload") << Op::signOut << true << false << End::signedOut;
        QTest::newRow("sign-out never arrived") << Op::signOut << false << false << End::refused;
        QTest::newRow("deleted, then a reload") << Op::deleteAccount << true << false << End::accountDeleted;
        QTest::newRow("deleted, then asked again") << Op::deleteAccount << true << true << End::accountDeleted;
        QTest::newRow("deletion never arrived") << Op::deleteAccount << false << false << End::refused;
    }

    void anEndWhoseReplyIsLost()
    {
        QFETCH(Op, op);
        QFETCH(bool, carriedOut);
        QFETCH(bool, askedAgain);
        QFETCH(OrvModel::SessionEnd, end);
        Proxied f;
        const QString path = op == Op::signOut ? u"v1/logout"_s : u"v1/schedule/account/delete"_s;
        if (carriedOut)
            f.proxy.loseNextReply("POST", path);
        else
            f.service.scriptNext("POST", path, orvtest::droppedReply());
        QVERIFY(!await(run(f, op)));
        QVERIFY(f.model->profile());
        QCOMPARE(f.model->message(), std::optional<QString>(connectionFailed));

        if (askedAgain) {
            QVERIFY(await(run(f, op)));
        } else {
            if (!carriedOut) {
                QVERIFY(await(f.model->refresh(true)));
                f.service.scriptNext("GET", u"v1/tasks"_s, orvtest::failureReply(401, expired));
            }
            QVERIFY(!await(f.model->refresh(true)));
        }
        QVERIFY(!f.model->profile());
        QCOMPARE(f.model->lastSessionEnd(), end);
        const bool deleted = end == OrvModel::SessionEnd::accountDeleted;
        QCOMPARE(f.model->message(), std::optional<QString>(deleted ? accountDeleted : expired));
        QCOMPARE(f.model->lastSessionAccount()->account, orvtest::ServiceFixture::account);
    }

    // What was kept for a refused session belongs to the account as the service described it
    // then: the same login and phone signing in again continue it; the login taken by an account
    // with another phone, or registered anew, do not.
    void keptWorkGoesOnlyToTheSameAccount_data()
    {
        QTest::addColumn<QString>("comeback");
        QTest::addColumn<bool>("continues");
        QTest::newRow("the same account signs in") << u"same"_s << true;
        QTest::newRow("another phone under the login") << u"another phone"_s << false;
        QTest::newRow("the login registered anew") << u"registered"_s << false;
    }

    void keptWorkGoesOnlyToTheSameAccount()
    {
        QFETCH(QString, comeback);
        QFETCH(bool, continues);
        orvtest::ServiceFixture f(orvtest::quickTiming());
        f.signIn();
        f.service.scriptNext("GET", u"v1/tasks"_s, orvtest::failureReply(401, expired));
        await(f.model->refresh(true));
        QCOMPARE(f.model->lastSessionEnd(), OrvModel::SessionEnd::refused);
        const OrvAccountIdentity kept = *f.model->lastSessionAccount();
        QCOMPARE(kept.account, orvtest::ServiceFixture::account);
        QVERIFY(kept.maskedPhone.has_value());

        const QString phone = comeback == u"same"_s ? orvtest::ServiceFixture::phone : u"13700000007"_s;
        if (comeback == u"registered"_s) {
            f.registerAnew(phone);
            QCOMPARE(f.model->sessionStart(), OrvModel::SessionStart::registered);
        } else {
            f.service.createAccount(orvtest::ServiceFixture::account, orvtest::ServiceFixture::password, phone);
            await(f.model->authenticate(u"v1/login/password"_s,
                                        QJsonObject{{"account", orvtest::ServiceFixture::account},
                                                    {"password", orvtest::ServiceFixture::password}}));
            QCOMPARE(f.model->sessionStart(), OrvModel::SessionStart::signedIn);
        }
        QCOMPARE(f.model->profile()->account, orvtest::ServiceFixture::account);
        QCOMPARE(f.model->continuesAccount(kept), continues);
    }
};

QTEST_MAIN(TestLostReplies)
#include "tst_lost_replies.moc"
