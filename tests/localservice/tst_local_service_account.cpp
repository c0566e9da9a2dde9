// Account settings of the local service: display name, login change with token rotation, the
// two-step phone change and account deletion.

#include "local_service_test_base.h"

// The tests share a pattern: take one or two tokens for alice, change or try to change a setting
// over HTTP, then check which tokens survive. A successful change of login or phone replaces all
// of the account's tokens by one new token, a refused one leaves them alone, and deletion revokes
// them for good.
class TestLocalServiceAccount : public LocalServiceTestBase
{
    Q_OBJECT

private Q_SLOTS:
    void init() { startService(); }
    void cleanup() { stopService(); }

    void displayName();
    void loginChange_data();
    void loginChange();
    void loginChangeRefusals();
    void phoneChange();
    void phoneChangeRefusals();
    void verifyOldCanAnswerNull();
    void accountDeletion();
};

// Sets a custom name, tries one that is too long and then clears it, comparing whole JSON objects
// so that an unexpected extra key fails as well.
void TestLocalServiceAccount::displayName()
{
    const QString token = aliceToken();
    Result result = post(QStringLiteral("v1/schedule/display-name"), {{"displayName", " 小艾 "}}, token);
    QCOMPARE(result.status, 200);
    // The name was sent with a space on each side and comes back trimmed. The extra parentheses
    // keep the commas inside the braces from splitting the macro's arguments.
    QCOMPARE(result.json(), (QJsonObject{{"account", "alice"}, {"displayName", "小艾"},
                                         {"customDisplayName", "小艾"}, {"maskedPhone", "138****1111"}}));
    // Reads the profile again with a separate request, which shows that the name was stored and
    // not just echoed.
    QCOMPARE(snapshot().value("profile").toObject(), result.json());

    QCOMPARE(post(QStringLiteral("v1/schedule/display-name"), {{"displayName", QString(41, 'x')}}, token).status,
             400);
    // A name of nothing but spaces removes the custom one: displayName falls back to "alice" and
    // the customDisplayName key disappears.
    result = post(QStringLiteral("v1/schedule/display-name"), {{"displayName", "  "}}, token);
    QCOMPARE(result.status, 200);
    QCOMPARE(result.json(), (QJsonObject{{"account", "alice"}, {"displayName", "alice"},
                                         {"maskedPhone", "138****1111"}}));
}

// The account and password columns are the credentials that must work afterwards, so a value
// missing from the body is expected to keep its old setting. The bodies lack currentPassword,
// which loginChange() adds to each of them.
void TestLocalServiceAccount::loginChange_data()
{
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");

    QTest::newRow("account and password") << QJsonObject{{"account", "alicia"}, {"newPassword", "another-pass"}}
                                          << "alicia" << "another-pass";
    QTest::newRow("account only") << QJsonObject{{"account", "alicia"}} << "alicia" << "secret-123";
    QTest::newRow("password only") << QJsonObject{{"newPassword", "another-pass"}} << "alice" << "another-pass";
    // Even a request that changes nothing is accepted, and it replaces the tokens like the other
    // rows.
    QTest::newRow("nothing new") << QJsonObject{} << "alice" << "secret-123";
}

void TestLocalServiceAccount::loginChange()
{
    QFETCH(QJsonObject, body);
    QFETCH(QString, account);
    QFETCH(QString, password);

    const QString before = aliceToken();
    // Stands for a second session that takes no part in the change but has to be signed out by it.
    const QString otherDevice = aliceToken();
    body.insert("currentPassword", "secret-123");
    const Result result = post(QStringLiteral("v1/schedule/account"), body, before);
    QCOMPARE(result.status, 200);
    const QString token = result.json().value("token").toString();
    QVERIFY(m_service->isTokenValid(token));
    QVERIFY(token != before);
    QVERIFY(!m_service->isTokenValid(before));
    QVERIFY(!m_service->isTokenValid(otherDevice));
    QCOMPARE(result.json().value("profile").toObject().value("account").toString(), account);
    QCOMPARE(send("GET", QStringLiteral("v1/tasks"), {}, token).status, 200);
    // Signing in with the expected pair checks what changed and what was kept in one go. In the
    // "account only" row, "alicia" must work with the old password.
    QCOMPARE(post(QStringLiteral("v1/login/password"), {{"account", account}, {"password", password}}).status, 200);
}

