/*
 * Drives the two-step phone change through its visible controls against a local service, on a
 * clock that moves when the test says so. A Fixture supplies model, token store, service and
 * clock, and a Screen built on it clicks, types and reads labels. The usual path is old code,
 * verification, new number, new code, confirmation; the proof returned by the verification ties
 * the two steps together and has a lifetime of its own. Tests script or hold single replies to
 * reach refusals, expiry during a request and destruction in mid-wait. The Fixture has to outlive
 * the Screen, which keeps references to it.
 */
#include "account_test_fixture.h"

#include "account/native_phone_change.h"

#include <QJsonDocument>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using accounttest::Fixture;

namespace {

const QString challengePath = u"v1/schedule/phone-change/challenge"_s;
const QString changePath = u"v1/schedule/phone-change"_s;
const QString newNumber = u"13900000002"_s;
const QString expiredText = u"验证已过期，请重新验证原手机号。"_s;
const QString codeSentText = u"验证码已发送，有效期 5 分钟。"_s;

using Shown = accounttest::Shown<NativePhoneChange>;

// A well-formed code that is not the one the service sent.
QString otherCode(const QString &code)
{
    // For a sent code of 123456 this gives 000000; for a sent 000000 it gives 111111. Either way
    // the result passes the form's six-digit rule, so it is the service that refuses it.
    return code == u"000000"_s ? u"111111"_s : u"000000"_s;
}

// A phone-change screen for alice on the fixture's hand-moved clock, with quick ticks and polls.
struct Screen : Shown
{
    Fixture &f;

    // The base is initialised before f, so make() has to work from the parameter and cannot use
    // the member.
    explicit Screen(Fixture &fixture) : Shown(make(fixture)), f(fixture) {}

    static std::unique_ptr<NativePhoneChange> make(Fixture &fixture)
    {
        NativePhoneChange::Timing timing;
        // These intervals are real milliseconds, while cool-downs and lifetimes are measured on
        // the fixture's clock. A jump of that clock therefore shows up in the screen within a few
        // milliseconds.
        timing.tick = std::chrono::milliseconds(5);
        timing.expiryCheck = std::chrono::milliseconds(5);
        timing.busyPoll = std::chrono::milliseconds(5);
        // The clock is captured by reference and read on each call, which is how f.advance()
        // reaches a screen that already exists.
        return std::make_unique<NativePhoneChange>(fixture.model.get(), [&fixture] { return fixture.clock; },
                                                   timing);
    }

    // Called straight after a click, this relies on the click raising sending() or saving() before
    // it returns; otherwise the wait would be over before the request began.
    void waitIdle() const { QTRY_VERIFY_WITH_TIMEOUT(!view->sending() && !view->saving(), orvtest::patienceMs); }

    // Step 1 done: a code to the bound number, typed and verified.
    void verifyOldNumber() const
    {
        click(u"oldCodeButton"_s);
        waitIdle();
        type(u"oldCodeField"_s, f.service.lastCode(Fixture::phone, u"phone-old"_s));
        click(u"continueButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(view->step(), 2, orvtest::patienceMs);
        // The step can change before the saving flag falls, and a click made in between could meet
        // a screen that is still busy.
        waitIdle();
    }

    // In step 2: the new number typed and a code sent to it.
    void sendNewCode(const QString &typed = newNumber) const
    {
        type(u"newPhoneField"_s, typed);
        click(u"newCodeButton"_s);
        waitIdle();
    }
};

} // namespace

class TestPhoneChange : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void numberAndCodeRules_data();
    void numberAndCodeRules();

    void wholeTwoStepPath();
    void cooldownsPerSide();
    void failuresKeepTheStep();
    void editingTheNewNumberDropsItsCode();
    void expiredProofReturnsToStepOne();
    void expiryWaitsForARunningRequest();
    void givenUpProofNeverExpires();
    void proofLifetimeIsClamped_data();
    void proofLifetimeIsClamped();
    void poppedWhileARequestRuns();
    void destroyedDuringAWait_data();
    void destroyedDuringAWait();
};

