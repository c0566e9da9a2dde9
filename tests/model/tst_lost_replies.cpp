// Replies lost after the service carried the request out, played by a proxy of the test's own
// between the model and the local service: each request goes out once and its loss is a failure
// the user sees; a sign-out or an account deletion whose outcome is unknown (its reply lost, or a
// gateway's 5xx in its place) ends the session as asked once the service refuses it, also after a
// restart; an add whose reply was lost counts as done when the next snapshot holds it; and work
// kept for an account goes only to that account.

#include "reply_dropping_proxy.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;
using orvtest::await;

namespace {

const QString connectionFailed = u"暂时无法连接，请稍后重试。"_s;
const QString accountDeleted = u"账号已删除。"_s;
// The local service's answer to a token it does not know (any more).
const QString expired = u"登录已过期，请重新登录。"_s;
const QString taskID = orvtest::ProxiedAlice::taskID;
const QString challengePath = u"v1/challenges"_s;

enum class Op { add, rename, deleteItem, deleteAccount, signOut, reload };

// Alice with one task, signed in through a proxy that loses the replies it is told to.
struct Proxied : orvtest::ProxiedAlice
{
    Proxied()
    {
        auto memory = std::make_unique<MemorySessionStore>();
        store = memory.get();
        model = std::make_unique<OrvModel>(std::move(memory), OrvAPI(proxy.baseUrl()), orvtest::quickTiming());
        store->token = service.issueToken(orvtest::ServiceFixture::account);
        await(model->restoreSavedSession());
        if (!model->profile())
            qFatal("signing in through the proxy failed");
    }

    OrvTask task() const { return model->tasks().constFirst(); }
    LocalService::Account &alice() { return *service.findAccount(orvtest::ServiceFixture::account); }

    // The app quits and starts again: a new model on what the session store kept, restored.
    void restart()
    {
        auto memory = std::make_unique<MemorySessionStore>();
        memory->token = store->token;
        memory->askedEnd = store->askedEnd;
        model.reset();
        store = memory.get();
        model = std::make_unique<OrvModel>(std::move(memory), OrvAPI(proxy.baseUrl()), orvtest::quickTiming());
        await(model->restoreSavedSession());
    }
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

    MemorySessionStore *store = nullptr;
    std::unique_ptr<OrvModel> model;
};

// Where a sign-out or an account deletion goes.
QString endPath(Op op)
{
    return op == Op::signOut ? u"v1/logout"_s : u"v1/schedule/account/delete"_s;
}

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

// The kinds of record an add makes, and what each add sends.
enum class Added { item, anniversary, category };

const QString addedTitle = u"交报告"_s;
const QString addedDay = u"2026-03-05"_s;
const QJsonObject anniversaryFields{{"name", "结婚纪念日"}, {"calendar", "solar"}, {"month", 5},
                                    {"day", 20}, {"year", 2018}, {"advances", QJsonArray{1}},
                                    {"visible", true}, {"version", 0}, {"startDate", "2026-01-01"}};
const QJsonObject categoryFields{{"name", "家务"}, {"color", "#34C759"}, {"version", 0}};

QString addPath(Added kind)
{
    switch (kind) {
    case Added::item:
        return u"v1/tasks"_s;
    case Added::anniversary:
        return u"v1/schedule/anniversary"_s;
    case Added::category:
        break;
    }
    return u"v1/schedule/calendar"_s;
}

QCoro::Task<bool> addOne(Proxied &f, Added kind)
{
    switch (kind) {
    case Added::item:
        co_return co_await f.model->add(addedTitle, addedDay, PlanScope::daily);
    case Added::anniversary:
        co_return co_await f.model->changeRecord(OrvModel::RecordKind::anniversary, anniversaryFields);
    case Added::category:
        break;
    }
    co_return co_await f.model->changeRecord(OrvModel::RecordKind::calendar, categoryFields);
}

// The records at the service that match what the add sends.
int matchingAtService(Proxied &f, Added kind)
{
    const LocalService::Account &alice = f.alice();
    const auto count = [](const QList<QJsonObject> &records, const std::function<bool(const QJsonObject &)> &match) {
        return int(std::count_if(records.cbegin(), records.cend(), match));
    };
    switch (kind) {
    case Added::item:
        return count(alice.tasks, [](const QJsonObject &task) {
            return task.value("title") == addedTitle && task.value("day") == addedDay;
        });
    case Added::anniversary:
        return count(alice.anniversaries, [](const QJsonObject &anniversary) {
            return anniversary.value("name") == anniversaryFields.value("name");
        });
    case Added::category:
        break;
    }
    return count(alice.calendars,
                 [](const QJsonObject &calendar) { return calendar.value("name") == categoryFields.value("name"); });
}

// The same records as the model holds them.
int matchingInModel(const OrvModel &model, Added kind)
{
    switch (kind) {
    case Added::item:
        return int(std::count_if(model.tasks().cbegin(), model.tasks().cend(), [](const OrvTask &task) {
            return task.title == addedTitle && task.day == addedDay;
        }));
    case Added::anniversary:
        return int(std::count_if(model.anniversaries().cbegin(), model.anniversaries().cend(),
                                 [](const NativeAnniversary &anniversary) {
                                     return anniversary.name == anniversaryFields.value("name").toString();
                                 }));
    case Added::category:
        break;
    }
    return int(std::count_if(model.calendars().cbegin(), model.calendars().cend(), [](const NativeCalendar &calendar) {
        return calendar.name == categoryFields.value("name").toString();
    }));
}

// A record at the service that matches what the add sends, made before it.
void seedMatching(Proxied &f, Added kind)
{
    LocalService::Account &alice = f.alice();
    switch (kind) {
    case Added::item:
        alice.tasks.append(QJsonObject{{"id", "t-early"}, {"day", addedDay}, {"title", addedTitle},
                                       {"done", false}, {"version", 1}, {"scope", "daily"}});
        return;
    case Added::anniversary: {
        QJsonObject early = anniversaryFields;
        early.insert("id", "ann-early");
        early.insert("version", 1);
        alice.anniversaries.append(early);
        return;
    }
    case Added::category:
        break;
    }
    QJsonObject early = categoryFields;
    early.insert("id", "cal-early");
    early.insert("version", 1);
    alice.calendars.append(early);
}

} // namespace