// All cases run against one service and one token, so a refusal that changed something after all
// would upset the checks that follow it.
void TestLocalServiceAccount::loginChangeRefusals()
{
    m_service->createAccount(QStringLiteral("bob"), QStringLiteral("bob-secret"), QStringLiteral("13900002222"));
    const QString token = aliceToken();
    // A current password that is wrong or empty gives 403, but leaving the key out gives 400. With
    // the right password, a taken name gives 409, while a blank name or a short new password gives
    // 400.
    const struct
    {
        QJsonObject body;
        int status;
    } cases[] = {
        {{{"currentPassword", "wrong-one"}, {"newPassword", "another-pass"}}, 403},
        {{{"currentPassword", ""}}, 403},
        {{{"currentPassword", "secret-123"}, {"account", "bob"}}, 409},
        {{{"currentPassword", "secret-123"}, {"account", "   "}}, 400},
        {{{"currentPassword", "secret-123"}, {"newPassword", "short"}}, 400},
        {{{"account", "alicia"}}, 400},
    };
    for (const auto &refused : cases) {
        const Result result = post(QStringLiteral("v1/schedule/account"), refused.body, token);
        QCOMPARE(result.status, refused.status);
        QVERIFY(!result.errorText().isEmpty());
        QVERIFY(m_service->isTokenValid(token));
    }
    // After all the refusals the account still has its old name and password.
    QVERIFY(m_service->findAccount(QStringLiteral("alice")));
    QCOMPARE(alice().password, QString("secret-123"));
}

// Walks through the four requests in their required order: a code to the old phone, that code
// exchanged for a proof, a code to the new phone on the strength of the proof, and finally the
// proof together with the new code.
void TestLocalServiceAccount::phoneChange()
{
    const QString token = aliceToken();
    const QString otherDevice = aliceToken();
    QSignalSpy issued(m_service, &LocalService::codeIssued);

    Result result = post(QStringLiteral("v1/schedule/phone-change/challenge"),
                         {{"flow", "sequential"}, {"side", "old"}}, token);
    QCOMPARE(result.status, 200);
    QCOMPARE(result.json(), (QJsonObject{{"ok", true}}));
    QCOMPARE(issued.size(), 1);
    // Codes are filed by phone and purpose, and the two sides of the change use separate purposes,
    // "phone-old" and "phone-new".
    QCOMPARE(issued.at(0).at(1).toString(), QString("phone-old"));
    const QString oldCode = m_service->lastCode(QStringLiteral("13800001111"), QStringLiteral("phone-old"));

    result = post(QStringLiteral("v1/schedule/phone-change"),
                  {{"flow", "sequential"}, {"step", "verify-old"}, {"code", oldCode}}, token);
    QCOMPARE(result.status, 200);
    // The proof shows that the old phone was verified. It is sent twice more, for the new phone's
    // challenge and for the finish, so the challenge must not use it up.
    const QString proof = result.json().value("proof").toString();
    QVERIFY(!proof.isEmpty());
    QCOMPARE(result.json().value("expiresIn").toInt(), 300);

    result = post(QStringLiteral("v1/schedule/phone-change/challenge"),
                  {{"flow", "sequential"}, {"side", "new"}, {"newPhone", "13900002222"}, {"proof", proof}}, token);
    QCOMPARE(result.status, 200);
    const QString newCode = m_service->lastCode(QStringLiteral("13900002222"), QStringLiteral("phone-new"));
    QCOMPARE(newCode.size(), 6);

    result = post(QStringLiteral("v1/schedule/phone-change"),
                  {{"flow", "sequential"}, {"step", "finish"}, {"newPhone", "13900002222"}, {"proof", proof},
                   {"code", newCode}},
                  token);
    QCOMPARE(result.status, 200);
    // The change signs out both earlier sessions, so the last request of this test has to use the
    // new token. With the old one it would fail for want of a session, not because of the proof.
    const QString fresh = result.json().value("token").toString();
    QVERIFY(m_service->isTokenValid(fresh));
    QVERIFY(!m_service->isTokenValid(token));
    QVERIFY(!m_service->isTokenValid(otherDevice));
    QCOMPARE(result.json().value("profile").toObject().value("maskedPhone").toString(), QString("139****2222"));
    QCOMPARE(alice().phone, QString("13900002222"));

    // The proof is used up.
    QCOMPARE(post(QStringLiteral("v1/schedule/phone-change/challenge"),
                  {{"flow", "sequential"}, {"side", "new"}, {"newPhone", "13700003333"}, {"proof", proof}}, fresh)
                 .status,
             403);
}