void TestPhoneChange::numberAndCodeRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("phone");
    QTest::addColumn<bool>("code");

    QTest::newRow("mobile number") << u"13912345678"_s << true << false;
    // Blanks around a number are forgiven, but blanks around a code are not: compare the row with
    // six digits and a space.
    QTest::newRow("spaces and newline around") << u" 13912345678\n"_s << true << false;
    // The country code is refused here, whereas SignInFlow::normalizedPhone takes a leading +86
    // off.
    QTest::newRow("country code") << u"+8613912345678"_s << false << false;
    QTest::newRow("second digit 2") << u"12912345678"_s << false << false;
    QTest::newRow("second digit 0") << u"10912345678"_s << false << false;
    QTest::newRow("ten digits") << u"1391234567"_s << false << false;
    QTest::newRow("twelve digits") << u"139123456789"_s << false << false;
    QTest::newRow("inner spaces") << u"139 1234 5678"_s << false << false;
    // Full-width digits count as digits in Unicode, so a check built on QChar::isDigit would let
    // this row and the full-width code through.
    QTest::newRow("full-width digits") << u"１３９１２３４５６７８"_s << false << false;
    QTest::newRow("six digits") << u"123456"_s << false << true;
    QTest::newRow("six digits and a space") << u"123456 "_s << false << false;
    QTest::newRow("five digits") << u"12345"_s << false << false;
    QTest::newRow("full-width code") << u"１２３４５６"_s << false << false;
}

void TestPhoneChange::numberAndCodeRules()
{
    QFETCH(QString, text);
    QFETCH(bool, phone);
    QFETCH(bool, code);
    // Both rules are applied to each text, so a row also shows that a number is not taken for a
    // code or the other way round.
    QCOMPARE(NativePhoneChange::isValidPhone(text), phone);
    QCOMPARE(NativePhoneChange::isAcceptableCode(text), code);
}

