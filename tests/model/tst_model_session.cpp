/*
 * Follows a session from its restore or sign-in to its end and checks that the model's profile,
 * the stored token and the requests sent agree at each step. A new model is in the restoring
 * state, and restoreSavedSession() either loads the account with the saved token or leaves that
 * state for the sign-in screen. Tests that sign in by hand therefore run it first on an empty
 * store. A load that fails without a refusal keeps both the token and the restoring state, so
 * calling restoreSavedSession() again is the retry.
 */
#include "test_support.h"

#include <QTest>

using orvtest::await;
using orvtest::countRequests;
using orvtest::ServiceFixture;
using orvtest::waitForRequests;

namespace {

const QString connectionFailed = QStringLiteral("暂时无法连接，请稍后重试。");

// Used both to send the credentials and to compare them with the body that arrived, so the two
// cannot drift apart.
QJsonObject passwordBody(const QString &password)
{
    return QJsonObject{{"account", ServiceFixture::account}, {"password", password}};
}

} // namespace

// Lets the enum travel through QTest::addColumn and QFETCH, which store values in a QVariant. The
// macro has to stand at global scope.
Q_DECLARE_METATYPE(OrvModel::SessionEnd)

class TestModelSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void restoreWithoutATokenSignsOut()
    {
        ServiceFixture f;
        // The state is set before anyone asks for a restore, so it covers the time until the store
        // has been read.
        QVERIFY(f.model->restoringSession());
        await(f.model->restoreSavedSession());
        QVERIFY(!f.model->restoringSession());
        // The store was asked once and had nothing, which is enough to end the restoring state
        // without a request.
        QCOMPARE(f.store->reads, 1);
        QCOMPARE(f.service.requests().size(), 0);
    }

    void restoreWithATokenSignsIn()
    {
        ServiceFixture f;
        // A token the service accepts, placed straight into the store as an earlier run would have
        // left it.
        f.store->token = f.service.issueToken(ServiceFixture::account);
        await(f.model->restoreSavedSession());
        QVERIFY(!f.model->restoringSession());
        QCOMPARE(f.model->profile()->account, ServiceFixture::account);

        // Signed in: activating again sends nothing and reads nothing.
        f.service.clearRequests();
        await(f.model->restoreSavedSession());
        QCOMPARE(f.service.requests().size(), 0);
        QCOMPARE(f.store->reads, 1);
    }

    void overlappingRestoresShareOne()
    {
        ServiceFixture f;
        f.store->token = f.service.issueToken(ServiceFixture::account);
        LocalService::Reply slow;
        // The reply is held back but carries the service's real answer instead of a scripted body,
        // so the restore can still succeed after the release.
        slow.hold = true;
        slow.passThrough = true;
        f.service.scriptNext("GET", "v1/tasks", slow);
        auto first = f.model->restoreSavedSession();
        QVERIFY(waitForRequests(f.service, "GET", "v1/tasks"));
        // Started while the first restore is in flight. It has to join that one: a return at once
        // would find no profile below, and a restore of its own would add a read and a request.
        auto second = f.model->restoreSavedSession();
        f.service.releaseHeld();
        await(std::move(second));
        QVERIFY(f.model->profile());
        await(std::move(first));
        QCOMPARE(f.store->reads, 1);
        QCOMPARE(countRequests(f.service, "GET", "v1/tasks"), 1);
    }

    void rejectedTokenEndsOnSignIn()
    {
        ServiceFixture f;
        // The service never issued this token, so the load is refused. The store is emptied, the
        // restoring state ends and a message says why.
        f.store->token = QStringLiteral("revoked");
        await(f.model->restoreSavedSession());
        QVERIFY(!f.model->restoringSession());
        QCOMPARE(f.model->profile(), std::nullopt);
        QVERIFY(f.model->message().has_value());
        QCOMPARE(f.store->token, std::nullopt);
    }

    void failedRestoreKeepsTheTokenForARetry()
    {
        ServiceFixture f;
        f.store->token = f.service.issueToken(ServiceFixture::account);
        f.service.scriptNext("GET", "v1/tasks", orvtest::droppedReply());
        await(f.model->restoreSavedSession());
        // A dropped connection says nothing about the token, so the model stays in the restoring
        // state instead of asking for a sign-in.
        QVERIFY(f.model->restoringSession());
        QCOMPARE(f.model->message(), std::optional<QString>(connectionFailed));
        QCOMPARE(f.model->profile(), std::nullopt);

        f.store->token.reset(); // the retry uses the token in memory
        f.service.stopDroppingResends();
        await(f.model->restoreSavedSession());
        QVERIFY(f.model->profile());
        QVERIFY(!f.model->restoringSession());
        QCOMPARE(f.model->message(), std::nullopt);
        // Still one read after two attempts, which confirms that the retry did not go back to the
        // store.
        QCOMPARE(f.store->reads, 1);
    }

    void restoreWhileBusyDoesNothing()
    {
        ServiceFixture f;
        // The final true holds the reply, which keeps sendCode() in flight until releaseHeld().
        f.service.scriptNext("POST", "v1/challenges", LocalService::Reply{200, "{\"ok\":true}", {}, 0, true});
        auto code = f.model->sendCode(ServiceFixture::phone, "login");
        // Busy is already set when the call returns, before the request has reached the service.
        QVERIFY(f.model->busy());
        await(f.model->restoreSavedSession());
        // The restore was skipped, not failed: the store was not read and the state is unchanged,
        // so a later call can still do the work.
        QVERIFY(f.model->restoringSession());
        QCOMPARE(f.store->reads, 0);
        QVERIFY(waitForRequests(f.service, "POST", "v1/challenges"));
        f.service.releaseHeld();
        QVERIFY(await(std::move(code)));
    }

    void signInByPassword()
    {
        ServiceFixture f;
        await(f.model->restoreSavedSession());
        await(f.model->authenticate("v1/login/password", passwordBody(ServiceFixture::password)));
        QCOMPARE(f.model->profile()->account, ServiceFixture::account);
        QVERIFY(!f.model->restoringSession());
        QVERIFY(f.store->token && f.service.isTokenValid(*f.store->token));
        // The restore above sent nothing, so the first recorded request is the sign-in. It has no
        // authorization header, as there is no token yet; the last request carries the new one.
        const LocalService::Request login = f.service.requests().constFirst();
        QVERIFY(!login.hasHeader("authorization"));
        QCOMPARE(login.json(), passwordBody(ServiceFixture::password));
        QCOMPARE(f.service.requests().constLast().headers.value("authorization"), "Bearer " + f.store->token->toUtf8());
    }

    void signInFailures()
    {
        ServiceFixture f;
        await(f.model->restoreSavedSession());
        // A refused sign-in leaves the restoring state off and the profile empty, unlike the
        // failed load that follows.
        await(f.model->authenticate("v1/login/password", passwordBody("wrong-password")));
        QCOMPARE(f.model->profile(), std::nullopt);
        QVERIFY(!f.model->restoringSession());
        QVERIFY(f.model->message() && !f.model->message()->isEmpty());

        // The service accepts the credentials but the first load fails: restore failed, token kept.
        f.service.scriptNext("GET", "v1/tasks", {500, R"({"error":"服务维护中"})"});
        // Only the GET after the sign-in fails here, so the new token is already in the store when
        // the message appears.
        await(f.model->authenticate("v1/login/password", passwordBody(ServiceFixture::password)));
        QVERIFY(f.model->restoringSession());
        QCOMPARE(f.model->message(), std::optional<QString>(QStringLiteral("服务维护中")));
        QVERIFY(f.store->token);
        // The scripted 500 has been used up, so the retry loads the account with the kept token
        // and needs no password.
        await(f.model->restoreSavedSession());
        QVERIFY(f.model->profile());
    }

    void signInByCodeAndReset()
    {
        ServiceFixture f;
        await(f.model->restoreSavedSession());
        QVERIFY(await(f.model->sendCode(ServiceFixture::phone, "login")));
        QCOMPARE(f.model->message(), std::optional<QString>(QStringLiteral("验证码请求已提交，请以手机实际收到的短信为准。")));
        const QString code = f.service.lastCode(ServiceFixture::phone, "login");
        await(f.model->authenticate("v1/login/code", QJsonObject{{"phone", ServiceFixture::phone}, {"code", code}}));
        QVERIFY(f.model->profile());

        // A second fixture brings its own service and store, so the reset starts without the
        // session created above.
        ServiceFixture g;
        await(g.model->restoreSavedSession());
        QVERIFY(await(g.model->sendCode(ServiceFixture::phone, "reset")));
        QVERIFY(await(g.model->resetPassword(ServiceFixture::phone, g.service.lastCode(ServiceFixture::phone, "reset"),
                                             "new-password-1")));
        QCOMPARE(g.model->message(),
                 std::optional<QString>(QStringLiteral("密码已重设，请用原账号和新密码登录。其他设备需要重新登录。")));
        // A reset does not sign in. The session begins only with the sign-in below, which uses the
        // new password.
        QCOMPARE(g.model->profile(), std::nullopt);
        await(g.model->authenticate("v1/login/password", passwordBody("new-password-1")));
        QVERIFY(g.model->profile());
    }

    // A 200 whose ok is false means that no code was sent. The call returns false and leaves the
    // old message, since the reply has no text to show.
    void codeRequestRefusedByTheService()
    {
        ServiceFixture f;
        f.model->setMessage(QStringLiteral("旧消息"));
        f.service.scriptNext("POST", "v1/challenges", {200, R"({"ok":false})"});
        QCOMPARE(await(f.model->sendCode(ServiceFixture::phone, "login")), false);
        QCOMPARE(f.model->message(), std::optional<QString>(QStringLiteral("旧消息")));
    }

    void logOut_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("message");
        // Status 0 means that nothing is scripted and the service gives its usual answer.
        QTest::newRow("accepted") << 0 << QByteArray() << false << QString();
        // Unlike sendCode(), the log-out does not look at ok: a 200 is enough to end the session.
        QTest::newRow("ok false still signs out") << 200 << QByteArray(R"({"ok":false})") << false << QString();
        // The service may still hold the session after a 500, so the profile stays and the user
        // can try again.
        QTest::newRow("500 keeps the session") << 500 << QByteArray("oops") << true << "请求失败";
        QTest::newRow("500 with text") << 500 << QByteArray(R"({"error":"稍后再试"})") << true << "稍后再试";
        QTest::newRow("401 signs out") << 401 << QByteArray(R"({"error":"登录已过期"})") << false << "登录已过期";
    }

    void logOut()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, signedIn);
        QFETCH(QString, message);
        ServiceFixture f;
        f.signIn();
        if (status)
            f.service.scriptNext("POST", "v1/logout", {status, body});
        await(f.model->logOut());
        QCOMPARE(f.model->profile().has_value(), signedIn);
        QCOMPARE(f.model->message(), message.isEmpty() ? std::nullopt : std::optional<QString>(message));
        const LocalService::Request request = f.service.requests().constFirst();
        // The log-out is a POST without a body, so it must not announce a content type either.
        QVERIFY(request.body.isEmpty());
        QVERIFY(!request.hasHeader("content-type"));
        // Matters only in the rows that keep the session: a failed log-out must not put the model
        // back into the restoring state.
        QVERIFY(!signedIn || !f.model->restoringSession());
    }

    // Whoever keeps per-account data reads why the session ended: a chosen end drops it, whatever
    // the service answered; only a session the service refused on its own keeps it.
    void sessionEndTellsAChosenEndFromARefusal_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<OrvModel::SessionEnd>("reason");
        QTest::newRow("sign-out accepted") << "logout" << OrvModel::SessionEnd::signedOut;
        QTest::newRow("sign-out whose token was refused") << "logout 401" << OrvModel::SessionEnd::signedOut;
        QTest::newRow("account deleted") << "delete" << OrvModel::SessionEnd::accountDeleted;
        QTest::newRow("background reload refused") << "reload 401" << OrvModel::SessionEnd::refused;
        QTest::newRow("task change refused") << "add 401" << OrvModel::SessionEnd::refused;
    }

    void sessionEndTellsAChosenEndFromARefusal()
    {
        QFETCH(QString, ending);
        QFETCH(OrvModel::SessionEnd, reason);
        ServiceFixture f;
        f.signIn();
        const LocalService::Reply refused{401, R"({"error":"登录已过期"})"};
        // The reason is read while the profile goes, as the keepers of per-account data read it.
        std::optional<OrvModel::SessionEnd> seen;
        // This pins an order inside the model: the reason has to be set before profileChanged is
        // emitted, or a listener would read a stale value.
        QObject::connect(f.model.get(), &OrvModel::profileChanged, f.model.get(), [&] {
            if (!f.model->profile())
                seen = f.model->lastSessionEnd();
        });
        if (ending == "logout" || ending == "logout 401") {
            // Both log-out rows expect signedOut: a 401 to the user's own sign-out does not turn
            // it into a refusal.
            if (ending == "logout 401")
                f.service.scriptNext("POST", "v1/logout", refused);
            await(f.model->logOut());
        } else if (ending == "delete") {
            QVERIFY(await(f.model->deleteAccount(ServiceFixture::password, ServiceFixture::account)));
        } else if (ending == "reload 401") {
            f.service.scriptNext("GET", "v1/tasks", refused);
            // A quiet reload that is refused ends the session just as a task change does, though
            // the user asked for neither.
            await(f.model->refresh(true));
        } else {
            f.service.scriptNext("POST", "v1/tasks", refused);
            QVERIFY(!await(f.model->add(QStringLiteral("写周报"), QStringLiteral("2026-03-31"), PlanScope::daily)));
        }
        QVERIFY(!f.model->profile());
        // seen stays empty if profileChanged never came with the profile gone, so a missing signal
        // fails here as well.
        QCOMPARE(seen, std::optional<OrvModel::SessionEnd>(reason));
        QCOMPARE(f.model->lastSessionEnd(), reason);
        QCOMPARE(f.store->token, std::nullopt);
    }

    void logOutWithoutATokenSendsNothing()
    {
        ServiceFixture f;
        // Without a token there is no session to end on the service, so the call finishes without
        // a request.
        await(f.model->logOut());
        QCOMPARE(f.service.requests().size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestModelSession)
#include "tst_model_session.moc"
