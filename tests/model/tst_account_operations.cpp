/*
 * Runs six account operations of an OrvModel against a local service and checks what is sent, what
 * changes in the model and which token the store then holds. The tables run over the Op values: a
 * test sets up a ServiceFixture, starts the operation through invoke and finds its requests by
 * pathOf. prepare first takes the phone-change operations through the steps that give them a valid
 * code and proof, while tests that script the reply, or expect no request, pass default inputs.
 * The remaining tests call the model directly for arguments and replies peculiar to one operation.
 */
#include "manual_sleeps.h"
#include "test_support.h"

#include <QTest>

#include <stop_token>

using namespace Qt::StringLiterals;
using orvtest::await;
using orvtest::countRequests;
using orvtest::ServiceFixture;
using orvtest::waitForRequests;

namespace {

// pathOf and invoke handle deleteAccount after their switch, so a value added here without a case
// of its own in both would run as an account deletion.
enum class Op { displayName, login, phoneCode, verifyOld, changePhone, deleteAccount };

// The profile check in operations() depends on these digits: the first three and last four survive
// masking, giving 139****0002.
const QString newPhone = u"13900000002"_s;
const QString newPassword = u"battery-staple"_s;

// Gives the path used both to script a reply and to count requests, so it has to agree with the
// path the model really posts to.
QString pathOf(Op op)
{
    switch (op) {
    case Op::displayName:
        return u"v1/schedule/display-name"_s;
    case Op::login:
        return u"v1/schedule/account"_s;
    case Op::phoneCode:
        return u"v1/schedule/phone-change/challenge"_s;
    // Both steps post to one path and differ only in the body, so a count on this path cannot tell
    // them apart; operations() clears the log after prepare for that reason.
    case Op::verifyOld:
    case Op::changePhone:
        return u"v1/schedule/phone-change"_s;
    case Op::deleteAccount:
        break;
    }
    return u"v1/schedule/account/delete"_s;
}

// What the steps before an operation hand it: the SMS code and the phone-change proof.
struct Inputs
{
    // The defaults do for runs whose reply is scripted or that never reach the service. An
    // operation that must really succeed takes both values from prepare.
    QString code = u"123456"_s;
    QString proof = u"proof"_s;
};

// Runs one operation with the inputs; true when it reported success (a proof for verifyOld).
QCoro::Task<bool> invoke(OrvModel *model, Op op, Inputs in, std::stop_token stop = {})
{
    switch (op) {
    case Op::displayName:
        co_return co_await model->updateDisplayName(u"新名字"_s, stop);
    case Op::login:
        co_return co_await model->updateLogin(u"bob"_s, ServiceFixture::password, newPassword, stop);
    case Op::phoneCode:
        // The old side needs neither a new number nor a proof; the two empty optionals must leave
        // those keys out of the body.
        co_return co_await model->sendPhoneChangeCode(u"old"_s, std::nullopt, std::nullopt, stop);
    case Op::verifyOld: {
        const std::optional<OrvPhoneProof> proof = co_await model->verifyOriginalPhone(in.code, stop);
        co_return proof.has_value();
    }
    case Op::changePhone:
        co_return co_await model->changeBoundPhone(newPhone, in.proof, in.code, stop);
    case Op::deleteAccount:
        break;
    }
    // The second argument confirms the account by name. It has to equal the signed-in account, or
    // the model returns false without a request.
    co_return co_await model->deleteAccount(ServiceFixture::password, ServiceFixture::account, stop);
}

QByteArray bearer(const QString &token)
{
    return "Bearer " + token.toUtf8();
}

// The requests the service received on a path.
QList<LocalService::Request> requestsTo(const LocalService &service, const QString &path)
{
    // Matches on the path alone, whatever the method, and keeps the order of arrival.
    QList<LocalService::Request> found;
    for (const LocalService::Request &request : service.requests()) {
        if (request.path == path)
            found.append(request);
    }
    return found;
}

} // namespace

// Stands outside the unnamed namespace because the macro specialises a Qt template, which has to
// happen at global scope.
Q_DECLARE_METATYPE(Op)