void TestPhoneChange::wholeTwoStepPath()
{
    Fixture f;
    // A copy, because the change replaces the token in the store and the old value is needed for
    // comparison at the end.
    const QString oldToken = *f.store->token;
    Screen s(f);
    QSignalSpy dismissed(s.view.get(), &NativePhoneChange::dismissRequested);

    QCOMPARE(s.text(u"phoneStepIndicator"_s), u"1 / 2"_s);
    QCOMPARE(s.text(u"phoneStepTitle"_s), u"验证原手机号"_s);
    QCOMPARE(s.text(u"oldPhoneLabel"_s), u"138****0001"_s);
    QCOMPARE(s.text(u"phoneExplanation"_s), u"验证原手机号后，才能换绑新号码。"_s);
    QCOMPARE(s.edit(u"oldCodeField"_s)->placeholderText(), u"输入 6 位验证码"_s);
    QCOMPARE(s.button(u"oldCodeButton"_s)->accessibleName(), u"获取原手机号验证码"_s);
    QVERIFY(!s.shown(u"newPhoneField"_s));
    QVERIFY(!s.shown(u"resetVerificationButton"_s));
    QVERIFY(!s.shown(u"phoneMessageLabel"_s));

    // Six digits typed before any code went out do not unlock the step.
    s.type(u"oldCodeField"_s, u"123456"_s);
    QVERIFY(!s.enabled(u"continueButton"_s));

    s.click(u"oldCodeButton"_s);
    s.waitIdle();
    QVERIFY(s.view->oldSent());
    QCOMPARE(f.requestsTo(challengePath).first().json(),
             QJsonObject({{u"flow"_s, u"sequential"_s}, {u"side"_s, u"old"_s}}));
    QCOMPARE(s.text(u"phoneMessageLabel"_s), codeSentText);
    // The 123456 typed before the request is still in the field, so the arrival of the code alone
    // unlocks the button.
    QVERIFY(s.enabled(u"continueButton"_s));
    s.type(u"oldCodeField"_s, f.service.lastCode(Fixture::phone, u"phone-old"_s) + u" "_s);
    QVERIFY(!s.enabled(u"continueButton"_s));
    s.type(u"oldCodeField"_s, f.service.lastCode(Fixture::phone, u"phone-old"_s));
    s.click(u"continueButton"_s);
    QTRY_COMPARE_WITH_TIMEOUT(s.view->step(), 2, orvtest::patienceMs);
    s.waitIdle();

    QCOMPARE(s.text(u"phoneStepIndicator"_s), u"2 / 2"_s);
    QCOMPARE(s.text(u"phoneStepTitle"_s), u"验证新手机号"_s);
    QCOMPARE(s.text(u"phoneExplanation"_s), u"换绑不影响日程和总结。其他设备需要重新登录。"_s);
    QCOMPARE(s.edit(u"newPhoneField"_s)->placeholderText(), u"新手机号（中国大陆）"_s);
    QCOMPARE(s.button(u"newCodeButton"_s)->accessibleName(), u"获取新手机号验证码"_s);
    QVERIFY(s.shown(u"resetVerificationButton"_s));
    QVERIFY(!s.shown(u"continueButton"_s));
    QVERIFY(!s.shown(u"phoneMessageLabel"_s)); // the verification cleared the message
    QVERIFY(s.edit(u"oldCodeField"_s)->text().isEmpty());
    // No number has been typed yet, so there is nothing to send a code to.
    QVERIFY(!s.enabled(u"newCodeButton"_s));

    s.sendNewCode(u"  "_s + newNumber + u" "_s);
    QVERIFY(s.view->newSent());
    const QJsonObject newSide = f.requestsTo(challengePath).last().json();
    // The service makes up the proof, so the test reads it from this request and then demands the
    // same value in the finishing one.
    const QString proof = newSide.value(u"proof"_s).toString();
    QVERIFY(!proof.isEmpty());
    QCOMPARE(newSide, QJsonObject({{u"flow"_s, u"sequential"_s},
                                   {u"side"_s, u"new"_s},
                                   {u"newPhone"_s, newNumber},
                                   {u"proof"_s, proof}}));
    QVERIFY(!s.enabled(u"confirmButton"_s));
    s.type(u"newCodeField"_s, f.service.lastCode(newNumber, u"phone-new"_s));
    QVERIFY(s.enabled(u"confirmButton"_s));
    s.click(u"confirmButton"_s);
    QTRY_COMPARE_WITH_TIMEOUT(dismissed.count(), 1, orvtest::patienceMs);

    // The first request to this path was the verification in step 1, so the confirmation is the
    // last one.
    QCOMPARE(f.requestsTo(changePath).last().json(),
             QJsonObject({{u"flow"_s, u"sequential"_s},
                          {u"step"_s, u"finish"_s},
                          {u"newPhone"_s, newNumber},
                          {u"proof"_s, proof},
                          {u"code"_s, f.service.lastCode(newNumber, u"phone-new"_s)}}));
    // The mask keeps the first three and last four digits: 13900000002 becomes 139****0002.
    QCOMPARE(f.model->profile()->maskedPhone, std::optional<QString>(u"139****0002"_s));
    QCOMPARE(f.model->message(), std::optional<QString>(u"手机号已更换。其他设备需要重新登录。"_s));
    QVERIFY(f.store->token && *f.store->token != oldToken);
    QVERIFY(f.service.isTokenValid(*f.store->token));
    QCOMPARE(f.service.findAccount(Fixture::account)->phone, newNumber);
    // Dismissal is asked for while saving() may still be true, so the test lets the request finish
    // before its objects are torn down.
    QTRY_VERIFY_WITH_TIMEOUT(!s.view->saving(), orvtest::patienceMs);
}