// Tries a wrong input at each step and goes on with the right one, which shows that a refusal does
// not cost the user the code or the proof obtained so far.
void TestLocalServiceAccount::phoneChangeRefusals()
{
    // Gives 13900002222 an owner, so that it can serve as the taken number further down.
    m_service->createAccount(QStringLiteral("bob"), QStringLiteral("bob-secret"), QStringLiteral("13900002222"));
    const QString token = aliceToken();
    const QString path = QStringLiteral("v1/schedule/phone-change");

    post(path + "/challenge", {{"flow", "sequential"}, {"side", "old"}}, token);
    const QString oldCode = m_service->lastCode(QStringLiteral("13800001111"), QStringLiteral("phone-old"));
    // Picks a second value in case the issued code happens to be "111111", so that the attempt is
    // wrong for certain.
    const QString wrong = oldCode == QLatin1String("111111") ? QStringLiteral("222222") : QStringLiteral("111111");
    Result result = post(path, {{"flow", "sequential"}, {"step", "verify-old"}, {"code", wrong}}, token);
    QCOMPARE(result.status, 400);
    QVERIFY(result.errorText().contains("验证码无效"));
    // The code is right here and only the flow name is not accepted. It stays unused, and the next
    // request exchanges it for the proof.
    QCOMPARE(post(path, {{"flow", "parallel"}, {"step", "verify-old"}, {"code", oldCode}}, token).status, 400);

    const QString proof = post(path, {{"flow", "sequential"}, {"step", "verify-old"}, {"code", oldCode}}, token)
                              .json().value("proof").toString();
    QVERIFY(!proof.isEmpty());
    // Each of the next three requests has one fault and its own status: an invented proof gives
    // 403, a taken number 409 and a malformed number 400.
    QCOMPARE(post(path + "/challenge",
                  {{"flow", "sequential"}, {"side", "new"}, {"newPhone", "13700003333"}, {"proof", "made-up"}}, token)
                 .status,
             403);
    QCOMPARE(post(path + "/challenge",
                  {{"flow", "sequential"}, {"side", "new"}, {"newPhone", "13900002222"}, {"proof", proof}}, token)
                 .status,
             409);
    QCOMPARE(post(path + "/challenge",
                  {{"flow", "sequential"}, {"side", "new"}, {"newPhone", "1370000"}, {"proof", proof}}, token)
                 .status,
             400);

    QCOMPARE(post(path + "/challenge",
                  {{"flow", "sequential"}, {"side", "new"}, {"newPhone", "13700003333"}, {"proof", proof}}, token)
                 .status,
             200);
    const QString newCode = m_service->lastCode(QStringLiteral("13700003333"), QStringLiteral("phone-new"));
    // Kept constant so that the same valid body can be sent after the clock has moved. The copy
    // below differs from it only in the code.
    const QJsonObject finish{{"flow", "sequential"}, {"step", "finish"}, {"newPhone", "13700003333"},
                             {"proof", proof}, {"code", newCode}};
    QJsonObject wrongCode = finish;
    wrongCode.insert("code", newCode == QLatin1String("111111") ? "222222" : "111111");
    QCOMPARE(post(path, wrongCode, token).status, 400);

    // The proof runs out after its lifetime.
    m_service->advanceClock(LocalService::proofLifetimeSeconds + 1);
    // The answer is 403, as for the invented proof, and not the 400 of a wrong code, so it is the
    // expired proof that stops the request.
    result = post(path, finish, token);
    QCOMPARE(result.status, 403);
    QVERIFY(!result.errorText().isEmpty());
    // A failed finish changes neither the sessions nor the phone number.
    QVERIFY(m_service->isTokenValid(token));
    QCOMPARE(alice().phone, QString("13800001111"));
}

// Switches the service to a mode in which a successful verify-old step answers with a bare JSON
// null and no proof. Clients that expect an object can be tested against it.
void TestLocalServiceAccount::verifyOldCanAnswerNull()
{
    m_service->setVerifyOldRepliesNull(true);
    const QString token = aliceToken();
    post(QStringLiteral("v1/schedule/phone-change/challenge"), {{"flow", "sequential"}, {"side", "old"}}, token);
    const QString code = m_service->lastCode(QStringLiteral("13800001111"), QStringLiteral("phone-old"));
    const Result result = post(QStringLiteral("v1/schedule/phone-change"),
                               {{"flow", "sequential"}, {"step", "verify-old"}, {"code", code}}, token);
    QCOMPARE(result.status, 200);
    // Compares the raw bytes because json() turns null into an empty object and could not tell the
    // two apart.
    QCOMPARE(result.body, QByteArray("null"));
    QCOMPARE(result.headers.value("content-type"), QByteArray("application/json"));
}

// Deletion asks for the current password on top of a valid token. The wrong password is tried
// first, while there is still an account and a session to show that nothing was lost.
void TestLocalServiceAccount::accountDeletion()
{
    const QString token = aliceToken();
    const QString otherDevice = aliceToken();
    Result result = post(QStringLiteral("v1/schedule/account/delete"), {{"currentPassword", "wrong-one"}}, token);
    QCOMPARE(result.status, 403);
    QVERIFY(!result.errorText().isEmpty());
    QVERIFY(m_service->isTokenValid(token));

    result = post(QStringLiteral("v1/schedule/account/delete"), {{"currentPassword", "secret-123"}}, token);
    QCOMPARE(result.status, 200);
    QCOMPARE(result.json(), (QJsonObject{{"ok", true}}));
    QVERIFY(!m_service->isTokenValid(token));
    QVERIFY(!m_service->isTokenValid(otherDevice));
    // From here on findAccount() returns null for this name, so alice() must no longer be called.
    QVERIFY(!m_service->findAccount(QStringLiteral("alice")));
    QCOMPARE(send("GET", QStringLiteral("v1/tasks"), {}, token).status, 401);
    // The old credentials now get the same 403 as an account that never existed.
    QCOMPARE(post(QStringLiteral("v1/login/password"), {{"account", "alice"}, {"password", "secret-123"}}).status,
             403);
}

QTEST_GUILESS_MAIN(TestLocalServiceAccount)
#include "tst_local_service_account.moc"