class TestAccountOperations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Shared by the other tables that run over the six operations: their _data slots just call
    // this one, so a row added here joins those tests too.
    void operations_data()
    {
        QTest::addColumn<Op>("op");
        const QList<std::pair<const char *, Op>> ops = {
            {"display name", Op::displayName},    {"login", Op::login},
            {"phone code", Op::phoneCode},        {"verify old phone", Op::verifyOld},
            {"change phone", Op::changePhone},    {"delete account", Op::deleteAccount},
        };
        for (const auto &[name, op] : ops)
            QTest::newRow(name) << op;
    }

    // Success: one POST with the bearer token, the reply applied, the operation's message.
    void operations()
    {
        QFETCH(Op, op);
        ServiceFixture f;
        f.signIn();
        // Copied before prepare runs. The header check below therefore also shows that the
        // preparing steps of a phone change leave the token alone.
        const QString token = *f.store->token;
        const Inputs in = prepare(f, op);
        // Set after prepare, whose own calls write messages. An operation expected to end with no
        // message must have cleared this one.
        f.model->setMessage(u"旧消息"_s);
        // Drops the requests of prepare. For changePhone these include a post to the very path
        // counted below, so without this the count would be 2, not 1.
        f.service.clearRequests();

        QVERIFY(await(invoke(f.model.get(), op, in)));
        QVERIFY(!f.model->busy());

        const QList<LocalService::Request> sent = requestsTo(f.service, pathOf(op));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("POST"));
        QCOMPARE(sent.first().headers.value("authorization"), bearer(token));
        QCOMPARE(sent.first().headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(f.service.requests().size(), 1); // nothing is reloaded afterwards

        const auto message = f.model->message();
        switch (op) {
        case Op::displayName:
            QCOMPARE(message, std::nullopt);
            // The new name has to show up in both fields from the reply alone, as no reload
            // follows.
            QCOMPARE(f.model->profile()->customDisplayName, std::optional(u"新名字"_s));
            QCOMPARE(f.model->profile()->displayName, std::optional(u"新名字"_s));
            QCOMPARE(sent.first().json(), QJsonObject({{"displayName", u"新名字"_s}}));
            break;
        case Op::login:
            QCOMPARE(message, std::optional(u"账号信息已更新"_s));
            QCOMPARE(f.model->profile()->account, u"bob"_s);
            // A login change replaces the token: the store must hold a different one, and the
            // service must accept it.
            QVERIFY(*f.store->token != token);
            QVERIFY(f.service.isTokenValid(*f.store->token));
            QCOMPARE(f.service.findAccount(u"bob"_s)->password, newPassword);
            break;
        case Op::phoneCode:
            QCOMPARE(message, std::optional(u"验证码已发送，有效期 5 分钟。"_s));
            // The comparison covers the whole object, so a newPhone or proof key sent as null
            // would fail it.
            QCOMPARE(sent.first().json(), QJsonObject({{"flow", "sequential"}, {"side", "old"}}));
            // The service files codes by number and purpose; an entry here shows that the code
            // went to the old number.
            QVERIFY(!f.service.lastCode(ServiceFixture::phone, u"phone-old"_s).isEmpty());
            break;
        case Op::verifyOld:
            QCOMPARE(message, std::nullopt);
            QCOMPARE(sent.first().json(),
                     QJsonObject({{"flow", "sequential"}, {"step", "verify-old"}, {"code", in.code}}));
            break;
        case Op::changePhone:
            QCOMPARE(message, std::optional(u"手机号已更换。其他设备需要重新登录。"_s));
            // 13900000002 keeps 139 and 0002, and the four digits between them become asterisks.
            QCOMPARE(f.model->profile()->maskedPhone, std::optional(u"139****0002"_s));
            QCOMPARE(sent.first().json(), QJsonObject({{"flow", "sequential"},
                                                       {"step", "finish"},
                                                       {"newPhone", newPhone},
                                                       {"proof", in.proof},
                                                       {"code", in.code}}));
            QVERIFY(*f.store->token != token);
            break;
        case Op::deleteAccount:
            QCOMPARE(message, std::optional(u"账号已删除。"_s));
            // The confirming account name is checked in the model and does not travel; only the
            // password does.
            QCOMPARE(sent.first().json(), QJsonObject({{"currentPassword", ServiceFixture::password}}));
            QCOMPARE(f.model->profile(), std::nullopt);
            QCOMPARE(f.store->token, std::nullopt);
            // Deleting the account signs the model out as well, so the profile, the stored token
            // and the tasks must go together.
            QVERIFY(f.model->tasks().isEmpty());
            QVERIFY(!f.model->restoringSession());
            QCOMPARE(f.service.findAccount(ServiceFixture::account), nullptr);
            break;
        }
    }

    void refusedByTheService_data() { operations_data(); }

    // An error status: false, the service's words, still signed in with the same token.
    void refusedByTheService()
    {
        QFETCH(Op, op);
        ServiceFixture f;
        f.signIn();
        const QString token = *f.store->token;
        const std::optional<OrvProfile> profile = f.model->profile();
        // The scripted reply stands in for the service's own handling, so the default code and
        // proof are never judged.
        f.service.scriptNext("POST", pathOf(op), orvtest::failureReply(403, "这次不行。"));

        QVERIFY(!await(invoke(f.model.get(), op, {})));
        QCOMPARE(f.model->message(), std::optional(u"这次不行。"_s));
        QCOMPARE(f.model->profile(), profile);
        QCOMPARE(f.store->token, std::optional(token));
        QVERIFY(!f.model->busy());

        // The token in memory is the same one too.
        f.service.clearRequests();
        // Comparing the store is not enough, since the model could send another token than the
        // stored one; the header of a further request shows what it really uses.
        QVERIFY(await(f.model->refresh()));
        QCOMPARE(f.service.requests().first().headers.value("authorization"), bearer(token));
    }

    void unauthorised_data() { operations_data(); }

    // HTTP 401 ends the session and shows the service's text (or the fallback).
    void unauthorised()
    {
        QFETCH(Op, op);
        ServiceFixture f;
        f.signIn();
        LocalService::Reply reply;
        reply.status = 401;
        // An empty object carries no text from the service, which is what brings up the fallback
        // message checked below.
        reply.body = "{}";
        f.service.scriptNext("POST", pathOf(op), reply);

        QVERIFY(!await(invoke(f.model.get(), op, {})));
        QCOMPARE(f.model->profile(), std::nullopt);
        QCOMPARE(f.store->token, std::nullopt);
        QCOMPARE(f.model->message(), std::optional(u"请求失败"_s));
        QVERIFY(!f.model->busy());
    }

    void withoutAToken_data() { operations_data(); }

    // Nobody is signed in here. The operation has to give up before it sends a request and before
    // it touches the message.
    void withoutAToken()
    {
        QFETCH(Op, op);
        ServiceFixture f;
        f.model->setMessage(u"旧消息"_s);
        QVERIFY(!await(invoke(f.model.get(), op, {})));
        QCOMPARE(f.service.requests().size(), 0);
        QCOMPARE(f.model->message(), std::optional(u"旧消息"_s));
        QVERIFY(!f.model->busy());
    }

    void waitsForARunningOperation_data() { operations_data(); }

    // Started while another operation holds the gate, it waits for it and then runs.
    void waitsForARunningOperation()
    {
        QFETCH(Op, op);
        // Declared ahead of the fixture, so it is destroyed after the model whose sleeps it
        // controls.
        orvtest::ManualSleeps clock;
        OrvModel::Timing timing;
        timing.sleep = clock.sleep();
        ServiceFixture f(timing);
        f.signIn();
        // Holding the reply to the refresh keeps the model busy until releaseHeld, which fixes the
        // order of events without real delays.
        f.service.scriptNext("GET", "v1/tasks", orvtest::heldReply());
        auto running = f.model->refresh();
        QVERIFY(waitForRequests(f.service, "GET", "v1/tasks"));
        QVERIFY(f.model->busy());

        // It waits in its poll, and after each poll waits again: nothing goes out meanwhile.
        auto waiting = invoke(f.model.get(), op, {});
        // A QCoro task starts at once and runs to its first suspension, so the sleep of its poll
        // is already pending when invoke returns.
        QCOMPARE(clock.pending(), 1);
        clock.elapse();
        // The poll found the model still busy and went back to sleep. The retrying macro processes
        // events meanwhile, in case the coroutine resumes through the event loop.
        QTRY_COMPARE_WITH_TIMEOUT(clock.pending(), 1, orvtest::patienceMs);
        QCOMPARE(countRequests(f.service, "POST", pathOf(op)), 0);

        // A failure with a text of its own makes the default inputs irrelevant and proves that the
        // final message came from this operation, not from the refresh.
        f.service.scriptNext("POST", pathOf(op), orvtest::failureReply(400, "稍后"));
        f.service.releaseHeld();
        QVERIFY(await(std::move(running)));
        // The gate is free now, but the operation only notices when its current sleep ends, so one
        // more elapse is needed.
        clock.elapse();
        QVERIFY(!await(std::move(waiting)));
        QCOMPARE(countRequests(f.service, "POST", pathOf(op)), 1);
        // The operation's request being the last one shows that it ran after the refresh had
        // finished.
        QCOMPARE(f.service.requests().last().path, pathOf(op));
        QCOMPARE(f.model->message(), std::optional(u"稍后"_s));
    }

    void stoppedWhileWaiting_data() { operations_data(); }

    void stoppedWhileWaiting()
    {
        QFETCH(Op, op);
        // Uses short real intervals in place of the manual clock, so the waiting poll ends by
        // itself within milliseconds.
        ServiceFixture f({std::chrono::milliseconds(5), std::chrono::milliseconds(5)});
        f.signIn();
        f.service.scriptNext("GET", "v1/tasks", orvtest::heldReply());
        auto running = f.model->refresh();
        QVERIFY(waitForRequests(f.service, "GET", "v1/tasks"));

        std::stop_source stop;
        auto waiting = invoke(f.model.get(), op, {}, stop.get_token());
        // The stop comes while the refresh is still held. Releasing first would free the gate and
        // let the operation run before it saw the stop.
        stop.request_stop();
        QVERIFY(!await(std::move(waiting)));
        f.service.releaseHeld();
        QVERIFY(await(std::move(running)));
        QCOMPARE(countRequests(f.service, "POST", pathOf(op)), 0);
        // Being stopped is not reported as an error: false is the only sign of it.
        QCOMPARE(f.model->message(), std::nullopt);
    }

    void updateLoginSendsOnlyWhatWasGiven_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("keys");

        // An empty string means that the value was not given. The key lists are in alphabetical
        // order because QJsonObject::keys() returns them sorted.
        QTest::newRow("current password only") << QString() << QString() << QStringList{"currentPassword"};
        QTest::newRow("new account") << u"bob"_s << QString() << QStringList{"account", "currentPassword"};
        QTest::newRow("new password") << QString() << newPassword << QStringList{"currentPassword", "newPassword"};
        QTest::newRow("both") << u"bob"_s << newPassword
                              << QStringList{"account", "currentPassword", "newPassword"};
        // Two spaces are not empty, so the account key is sent, untrimmed; judging it is left to
        // the service.
        QTest::newRow("account of spaces") << u"  "_s << QString() << QStringList{"account", "currentPassword"};
    }

    void updateLoginSendsOnlyWhatWasGiven()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QStringList, keys);
        ServiceFixture f;
        f.signIn();
        const QString current = u" "_s + ServiceFixture::password; // sent as typed, so refused
        // The result is ignored, because only the body that went out matters here.
        await(f.model->updateLogin(account, current, password));

        const QList<LocalService::Request> sent = requestsTo(f.service, u"v1/schedule/account"_s);
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = sent.first().json();
        QCOMPARE(body.keys(), keys);
        QCOMPARE(body.value(u"currentPassword").toString(), current);
        if (!account.isEmpty())
            QCOMPARE(body.value(u"account").toString(), account);
        if (!password.isEmpty())
            QCOMPARE(body.value(u"newPassword").toString(), password);
    }

    // Lists the two operations that replace the token while the user stays signed in.
    void newTokenServesTheNextRequest_data()
    {
        QTest::addColumn<Op>("op");
        QTest::newRow("login") << Op::login;
        QTest::newRow("change phone") << Op::changePhone;
    }

    void newTokenServesTheNextRequest()
    {
        QFETCH(Op, op);
        ServiceFixture f;
        f.signIn();
        const QString old = *f.store->token;
        const Inputs in = prepare(f, op);
        QVERIFY(await(invoke(f.model.get(), op, in)));

        const QString fresh = *f.store->token;
        QVERIFY(fresh != old);
        // The service has dropped the old token, so a model still sending it would fail the
        // refresh below.
        QVERIFY(!f.service.isTokenValid(old));
        f.service.clearRequests();
        QVERIFY(await(f.model->refresh()));
        QCOMPARE(f.service.requests().size(), 1);
        QCOMPARE(f.service.requests().first().headers.value("authorization"), bearer(fresh));
        QVERIFY(f.model->profile());
    }

    void phoneCodeNotSent()
    {
        ServiceFixture f;
        f.signIn();
        LocalService::Reply reply;
        // The refusal lies in the body's ok field; the model has to read it and show its own text.
        reply.body = "{\"ok\":false}";
        f.service.scriptNext("POST", u"v1/schedule/phone-change/challenge"_s, reply);
        QVERIFY(!await(f.model->sendPhoneChangeCode(u"new"_s, newPhone, u"p-1"_s)));
        QCOMPARE(f.model->message(), std::optional(u"验证码未能发送，请重试。"_s));
        const QJsonObject body = requestsTo(f.service, u"v1/schedule/phone-change/challenge"_s).first().json();
        // The new side carries the number and the proof from the first step, unlike the old side,
        // which sends neither.
        QCOMPARE(body, QJsonObject({{"flow", "sequential"}, {"side", "new"}, {"newPhone", newPhone}, {"proof", "p-1"}}));
    }

    void verifyOldPhoneAnsweredWithNull()
    {
        ServiceFixture f;
        f.signIn();
        QVERIFY(await(f.model->sendPhoneChangeCode(u"old"_s, std::nullopt, std::nullopt)));
        // Switched on after the code was sent, so the code itself is valid and the null answer is
        // the only thing out of the ordinary.
        f.service.setVerifyOldRepliesNull(true);
        const QString code = f.service.lastCode(ServiceFixture::phone, u"phone-old"_s);

        const std::optional<OrvPhoneProof> proof = await(f.model->verifyOriginalPhone(code));
        QCOMPARE(proof.has_value(), false);
        // The message that announced the sent code is gone, and no error has taken its place.
        QCOMPARE(f.model->message(), std::nullopt);
        QVERIFY(f.model->profile());
    }

    void verifyOldPhoneGivesTheProof()
    {
        ServiceFixture f;
        f.signIn();
        QVERIFY(await(f.model->sendPhoneChangeCode(u"old"_s, std::nullopt, std::nullopt)));
        const QString code = f.service.lastCode(ServiceFixture::phone, u"phone-old"_s);
        const std::optional<OrvPhoneProof> proof = await(f.model->verifyOriginalPhone(code));
        QVERIFY(proof);
        QVERIFY(!proof->proof.isEmpty());
        QCOMPARE(proof->expiresIn, LocalService::proofLifetimeSeconds);
    }

    void deleteAccountOfAnotherName()
    {
        ServiceFixture f;
        f.signIn();
        f.model->setMessage(u"旧消息"_s);
        QVERIFY(!await(f.model->deleteAccount(ServiceFixture::password, u"mallory"_s)));
        // The names are compared exactly: the same account in capitals is refused as well.
        QVERIFY(!await(f.model->deleteAccount(ServiceFixture::password, ServiceFixture::account.toUpper())));
        QCOMPARE(f.service.requests().size(), 0);
        QCOMPARE(f.model->message(), std::optional(u"旧消息"_s));
        QVERIFY(f.model->profile());
    }

    void deleteAccountWithAWrongPassword()
    {
        ServiceFixture f;
        f.signIn();
        const QString token = *f.store->token;
        // Nothing is scripted here: the service checks the password itself, and both sides must
        // keep the account and its token.
        QVERIFY(!await(f.model->deleteAccount(u"wrong-password"_s, ServiceFixture::account)));
        QCOMPARE(f.model->profile()->account, ServiceFixture::account);
        QCOMPARE(f.store->token, std::optional(token));
        QVERIFY(f.service.findAccount(ServiceFixture::account));
        QVERIFY(f.service.isTokenValid(token));
        QCOMPARE(f.model->message(), std::optional(u"当前密码不正确。"_s));
    }

    void deleteAccountNotConfirmed()
    {
        ServiceFixture f;
        f.signIn();
        f.model->setMessage(u"旧消息"_s);
        LocalService::Reply reply;
        reply.body = "{\"ok\":false}";
        f.service.scriptNext("POST", u"v1/schedule/account/delete"_s, reply);
        QVERIFY(!await(f.model->deleteAccount(ServiceFixture::password, ServiceFixture::account)));
        QVERIFY(f.model->profile());
        QVERIFY(f.store->token);
        // Here ok:false yields only false and the earlier message stays, whereas an unsent phone
        // code brings a message of its own.
        QCOMPARE(f.model->message(), std::optional(u"旧消息"_s));
    }