void TestPhoneChange::cooldownsPerSide()
{
    Fixture f;
    Screen s(f);
    s.click(u"oldCodeButton"_s);
    s.waitIdle();
    QCOMPARE(s.button(u"oldCodeButton"_s)->text(), u"60 秒"_s);
    QVERIFY(!s.enabled(u"oldCodeButton"_s));

    // From here the old side runs like this: sent at 0, 1 second left at 59, free at 60. The waits
    // are needed because the label follows on the next tick.
    f.advance(59);
    QTRY_COMPARE_WITH_TIMEOUT(s.button(u"oldCodeButton"_s)->text(), u"1 秒"_s, orvtest::patienceMs);
    QVERIFY(!s.enabled(u"oldCodeButton"_s));
    f.advance(1);
    QTRY_COMPARE_WITH_TIMEOUT(s.button(u"oldCodeButton"_s)->text(), u"获取验证码"_s, orvtest::patienceMs);
    QVERIFY(s.enabled(u"oldCodeButton"_s));

    // A second request starts a new cool-down; the new number's side knows nothing of it.
    s.click(u"oldCodeButton"_s);
    s.waitIdle();
    QCOMPARE(s.button(u"oldCodeButton"_s)->text(), u"60 秒"_s);
    s.type(u"oldCodeField"_s, f.service.lastCode(Fixture::phone, u"phone-old"_s));
    s.click(u"continueButton"_s);
    QTRY_COMPARE_WITH_TIMEOUT(s.view->step(), 2, orvtest::patienceMs);
    s.waitIdle();
    s.type(u"newPhoneField"_s, newNumber);
    QCOMPARE(s.button(u"newCodeButton"_s)->text(), u"获取验证码"_s);
    QVERIFY(s.enabled(u"newCodeButton"_s));
    s.click(u"newCodeButton"_s);
    s.waitIdle();
    // Both sides were sent at second 60 and the clock now stands at 90, so each has 30 seconds
    // left. The old side shows that again after the reset below.
    f.advance(30);
    QTRY_COMPARE_WITH_TIMEOUT(s.button(u"newCodeButton"_s)->text(), u"30 秒"_s, orvtest::patienceMs);

    // Going back to step 1 keeps both cool-downs running and empties everything else.
    s.click(u"resetVerificationButton"_s);
    QCOMPARE(s.view->step(), 1);
    QCOMPARE(s.button(u"oldCodeButton"_s)->text(), u"30 秒"_s);
    QVERIFY(!s.enabled(u"oldCodeButton"_s));
    QVERIFY(!s.view->oldSent() && !s.view->newSent());
    for (const QString &field : {u"oldCodeField"_s, u"newPhoneField"_s, u"newCodeField"_s})
        QVERIFY(s.edit(field)->text().isEmpty());
    QVERIFY(!s.shown(u"phoneMessageLabel"_s));
    // The notice about the sent code belonged to the abandoned attempt, so the reset also takes it
    // out of the model.
    QCOMPARE(f.model->message(), std::nullopt);
    // The new number's button is out of sight in step 1, so its cool-down is read from the
    // deadline itself.
    QCOMPARE(s.view->newRetryAt(), f.clock.addSecs(30));
}