Q_DECLARE_METATYPE(Added)
Q_DECLARE_METATYPE(Op)
Q_DECLARE_METATYPE(OrvModel::SessionEnd)

class TestLostReplies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The connection closes after the service took the request and before any reply byte: the
    // request was sent once, the service carried it out once, and the user is told it failed
    // (an add, which the next snapshot shows done, excepted). A reply cut inside its status line
    // is lost the same way. (A reload is sent again instead: model/wire.)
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

        const bool reconciled = op == Op::add;
        QCOMPARE(await(run(f, op)), reconciled);
        QCOMPARE(f.model->message(), reconciled ? std::nullopt : std::optional<QString>(connectionFailed));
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
        const QString path = endPath(op);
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

    // "退出账号" or "永久删除" that reached the service and whose outcome the client did not learn:
    // its reply lost, or a gateway's 502 or 504 in place of the service's answer. Neither another
    // 5xx nor a restart of the app settles it: the service's refusal of the session then ends it
    // as asked. When the service never acted on it (its own 5xx), the next 2xx forgets the ask,
    // also in the session store, and a later refusal is a refusal.
    void anEndOfUnknownOutcome_data()
    {
        QTest::addColumn<Op>("op");
        QTest::addColumn<int>("answer"); // the gateway's status in place of the reply; 0: no reply
        QTest::addColumn<bool>("carriedOut");
        QTest::addColumn<bool>("gatewayBefore"); // a 502 to the next reload, before the 401
        QTest::addColumn<bool>("restart");
        QTest::addColumn<OrvModel::SessionEnd>("end");
        using End = OrvModel::SessionEnd;
        for (const Op op : {Op::signOut, Op::deleteAccount}) {
            const char *name = op == Op::signOut ? "sign-out" : "deletion";
            const End asked = op == Op::signOut ? End::signedOut : End::accountDeleted;
            QTest::addRow("%s, a 502", name) << op << 502 << true << false << false << asked;
            QTest::addRow("%s, a 504", name) << op << 504 << true << false << false << asked;
            QTest::addRow("%s lost, a 502 before the 401", name) << op << 0 << true << true << false << asked;
            QTest::addRow("%s lost, restarted", name) << op << 0 << true << false << true << asked;
            QTest::addRow("%s, a 504, a 502, restarted", name) << op << 504 << true << true << true << asked;
            QTest::addRow("%s never carried out, a 502", name) << op << 502 << false << false << false << End::refused;
            QTest::addRow("%s never carried out, restarted", name) << op << 502 << false << false << true << End::refused;
        }
    }

    void anEndOfUnknownOutcome()
    {
        QFETCH(Op, op);
        QFETCH(int, answer);
        QFETCH(bool, carriedOut);
        QFETCH(bool, gatewayBefore);
        QFETCH(bool, restart);
        QFETCH(OrvModel::SessionEnd, end);
        Proxied f;
        const QString path = endPath(op);
        if (!carriedOut)
            f.service.scriptNext("POST", path, orvtest::failureReply(answer, u"服务暂不可用"_s));
        else if (answer)
            f.proxy.answerNextWith("POST", path, answer);
        else
            f.proxy.loseNextReply("POST", path);
        QVERIFY(!await(run(f, op)));
        QVERIFY(f.model->profile());
        QVERIFY(f.model->message().has_value());
        QCOMPARE(orvtest::countRequests(f.service, "POST", path), 1);
        QVERIFY(f.store->askedEnd.has_value());

        if (gatewayBefore) {
            f.proxy.answerNextWith("GET", u"v1/tasks"_s, 502);
            QVERIFY(!await(f.model->refresh(true)));
            QVERIFY(f.model->profile());
        }
        if (restart)
            f.restart();
        if (!carriedOut) {
            // The service's 2xx shows the session alive: the ask is forgotten, also where it was kept.
            if (!restart)
                QVERIFY(await(f.model->refresh(true)));
            QVERIFY(f.model->profile());
            QVERIFY(!f.store->askedEnd);
            f.service.scriptNext("GET", u"v1/tasks"_s, orvtest::failureReply(401, expired));
        }
        if (!restart || !carriedOut)
            QVERIFY(!await(f.model->refresh(true)));

        QVERIFY(!f.model->profile());
        QCOMPARE(f.model->lastSessionEnd(), end);
        const bool deleted = end == OrvModel::SessionEnd::accountDeleted;
        QCOMPARE(f.model->message(), std::optional<QString>(deleted ? accountDeleted : expired));
        QVERIFY(f.model->lastSessionAccount().has_value());
        QCOMPARE(f.model->lastSessionAccount()->account, orvtest::ServiceFixture::account);
        QCOMPARE(f.store->token, std::nullopt);
        QVERIFY(!f.store->askedEnd);
    }

    // An add whose reply was lost (or met a gateway's 504) after the service stored it counts as
    // done when the next snapshot holds exactly one new record that matches it: the entry goes,
    // nothing asks for a retry that would store it twice. A matching record the service held
    // before the add is not taken for it.
    void aLostAddIsReconciled_data()
    {
        QTest::addColumn<Added>("kind");
        QTest::addColumn<int>("answer"); // the gateway's status in place of the reply; 0: no reply
        QTest::addColumn<bool>("carriedOut");
        QTest::addColumn<bool>("matchingBefore");
        for (const Added kind : {Added::item, Added::anniversary, Added::category}) {
            const char *name = kind == Added::item ? "item" : kind == Added::anniversary ? "anniversary" : "category";
            QTest::addRow("%s, reply lost", name) << kind << 0 << true << false;
            QTest::addRow("%s, a 504", name) << kind << 504 << true << false;
            QTest::addRow("%s, reply lost, the same one there before", name) << kind << 0 << true << true;
            QTest::addRow("%s, never stored, the same one there before", name) << kind << 0 << false << true;
        }
    }

    void aLostAddIsReconciled()
    {
        QFETCH(Added, kind);
        QFETCH(int, answer);
        QFETCH(bool, carriedOut);
        QFETCH(bool, matchingBefore);
        Proxied f;
        if (matchingBefore) {
            seedMatching(f, kind);
            QVERIFY(await(f.model->refresh()));
        }
        const int before = matchingAtService(f, kind);
        QCOMPARE(matchingInModel(*f.model, kind), before);
        const QString path = addPath(kind);
        if (!carriedOut)
            f.service.scriptNext("POST", path, orvtest::droppedReply());
        else if (answer)
            f.proxy.answerNextWith("POST", path, answer);
        else
            f.proxy.loseNextReply("POST", path);

        const bool done = await(addOne(f, kind));
        QCOMPARE(done, carriedOut);
        QCOMPARE(orvtest::countRequests(f.service, "POST", path), 1);
        const int expected = before + (carriedOut ? 1 : 0);
        QCOMPARE(matchingAtService(f, kind), expected);
        QCOMPARE(matchingInModel(*f.model, kind), expected);
        QCOMPARE(f.model->message(), carriedOut ? std::nullopt : std::optional<QString>(connectionFailed));
        QVERIFY(f.model->profile());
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