private:
    // Takes an operation through the steps the service needs before it can succeed.
    static Inputs prepare(ServiceFixture &f, Op op)
    {
        Inputs in;
        if (op != Op::verifyOld && op != Op::changePhone)
            return in;
        // The order is fixed: code to the old number, proof for that code, then a code to the new
        // number, which needs the proof. qFatal is used because QVERIFY returns without a value
        // and so cannot stand in a function that returns Inputs.
        if (!await(f.model->sendPhoneChangeCode(u"old"_s, std::nullopt, std::nullopt)))
            qFatal("the old number got no code");
        in.code = f.service.lastCode(ServiceFixture::phone, u"phone-old"_s);
        if (op == Op::verifyOld)
            return in;
        const std::optional<OrvPhoneProof> proof = await(f.model->verifyOriginalPhone(in.code));
        if (!proof || !await(f.model->sendPhoneChangeCode(u"new"_s, newPhone, proof->proof)))
            qFatal("the phone change could not reach its last step");
        in.proof = proof->proof;
        // Replaces the old number's code, already spent on the proof; the last step takes the new
        // number's code.
        in.code = f.service.lastCode(newPhone, u"phone-new"_s);
        return in;
    }
};

// The tests need an event loop for network replies and coroutines, but no GUI.
QTEST_GUILESS_MAIN(TestAccountOperations)
#include "tst_account_operations.moc"