void TestPhoneChange::failuresKeepTheStep()
{
    Fixture f;
    Screen s(f);
    // A refused code request leaves the button available at once.
    f.service.scriptNext("POST", challengePath, orvtest::failureReply(429, u"请求过于频繁"_s));
    s.click(u"oldCodeButton"_s);
    s.waitIdle();
    QVERIFY(!s.view->oldSent());
    QCOMPARE(s.button(u"oldCodeButton"_s)->text(), u"获取验证码"_s);
    QVERIFY(s.enabled(u"oldCodeButton"_s));
    QCOMPARE(s.text(u"phoneMessageLabel"_s), u"请求过于频繁"_s);

    // A wrong code keeps step 1 with the code as typed and the service's words.
    s.click(u"oldCodeButton"_s);
    s.waitIdle();
    const QString code = f.service.lastCode(Fixture::phone, u"phone-old"_s);
    const QString wrong = otherCode(code);
    s.type(u"oldCodeField"_s, wrong);
    s.click(u"continueButton"_s);
    s.waitIdle();
    QCOMPARE(s.view->step(), 1);
    QCOMPARE(s.edit(u"oldCodeField"_s)->text(), wrong);
    QVERIFY(s.shown(u"phoneMessageLabel"_s));
    QCOMPARE(s.text(u"phoneMessageLabel"_s), *f.model->message());
    // The button stays usable so that the user can correct the code without asking for another
    // one.
    QVERIFY(s.enabled(u"continueButton"_s));

    // A refused confirmation keeps step 2 with every entry.
    s.type(u"oldCodeField"_s, code);
    s.click(u"continueButton"_s);
    QTRY_COMPARE_WITH_TIMEOUT(s.view->step(), 2, orvtest::patienceMs);
    s.waitIdle();
    s.sendNewCode();
    s.type(u"newCodeField"_s, otherCode(f.service.lastCode(newNumber, u"phone-new"_s)));
    s.click(u"confirmButton"_s);
    s.waitIdle();
    QCOMPARE(s.view->step(), 2);
    QCOMPARE(s.edit(u"newPhoneField"_s)->text(), newNumber);
    QVERIFY(!s.edit(u"newCodeField"_s)->text().isEmpty());
    QVERIFY(s.view->newSent());
    // The account is looked up in the service itself, since the screen could look right while the
    // number had already changed.
    QCOMPARE(f.service.findAccount(Fixture::account)->phone, Fixture::phone);
}

void TestPhoneChange::editingTheNewNumberDropsItsCode()
{
    Fixture f;
    Screen s(f);
    s.verifyOldNumber();
    s.sendNewCode();
    s.type(u"newCodeField"_s, f.service.lastCode(newNumber, u"phone-new"_s));
    QVERIFY(s.enabled(u"confirmButton"_s));

    // Spaces around the same number are no change.
    s.edit(u"newPhoneField"_s)->setText(newNumber + u" "_s);
    QVERIFY(s.view->newSent());
    QVERIFY(s.enabled(u"confirmButton"_s));

    // A code belongs to the number it was sent to, so another number empties the code field and
    // locks confirmation.
    s.type(u"newPhoneField"_s, u"13900000003"_s);
    QVERIFY(!s.view->newSent());
    QVERIFY(s.edit(u"newCodeField"_s)->text().isEmpty());
    QVERIFY(!s.enabled(u"confirmButton"_s));
    // The cool-down belongs to the side and not to the number. The clock has not moved since the
    // sending, so the full 60 seconds remain for the changed number too.
    QCOMPARE(s.button(u"newCodeButton"_s)->text(), u"60 秒"_s);
}

void TestPhoneChange::expiredProofReturnsToStepOne()
{
    Fixture f;
    Screen s(f);
    s.verifyOldNumber();
    s.type(u"newPhoneField"_s, newNumber);

    // The clock stood still during the verification, so the proof's age equals the time advanced
    // here. One second short of the lifetime it still holds; at exactly the lifetime it is gone.
    f.advance(LocalService::proofLifetimeSeconds - 1);
    orvtest::letTimersFire(std::chrono::milliseconds(5)); // the expiry's check came after the move
    QCOMPARE(s.view->step(), 2);

    f.advance(1);
    QTRY_COMPARE_WITH_TIMEOUT(s.view->step(), 1, orvtest::patienceMs);
    QCOMPARE(s.text(u"phoneMessageLabel"_s), expiredText);
    QVERIFY(s.shown(u"phoneMessageLabel"_s));
    QCOMPARE(s.text(u"phoneStepIndicator"_s), u"1 / 2"_s);
    QVERIFY(!s.view->oldSent());
    QVERIFY(s.edit(u"newPhoneField"_s)->text().isEmpty());
}

void TestPhoneChange::expiryWaitsForARunningRequest()
{
    Fixture f;
    Screen s(f);
    s.verifyOldNumber();
    // Scripted after verifyOldNumber() so that the hold catches the new number's request and not
    // the old one's. That is also why the wait below counts to 2.
    f.service.scriptNext("POST", challengePath, orvtest::heldReply());
    s.type(u"newPhoneField"_s, newNumber);
    s.click(u"newCodeButton"_s);
    QVERIFY(f.waitForRequestsTo(challengePath, 2));
    QVERIFY(s.view->sending());

    // The proof is now too old, but falling back to step 1 while a request runs would pull the
    // screen out from under it. The expiry is put off until the reply is in.
    f.advance(LocalService::proofLifetimeSeconds);
    // The expiry's check, then a look for the request, came after the move.
    orvtest::letTimersFire(std::chrono::milliseconds(5));
    orvtest::letTimersFire(std::chrono::milliseconds(5));
    QCOMPARE(s.view->step(), 2);

    f.service.releaseHeld();
    QTRY_COMPARE_WITH_TIMEOUT(s.view->step(), 1, orvtest::patienceMs);
    // The expiry acts after the reply, so its text is the one left in the model and not the notice
    // that a code was sent.
    QCOMPARE(f.model->message(), std::optional<QString>(expiredText));
    QVERIFY(!s.view->sending());
}

void TestPhoneChange::givenUpProofNeverExpires()
{
    Fixture f;
    Screen s(f);
    s.verifyOldNumber();
    s.click(u"resetVerificationButton"_s);
    QCOMPARE(s.view->step(), 1);
    // Twice the lifetime leaves no doubt that the watch of the abandoned proof would have fired,
    // and it would have posted the expiry text in step 1.
    f.advance(LocalService::proofLifetimeSeconds * 2);
    orvtest::letTimersFire(std::chrono::milliseconds(5)); // a check still running would have come
    QCOMPARE(f.model->message(), std::nullopt);
    QVERIFY(!s.shown(u"phoneMessageLabel"_s));
}

void TestPhoneChange::proofLifetimeIsClamped_data()
{
    QTest::addColumn<qint64>("expiresIn");
    QTest::addColumn<qint64>("waited");
    QTest::addColumn<bool>("expired");

    QTest::newRow("negative expires at once") << qint64(-5) << qint64(0) << true;
    // The two huge rows bracket the upper limit: a claimed 10^15 seconds is still honoured after
    // 3600 seconds but has run out after 86400.
    QTest::newRow("huge, an hour later") << qint64(1'000'000'000'000'000) << qint64(3600) << false;
    QTest::newRow("huge, a day later") << qint64(1'000'000'000'000'000) << qint64(24 * 3600) << true;
}

void TestPhoneChange::proofLifetimeIsClamped()
{
    QFETCH(qint64, expiresIn);
    QFETCH(qint64, waited);
    QFETCH(bool, expired);

    Fixture f;
    Screen s(f);
    s.click(u"oldCodeButton"_s);
    s.waitIdle();
    LocalService::Reply reply;
    reply.body = QJsonDocument(QJsonObject{{u"proof"_s, u"p-1"_s}, {u"expiresIn"_s, expiresIn}})
                     .toJson(QJsonDocument::Compact);
    // Scripted once the code request is done. The reply stands in for the service's own check,
    // which is why an arbitrary 123456 gets through.
    f.service.scriptNext("POST", changePath, reply);
    s.type(u"oldCodeField"_s, u"123456"_s);
    s.click(u"continueButton"_s);
    QVERIFY(f.waitForRequestsTo(changePath));
    // With a lifetime of -5 the screen may already be back in step 1 here, so the test does not
    // ask for step 2 at this point.
    s.waitIdle();

    f.advance(waited);
    if (expired) {
        QTRY_COMPARE_WITH_TIMEOUT(s.view->step(), 1, orvtest::patienceMs);
        QCOMPARE(f.model->message(), std::optional<QString>(expiredText));
    } else {
        orvtest::letTimersFire(std::chrono::milliseconds(5)); // the expiry's check came after the move
        QCOMPARE(s.view->step(), 2);
    }
}

void TestPhoneChange::poppedWhileARequestRuns()
{
    Fixture f;
    // Held by pointer so that the screen can be destroyed while its request is still with the
    // service.
    auto s = std::make_unique<Screen>(f);
    QSignalSpy dismissed(s->view.get(), &NativePhoneChange::dismissRequested);
    f.service.scriptNext("POST", challengePath, orvtest::heldReply());
    s->click(u"oldCodeButton"_s);
    QVERIFY(f.waitForRequestsTo(challengePath));

    // The back control still works while a code request runs.
    QVERIFY(s->enabled(u"phoneChangeBackButton"_s));
    QCOMPARE(s->button(u"phoneChangeBackButton"_s)->toolTip(), u"返回信息管理"_s);
    s->click(u"phoneChangeBackButton"_s);
    QCOMPARE(dismissed.count(), 1);
    s.reset();

    // The request belongs to the model, so its notice arrives and busy() falls although the screen
    // that asked is gone.
    f.service.releaseHeld();
    QTRY_COMPARE_WITH_TIMEOUT(f.model->message(), std::optional<QString>(codeSentText), orvtest::patienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(!f.model->busy(), orvtest::patienceMs);
}

// The screen goes during each of its waits: a request held by the service, and the sleep of the
// proof's lifetime watch. A request runs to its end in the model and goes out once; the screen's
// coroutine ends there, and the watch never expires the proof of a screen that went.
void TestPhoneChange::destroyedDuringAWait_data()
{
    QTest::addColumn<QString>("wait");
    QTest::addColumn<QString>("path"); // held, none for the sleep
    QTest::addColumn<int>("requests"); // to the path, in all
    QTest::newRow("requesting the bound number's code") << u"oldCode"_s << challengePath << 1;
    QTest::newRow("verifying the bound number") << u"verify"_s << changePath << 1;
    // The counts include the requests made on the way: a code for the new number is the second
    // challenge, and a confirmation is the second request to the change path after the
    // verification.
    QTest::newRow("requesting the new number's code") << u"newCode"_s << challengePath << 2;
    QTest::newRow("confirming the new number") << u"confirm"_s << changePath << 2;
    QTest::newRow("watching the proof's lifetime") << u"expiry"_s << QString() << 0;
}

void TestPhoneChange::destroyedDuringAWait()
{
    QFETCH(QString, wait);
    QFETCH(QString, path);
    QFETCH(int, requests);
    Fixture f;
    auto s = std::make_unique<Screen>(f);
    // Called right before the click under test, so that the requests leading up to it are answered
    // normally.
    const auto hold = [&] { f.service.scriptNext("POST", path, orvtest::heldReply()); };
    if (wait == u"oldCode"_s) {
        hold();
        s->click(u"oldCodeButton"_s);
    } else if (wait == u"verify"_s) {
        s->click(u"oldCodeButton"_s);
        s->waitIdle();
        s->type(u"oldCodeField"_s, f.service.lastCode(Fixture::phone, u"phone-old"_s));
        hold();
        s->click(u"continueButton"_s);
    } else {
        s->verifyOldNumber();
        if (wait == u"newCode"_s) {
            hold();
            s->type(u"newPhoneField"_s, newNumber);
            s->click(u"newCodeButton"_s);
        } else if (wait == u"confirm"_s) {
            s->sendNewCode();
            s->type(u"newCodeField"_s, f.service.lastCode(newNumber, u"phone-new"_s));
            hold();
            s->click(u"confirmButton"_s);
        }
    }
    // The screen may be destroyed only once the service holds the request; earlier, the row would
    // not cover the wait it is named after.
    if (!path.isEmpty())
        QVERIFY(orvtest::waitUntil([&] { return f.service.heldCount() == 1; }));

    s.reset();
    f.service.releaseHeld();
    // Moving past the lifetime gives a watch that survived its screen the chance to post the
    // expiry text, which the last check would catch.
    f.advance(LocalService::proofLifetimeSeconds + 1);
    QVERIFY(orvtest::waitUntilSettled(*f.model));
    if (!path.isEmpty())
        QCOMPARE(f.requestsTo(path).size(), requests);
    QVERIFY(f.model->message() != std::optional<QString>(expiredText));
}

QTEST_MAIN(TestPhoneChange)
#include "tst_phone_change.moc"
