/*
 * Checks the rules of SignInFlow without a user interface: four login modes, where notices appear,
 * how focus moves, and how codes and credentials are submitted. The first group of tests uses
 * OfflineFlow, whose model sends nothing, and looks at pure decisions. The second uses
 * ServiceFixture, where the flow's tasks go through the model to a local service and the tests
 * read back the recorded requests. Flow and model share the message: the model stores it, while
 * the flow decides its place and which edit removes it. Cool-downs run on the fixture's clock.
 */
#include "account/sign_in_flow.h"
#include "sign_in_test_fixture.h"

#include "model/orv_model.h"
#include "model/saved_session_store.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using AuthFocus = SignInFlow::AuthFocus;
using Place = SignInFlow::AuthNoticePlacement;

// Declared so that these types can be stored in test data columns and fetched again.
Q_DECLARE_METATYPE(LoginMode)
Q_DECLARE_METATYPE(std::optional<SignInFlow::AuthFocus>)
Q_DECLARE_METATYPE(std::optional<SignInFlow::AuthNoticePlacement>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QString codeRequested = u"验证码请求已提交，请以手机实际收到的短信为准。"_s;
const QString passwordReset = u"密码已重设，请用原账号和新密码登录。其他设备需要重新登录。"_s;
const QString badCredentials = u"账号或密码不正确"_s;
const QString badPhone = u"请输入有效的中国大陆手机号"_s;
const QString badCode = u"验证码无效或已过期"_s;
const QString sixDigits = u"请输入 6 位验证码"_s;

// A model that is never asked to send anything: the rules below are pure.
struct OfflineFlow
{
    // The flow holds a pointer to the model, so the model comes first: it is built earlier and
    // destroyed later.
    OrvModel model{std::make_unique<MemorySessionStore>(), OrvAPI(QUrl(u"http://127.0.0.1:9/public-beta/"_s))};
    SignInFlow flow{&model};

    OfflineFlow(LoginMode mode = LoginMode::password, std::optional<QString> message = std::nullopt)
    {
        // The switch clears the message, so the message must be set after it. For password, the
        // mode a flow starts in, the switch does nothing.
        flow.switchAuthMode(mode, true);
        model.setMessage(std::move(message));
    }
};

// Gives the empty value its full type, which QCOMPARE and the data columns need, as they do not
// accept a bare std::nullopt.
std::optional<AuthFocus> none()
{
    return std::nullopt;
}

} // namespace

class TestSignInFlow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loginModes();

    void submitGuard_data();
    void submitGuard();

    void normalizedPhone_data();
    void normalizedPhone();

    void noticePlacement_data();
    void noticePlacement();
    void noticeKinds_data();
    void noticeKinds();
    void editsClearNotices_data();
    void editsClearNotices();
    void noticePostedOnlyOnRealChange();

    void switchingModes();
    void focusRules();
    void returnWalksThroughFieldsOutsidePasswordMode_data();
    void returnWalksThroughFieldsOutsidePasswordMode();
    void returnInPasswordModeWithoutSubmitting_data();
    void returnInPasswordModeWithoutSubmitting();

    void columnTopInset_data();
    void columnTopInset();

    // Against the local service
    void submissionSendsFieldsAsTyped_data();
    void submissionSendsFieldsAsTyped();
    void successfulSignInsEmptyTheSecrets_data();
    void successfulSignInsEmptyTheSecrets();
    void returnSubmitsInPasswordMode();
    void resetLandsInPasswordModeWithItsNotice();
    void failedResetKeepsEverything();
    void coolDownPerNumberAcrossModes_data();
    void coolDownPerNumberAcrossModes();
    void failedCodeRequestsSetNoDeadline_data();
    void failedCodeRequestsSetNoDeadline();
    void expiredDeadlinesArePrunedOnTheNextSuccess();
    void busyModelRefusesEverything();
    void destroyedWhileTheServiceAnswers_data();
    void destroyedWhileTheServiceAnswers();
};

void TestSignInFlow::loginModes()
{
    const QStringList raws = {u"账号密码"_s, u"验证码"_s, u"注册"_s, u"找回密码"_s};
    // Password and code mode share the purpose "login"; registering and resetting have their own,
    // so a code is looked up by number and purpose.
    const QStringList purposes = {u"login"_s, u"login"_s, u"register"_s, u"reset"_s};
    const auto cases = LoginMode::allCases();
    QCOMPARE(cases.size(), size_t(4));
    QCOMPARE(LoginMode(cases[0]), LoginMode(LoginMode::password));
    QCOMPARE(LoginMode(cases[2]), LoginMode(LoginMode::register_));
    // The order of the list matters as well: position i has to give the i-th raw value, and that
    // value has to lead back to the same mode.
    for (size_t i = 0; i < cases.size(); ++i) {
        const LoginMode mode(cases[i]);
        QCOMPARE(mode.rawValue(), raws[int(i)]);
        QCOMPARE(mode.id(), raws[int(i)]);
        QCOMPARE(mode.challengePurpose(), purposes[int(i)]);
        QCOMPARE(LoginMode::fromRawValue(raws[int(i)]), std::optional<LoginMode>(mode));
    }
    QVERIFY(!LoginMode::fromRawValue(u"登录"_s));
    // Raw values are the Chinese labels, so the enumerator's name is refused like any unknown
    // text.
    QVERIFY(!LoginMode::fromRawValue(u"password"_s));
    QCOMPARE(LoginMode(), LoginMode(LoginMode::password));
}

// Reset is the one mode whose fields are judged before sending. In the others the button stays
// usable even with empty or short entries, and the refusal is left to the service.
void TestSignInFlow::submitGuard_data()
{
    QTest::addColumn<LoginMode>("mode");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<bool>("disabled");

    QTest::newRow("password, empty fields") << LoginMode(LoginMode::password) << QString() << QString() << false;
    QTest::newRow("code, empty fields") << LoginMode(LoginMode::code) << QString() << QString() << false;
    QTest::newRow("register, short password") << LoginMode(LoginMode::register_) << u"abc"_s << QString() << false;
    QTest::newRow("reset, empty") << LoginMode(LoginMode::reset) << QString() << QString() << true;
    // The limit lies between these two rows: 7 matching characters are too few, 8 are enough.
    QTest::newRow("reset, 7 characters") << LoginMode(LoginMode::reset) << u"abcdefg"_s << u"abcdefg"_s << true;
    QTest::newRow("reset, 8 characters") << LoginMode(LoginMode::reset) << u"abcdefgh"_s << u"abcdefgh"_s << false;
    QTest::newRow("reset, mismatch") << LoginMode(LoginMode::reset) << u"abcdefgh"_s << u"abcdefgX"_s << true;
    QTest::newRow("reset, unconfirmed") << LoginMode(LoginMode::reset) << u"abcdefgh"_s << QString() << true;
    // Characters as seen: an emoji with a skin tone and a letter with a combining accent count once.
    QTest::newRow("reset, 7 seen in 10 units")
        << LoginMode(LoginMode::reset) << u"abcde👍🏽\u0065\u0301"_s << u"abcde👍🏽\u0065\u0301"_s << true;
    // One more letter makes it 6 + 1 + 1 = 8 as seen, which is enough.
    QTest::newRow("reset, 8 seen") << LoginMode(LoginMode::reset) << u"abcdef👍🏽\u0065\u0301"_s
                                   << u"abcdef👍🏽\u0065\u0301"_s << false;
    QTest::newRow("reset, 8 CJK") << LoginMode(LoginMode::reset) << u"岚序手账岚序手账"_s << u"岚序手账岚序手账"_s
                                  << false;
}

void TestSignInFlow::submitGuard()
{
    QFETCH(LoginMode, mode);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(bool, disabled);

    // The mode comes first because a switch empties both password fields.
    OfflineFlow f(mode);
    f.flow.setPassword(password);
    f.flow.setConfirmPassword(confirmation);
    QCOMPARE(f.flow.authActionDisabled(), disabled);
}

void TestSignInFlow::normalizedPhone_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("key");

    QTest::newRow("plain") << u"13800000000"_s << u"13800000000"_s;
    // Blanks go first and then the country code; the other way round, +86 would not be at the
    // start and would stay.
    QTest::newRow("country code and blanks") << u" \t+8613800000000 \n"_s << u"13800000000"_s;
    // The text is not trimmed a second time: taking +86 off leaves the space behind it, so this
    // number gets a key different from the plain one.
    QTest::newRow("country code, then a space") << u"+86 13800000000"_s << u" 13800000000"_s;
    QTest::newRow("inner spaces stay") << u"138 0000 0000"_s << u"138 0000 0000"_s;
    // Without the plus sign the leading 86 is taken as part of the number.
    QTest::newRow("86 without plus stays") << u"8613800000000"_s << u"8613800000000"_s;
    QTest::newRow("ideographic space trimmed") << u"\u300013800000000"_s << u"13800000000"_s;
}

void TestSignInFlow::normalizedPhone()
{
    QFETCH(QString, typed);
    QFETCH(QString, key);
    QCOMPARE(SignInFlow::normalizedPhone(typed), key);
}

// The place follows from words in the text together with the mode. The last column is narrower: a
// place counts as shown only if the mode has the field that goes with it.
void TestSignInFlow::noticePlacement_data()
{
    QTest::addColumn<LoginMode>("mode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<Place>("place");
    // Where the form shows it; none when the mode offers no such place.
    QTest::addColumn<std::optional<Place>>("shown");

    const LoginMode password = LoginMode::password, code = LoginMode::code, reg = LoginMode::register_,
                    reset = LoginMode::reset;
    // Streaming into a column needs the exact column type, so the bare place is wrapped here.
    const auto at = [](Place place) { return std::optional<Place>(place); };

    QTest::newRow("bad code, code mode") << code << badCode << Place::code << at(Place::code);
    QTest::newRow("six digits, reset mode") << reset << sixDigits << Place::code << at(Place::code);
    QTest::newRow("code requested, register") << reg << codeRequested << Place::code << at(Place::code);
    QTest::newRow("simulated code") << code << u"模拟验证码：123456"_s << Place::code << at(Place::code);
    QTest::newRow("bad phone, code mode") << code << badPhone << Place::phone << at(Place::phone);
    // The text names both the number and the code. The code wins, so the two fields do not both
    // claim the notice.
    QTest::newRow("bad code beats bad phone") << code << u"手机号或验证码无效"_s << Place::code << at(Place::code);
    QTest::newRow("credentials, password mode")
        << password << badCredentials << Place::credentials << at(Place::credentials);
    // The credentials place exists in password mode alone; with the same text, register mode falls
    // back to the general place.
    QTest::newRow("credentials, register mode") << reg << badCredentials << Place::general << at(Place::general);
    QTest::newRow("other, password mode") << password << u"请求失败"_s << Place::general << at(Place::general);
    // This text mentions account and password too, yet it is not a complaint about what was typed,
    // so it stays at the general place.
    QTest::newRow("reset done, password mode") << password << passwordReset << Place::general << at(Place::general);
    QTest::newRow("account deleted") << password << u"账号已删除。"_s << Place::general << at(Place::general);
    // Placed at a field that password mode does not have: shown nowhere.
    QTest::newRow("six digits, password mode") << password << sixDigits << Place::code << std::optional<Place>();
    QTest::newRow("bad phone, password mode") << password << badPhone << Place::phone << std::optional<Place>();
}

void TestSignInFlow::noticePlacement()
{
    QFETCH(LoginMode, mode);
    QFETCH(QString, message);
    QFETCH(Place, place);
    QFETCH(std::optional<Place>, shown);

    OfflineFlow f(mode, message);
    QCOMPARE(f.flow.authNoticePlacement(message), place);
    // Exactly one place may return the text. If none is expected, comparing the empty optional
    // with a place gives false, so all four have to come back empty.
    for (Place candidate : {Place::phone, Place::code, Place::credentials, Place::general}) {
        const std::optional<QString> notice = f.flow.authNotice(candidate);
        QCOMPARE(notice.has_value(), shown == candidate);
        if (notice)
            QCOMPARE(*notice, message);
    }
}

void TestSignInFlow::noticeKinds_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("information");

    QTest::newRow("code requested") << codeRequested << true;
    QTest::newRow("simulated code") << u"模拟验证码：123456"_s << true;
    QTest::newRow("password reset") << passwordReset << true;
    QTest::newRow("bad credentials") << badCredentials << false;
    QTest::newRow("account deleted") << u"账号已删除。"_s << false;
    // The phrase is there but not at the start, so the notice counts as an error.
    QTest::newRow("prefix only counts at the start") << u"提示：验证码请求已提交"_s << false;
}

void TestSignInFlow::noticeKinds()
{
    QFETCH(QString, message);
    QFETCH(bool, information);
    QCOMPARE(SignInFlow::isInformationNotice(message), information);
}

// An edit removes a notice only if the notice sits at the edited field, because a correction there
// makes it outdated. Notices that inform rather than complain survive even that.
void TestSignInFlow::editsClearNotices_data()
{
    QTest::addColumn<LoginMode>("mode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<AuthFocus>("edited");
    QTest::addColumn<bool>("cleared");

    const LoginMode password = LoginMode::password, code = LoginMode::code, reset = LoginMode::reset;
    QTest::newRow("phone clears phone notice") << code << badPhone << AuthFocus::phone << true;
    QTest::newRow("code keeps phone notice") << code << badPhone << AuthFocus::smsCode << false;
    QTest::newRow("code clears code error") << code << badCode << AuthFocus::smsCode << true;
    // Typing the code is what this notice asks for, so it must not vanish with the first digit.
    QTest::newRow("code keeps code-requested notice") << code << codeRequested << AuthFocus::smsCode << false;
    QTest::newRow("phone keeps code notice") << code << badCode << AuthFocus::phone << false;
    QTest::newRow("account clears credentials") << password << badCredentials << AuthFocus::account << true;
    QTest::newRow("password clears credentials") << password << badCredentials << AuthFocus::password << true;
    QTest::newRow("account keeps general") << password << u"请求失败"_s << AuthFocus::account << false;
    // Outside password mode this text sits at the general place, so the password field has no
    // claim on it.
    QTest::newRow("password keeps credentials text at general")
        << LoginMode(LoginMode::register_) << badCredentials << AuthFocus::password << false;
    // The confirmation field has no notice place of its own, so editing it leaves the message
    // alone.
    QTest::newRow("confirmation clears nothing") << reset << badCredentials << AuthFocus::confirmation << false;
    QTest::newRow("confirmation keeps code error") << reset << badCode << AuthFocus::confirmation << false;
}

void TestSignInFlow::editsClearNotices()
{
    QFETCH(LoginMode, mode);
    QFETCH(QString, message);
    QFETCH(AuthFocus, edited);
    QFETCH(bool, cleared);

    OfflineFlow f(mode, message);
    // Each value differs from the empty field the flow starts with, so every case is a real edit.
    switch (edited) {
    case AuthFocus::phone:
        f.flow.setPhone(u"1"_s);
        break;
    case AuthFocus::smsCode:
        f.flow.setCode(u"1"_s);
        break;
    case AuthFocus::account:
        f.flow.setAccount(u"a"_s);
        break;
    case AuthFocus::password:
        f.flow.setPassword(u"p"_s);
        break;
    case AuthFocus::confirmation:
        f.flow.setConfirmPassword(u"p"_s);
        break;
    }
    QCOMPARE(f.model.message().has_value(), !cleared);
}

void TestSignInFlow::noticePostedOnlyOnRealChange()
{
    OfflineFlow f;
    QSignalSpy posted(&f.flow, &SignInFlow::noticePosted);
    f.model.setMessage(badCredentials);
    f.model.setMessage(badCredentials); // the same text again is no new notice
    f.model.setMessage(std::nullopt);
    f.model.setMessage(badCredentials);
    f.model.setMessage(u"请求失败"_s);
    // Five calls give three posts: the first text, the same text again after it had been cleared,
    // and the other text. The repeat and the clearing post nothing.
    QCOMPARE(posted.count(), 3);
    QCOMPARE(posted.at(0).at(0).toString(), badCredentials);
    QCOMPARE(posted.at(2).at(0).toString(), u"请求失败"_s);
}

void TestSignInFlow::switchingModes()
{
    OfflineFlow f(LoginMode::reset, badCode);
    f.flow.setPhone(u"13800000000"_s);
    f.flow.setAccount(u"alice"_s);
    f.flow.setCode(u"123456"_s);
    f.flow.setPassword(u"secret-1"_s);
    f.flow.setConfirmPassword(u"secret-1"_s);
    // Set once more because typing the code above removed the bad-code notice; the test needs a
    // message in place to see whether the switch keeps it.
    f.model.setMessage(badPhone);
    f.flow.setNativeAuthFocus(AuthFocus::confirmation);

    QSignalSpy modeChanges(&f.flow, &SignInFlow::modeChanged);
    QSignalSpy endEditing(&f.flow, &SignInFlow::endEditingRequested);
    // Choosing the current mode again must not cost the user what is typed, even though clearing
    // the message was asked for.
    f.flow.switchAuthMode(LoginMode::reset, true); // the current mode: nothing at all
    QCOMPARE(modeChanges.count(), 0);
    QCOMPARE(endEditing.count(), 0);
    QCOMPARE(f.flow.code(), u"123456"_s);
    QVERIFY(f.model.message());

    // Phone and account are carried over to the new mode, while the code and both passwords are
    // emptied. The secure field's focus request goes too, as its field may not exist in the new
    // mode.
    f.flow.switchAuthMode(LoginMode::password, false);
    QCOMPARE(f.flow.mode(), LoginMode(LoginMode::password));
    QCOMPARE(modeChanges.count(), 1);
    QCOMPARE(endEditing.count(), 1);
    QCOMPARE(f.flow.phone(), u"13800000000"_s);
    QCOMPARE(f.flow.account(), u"alice"_s);
    QCOMPARE(f.flow.code(), QString());
    QCOMPARE(f.flow.password(), QString());
    QCOMPARE(f.flow.confirmPassword(), QString());
    QCOMPARE(f.flow.nativeAuthFocus(), none());
    QCOMPARE(f.model.message(), std::optional<QString>(badPhone)); // kept when not asked to clear

    f.flow.switchAuthMode(LoginMode::code, true);
    QVERIFY(!f.model.message());
}

// Two values hold the focus: authFocus for the plain fields and nativeAuthFocus as a request to a
// secure field. The rules here say when setting one of them withdraws the other.
void TestSignInFlow::focusRules()
{
    OfflineFlow f(LoginMode::register_);
    f.flow.setNativeAuthFocus(AuthFocus::password);
    f.flow.setAuthFocus(AuthFocus::account); // the account field keeps a secure field's request
    QCOMPARE(f.flow.nativeAuthFocus(), std::optional<AuthFocus>(AuthFocus::password));
    f.flow.setAuthFocus(AuthFocus::phone); // the phone field takes the focus from a secure field
    QCOMPARE(f.flow.nativeAuthFocus(), none());

    f.flow.setNativeAuthFocus(AuthFocus::confirmation);
    f.flow.setAuthFocus(AuthFocus::smsCode);
    QCOMPARE(f.flow.nativeAuthFocus(), none());

    // A secure field that ends editing drops only its own request.
    f.flow.setNativeAuthFocus(AuthFocus::password);
    // A late report from the field being left must not cancel the request just made for the other
    // one.
    f.flow.secureFieldDidEndEditing(AuthFocus::confirmation);
    QCOMPARE(f.flow.nativeAuthFocus(), std::optional<AuthFocus>(AuthFocus::password));
    f.flow.secureFieldDidEndEditing(AuthFocus::password);
    QCOMPARE(f.flow.nativeAuthFocus(), none());

    // A click on the background: the phone and code fields give up the focus, the others keep it.
    f.flow.setAuthFocus(AuthFocus::smsCode);
    f.flow.dismissAuthNumberPad();
    QCOMPARE(f.flow.authFocus(), none());
    f.flow.setAuthFocus(AuthFocus::account);
    f.flow.dismissAuthNumberPad();
    QCOMPARE(f.flow.authFocus(), std::optional<AuthFocus>(AuthFocus::account));
}

// Return moves the focus to the next secure field, or ends editing on the mode's last one. In
// register mode that is the password; reset has the confirmation after it.
void TestSignInFlow::returnWalksThroughFieldsOutsidePasswordMode_data()
{
    QTest::addColumn<LoginMode>("mode");
    QTest::addColumn<AuthFocus>("field");
    QTest::addColumn<std::optional<AuthFocus>>("nativeFocus");
    QTest::addColumn<bool>("endsEditing");

    const auto secure = [](AuthFocus field) { return std::optional<AuthFocus>(field); };
    QTest::newRow("register, account") << LoginMode(LoginMode::register_) << AuthFocus::account
                                       << secure(AuthFocus::password) << false;
    QTest::newRow("register, password") << LoginMode(LoginMode::register_) << AuthFocus::password << none()
                                        << true;
    QTest::newRow("reset, password") << LoginMode(LoginMode::reset) << AuthFocus::password
                                     << secure(AuthFocus::confirmation) << false;
    QTest::newRow("reset, confirmation") << LoginMode(LoginMode::reset) << AuthFocus::confirmation << none()
                                         << true;
}

void TestSignInFlow::returnWalksThroughFieldsOutsidePasswordMode()
{
    QFETCH(LoginMode, mode);
    QFETCH(AuthFocus, field);
    QFETCH(std::optional<AuthFocus>, nativeFocus);
    QFETCH(bool, endsEditing);

    OfflineFlow f(mode);
    f.flow.setAccount(u"alice"_s);
    // Long enough and matching, so that a reset could be submitted. The absence of a submission
    // then comes from the rule for Return and not from a locked button.
    f.flow.setPassword(u"long-enough"_s);
    f.flow.setConfirmPassword(u"long-enough"_s);
    // Secure fields have no entry in authFocus, so the rows that start in one begin with it empty.
    f.flow.setAuthFocus(field == AuthFocus::account ? std::optional(AuthFocus::account) : none());
    QSignalSpy endEditing(&f.flow, &SignInFlow::endEditingRequested);
    f.flow.submitDesktopCredentialField(field);
    QCOMPARE(f.flow.authFocus(), none());
    QCOMPARE(f.flow.nativeAuthFocus(), nativeFocus);
    QCOMPARE(endEditing.count(), endsEditing ? 1 : 0);
    QVERIFY(!f.model.busy()); // Return never submits outside password mode
}

// In password mode Return goes to the first entry still missing, the account before the password,
// and submits when both are there.
void TestSignInFlow::returnInPasswordModeWithoutSubmitting_data()
{
    QTest::addColumn<AuthFocus>("field");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<std::optional<AuthFocus>>("focus");
    QTest::addColumn<std::optional<AuthFocus>>("nativeFocus");

    const auto at = [](AuthFocus field) { return std::optional<AuthFocus>(field); };
    // An account of nothing but blanks counts as missing. It is judged trimmed although the text
    // itself is sent as typed.
    QTest::newRow("blank account, from password") << AuthFocus::password << u"  \n"_s << u"secret"_s
                                                  << at(AuthFocus::account) << none();
    QTest::newRow("empty account, from account") << AuthFocus::account << QString() << QString()
                                                 << at(AuthFocus::account) << none();
    QTest::newRow("empty password, from account") << AuthFocus::account << u"alice"_s << QString() << none()
                                                  << at(AuthFocus::password);
}

void TestSignInFlow::returnInPasswordModeWithoutSubmitting()
{
    QFETCH(AuthFocus, field);
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(std::optional<AuthFocus>, focus);
    QFETCH(std::optional<AuthFocus>, nativeFocus);

    OfflineFlow f;
    f.flow.setAccount(account);
    f.flow.setPassword(password);
    // Starting from the password field, its request has to be gone afterwards. Setting the focus
    // to the account does not withdraw it, as focusRules() shows, so the Return handling must do
    // that itself.
    f.flow.setNativeAuthFocus(field == AuthFocus::password ? std::optional(AuthFocus::password) : none());
    f.flow.submitDesktopCredentialField(field);
    QCOMPARE(f.flow.authFocus(), focus);
    QCOMPARE(f.flow.nativeAuthFocus(), nativeFocus);
    QVERIFY(!f.model.busy());
}

void TestSignInFlow::columnTopInset_data()
{
    QTest::addColumn<LoginMode>("mode");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("inset");

    QTest::newRow("not measured yet") << LoginMode(LoginMode::password) << 0.0 << 28.0;
    QTest::newRow("900 high") << LoginMode(LoginMode::password) << 900.0 << 192.5;
    QTest::newRow("571 high") << LoginMode(LoginMode::password) << 571.0 << 28.0;
    QTest::newRow("600 high") << LoginMode(LoginMode::password) << 600.0 << 42.5;
    QTest::newRow("code mode, 900 high") << LoginMode(LoginMode::code) << 900.0 << 28.0;
    QTest::newRow("reset mode, 900 high") << LoginMode(LoginMode::reset) << 900.0 << 28.0;
}

void TestSignInFlow::columnTopInset()
{
    QFETCH(LoginMode, mode);
    QFETCH(double, height);
    QFETCH(double, inset);

    OfflineFlow f(mode);
    // Until a height has been set it counts as 0, which the floor turns into a usable inset.
    f.flow.setDesktopLoginHeight(height);
    QCOMPARE(f.flow.columnTopInset(), inset);
}

using signintest::ServiceFixture;
using signintest::alicePassword;
using signintest::alicePhone;

void TestSignInFlow::submissionSendsFieldsAsTyped_data()
{
    QTest::addColumn<LoginMode>("mode");
    QTest::addColumn<QString>("path");
    // The names expected in the request body. They double as the keys under which the test keeps
    // the typed values.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("message");
    QTest::addColumn<Place>("place");

    QTest::newRow("password") << LoginMode(LoginMode::password) << u"v1/login/password"_s
                              << QStringList{u"account"_s, u"password"_s} << u"账号或密码不正确。"_s
                              << Place::credentials;
    QTest::newRow("code") << LoginMode(LoginMode::code) << u"v1/login/code"_s
                          << QStringList{u"phone"_s, u"code"_s} << u"请输入有效的中国大陆手机号。"_s << Place::phone;
    QTest::newRow("register") << LoginMode(LoginMode::register_) << u"v1/register"_s
                              << QStringList{u"phone"_s, u"code"_s, u"account"_s, u"password"_s}
                              << u"请输入有效的中国大陆手机号。"_s << Place::phone;
}

// Nothing is trimmed or checked on the way out; a refusal keeps every field as typed.
void TestSignInFlow::submissionSendsFieldsAsTyped()
{
    QFETCH(LoginMode, mode);
    QFETCH(QString, path);
    QFETCH(QStringList, keys);
    QFETCH(QString, message);
    QFETCH(Place, place);

    ServiceFixture fixture;
    auto flow = fixture.makeFlow();
    flow->switchAuthMode(mode, true);
    // Blanks on both sides reveal trimming, and the values are wrong on purpose so that the
    // service refuses them in each mode.
    const QHash<QString, QString> typed = {{u"phone"_s, u" 138 0000 1111 "_s},
                                           {u"code"_s, u" 12345 "_s},
                                           {u"account"_s, u" alice "_s},
                                           {u"password"_s, u" wrong "_s}};
    // All four fields are filled in each mode, so a field that does not belong to the mode would
    // show up in the body.
    flow->setPhone(typed[u"phone"_s]);
    flow->setCode(typed[u"code"_s]);
    flow->setAccount(typed[u"account"_s]);
    flow->setPassword(typed[u"password"_s]);

    // Returns when the submission has run to its end, so the recorded request and the message can
    // be read without further waiting.
    ServiceFixture::await(flow->submitAuthentication());

    const auto sent = fixture.requestsTo(path);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].method, QByteArray("POST"));
    // Nobody is signed in yet, so there is no token to send.
    QVERIFY(!sent[0].hasHeader("authorization"));
    const QJsonObject body = sent[0].json();
    // Equal size plus a match for each expected key means the body carries nothing else.
    QCOMPARE(body.keys().size(), keys.size());
    for (const QString &key : keys)
        QCOMPARE(body.value(key).toString(), typed[key]);

    QVERIFY(!fixture.model->profile());
    QCOMPARE(fixture.model->message(), std::optional<QString>(message));
    // The service's text ends with a full stop that the constants above do not have, so placement
    // cannot depend on an exact match.
    QCOMPARE(flow->authNotice(place), std::optional<QString>(message));
    QCOMPARE(flow->mode(), mode);
    QCOMPARE(flow->phone(), typed[u"phone"_s]);
    QCOMPARE(flow->code(), typed[u"code"_s]);
    QCOMPARE(flow->account(), typed[u"account"_s]);
    QCOMPARE(flow->password(), typed[u"password"_s]);
}

void TestSignInFlow::successfulSignInsEmptyTheSecrets_data()
{
    QTest::addColumn<LoginMode>("mode");
    QTest::newRow("password") << LoginMode(LoginMode::password);
    QTest::newRow("code") << LoginMode(LoginMode::code);
    QTest::newRow("register") << LoginMode(LoginMode::register_);
}

void TestSignInFlow::successfulSignInsEmptyTheSecrets()
{
    QFETCH(LoginMode, mode);

    ServiceFixture fixture;
    auto flow = fixture.makeFlow();
    flow->switchAuthMode(mode, true);
    // Registering needs a number and an account that are not taken, so that row uses bob while the
    // others sign in as the existing alice.
    const QString phone = mode == LoginMode::register_ ? u"13900002222"_s : alicePhone;
    const QString account = mode == LoginMode::register_ ? u"bob"_s : u"alice"_s;
    const QString password = mode == LoginMode::register_ ? u"bob-password"_s : alicePassword;
    flow->setPhone(phone);
    flow->setAccount(account);
    flow->setPassword(password);
    if (mode != LoginMode::password) {
        // The code has to be requested for the mode's own purpose, since the service keeps codes
        // by number and purpose.
        ServiceFixture::await(flow->requestAuthCode(flow->phone(), mode.challengePurpose()));
        QCOMPARE(fixture.model->message(), std::optional<QString>(codeRequested));
        const QString code = fixture.service.lastCode(phone, mode.challengePurpose());
        QCOMPARE(code.size(), 6);
        flow->setCode(code);
        QVERIFY(fixture.model->message()); // the code-request notice survives typing the code
    }

    ServiceFixture::await(flow->submitAuthentication());

    QVERIFY(fixture.model->profile());
    QCOMPARE(fixture.model->profile()->account, account);
    QVERIFY(!fixture.model->restoringSession());
    // Success also removes the notice about the requested code, which would otherwise outlive the
    // form it belongs to.
    QVERIFY(!fixture.model->message());
    QCOMPARE(fixture.store->token.has_value(), true);
    // What is secret or used up goes; phone and account stay for the next sign-in.
    QCOMPARE(flow->password(), QString());
    QCOMPARE(flow->code(), QString());
    QCOMPARE(flow->phone(), phone);
    QCOMPARE(flow->account(), account);
}

void TestSignInFlow::returnSubmitsInPasswordMode()
{
    ServiceFixture fixture;
    auto flow = fixture.makeFlow();
    flow->setAccount(u"alice"_s);
    flow->setPassword(alicePassword);
    // Stands for a password field in use, so that the test can see the submission withdraw the
    // request.
    flow->setNativeAuthFocus(AuthFocus::password);
    QSignalSpy endEditing(flow.get(), &SignInFlow::endEditingRequested);
    flow->submitDesktopCredentialField(AuthFocus::password);
    // Editing ends inside the call, before the service has answered. The sign-in itself runs on
    // without being awaited, hence the waiting check below.
    QCOMPARE(endEditing.count(), 1);
    QCOMPARE(flow->nativeAuthFocus(), none());
    QTRY_VERIFY_WITH_TIMEOUT(fixture.model->profile(), orvtest::patienceMs);
    QCOMPARE(fixture.requestsTo(u"v1/login/password"_s).size(), 1);
}

void TestSignInFlow::resetLandsInPasswordModeWithItsNotice()
{
    ServiceFixture fixture;
    auto flow = fixture.makeFlow();
    flow->setAccount(u"alice"_s);
    // The account is typed before the switch because it must survive both this one and the return
    // to password mode.
    flow->switchAuthMode(LoginMode::reset, true);
    flow->setPhone(u"+86"_s + alicePhone);
    ServiceFixture::await(flow->requestAuthCode(flow->phone(), u"reset"_s));
    // The service files the code under the plain number although it was asked for with +86 in
    // front.
    flow->setCode(fixture.service.lastCode(alicePhone, u"reset"_s));
    flow->setPassword(u"new-password"_s);
    QVERIFY(flow->authActionDisabled());
    flow->setConfirmPassword(u"new-password"_s);
    QVERIFY(!flow->authActionDisabled());

    ServiceFixture::await(flow->submitAuthentication());

    const auto sent = fixture.requestsTo(u"v1/password/reset"_s);
    QCOMPARE(sent.size(), 1);
    // The number is sent with its country code: normalizedPhone() serves the cool-down key and
    // does not change what goes out.
    QCOMPARE(sent[0].json().value(u"phone"_s).toString(), u"+86"_s + alicePhone);
    QCOMPARE(sent[0].json().value(u"password"_s).toString(), u"new-password"_s);
    QCOMPARE(flow->mode(), LoginMode(LoginMode::password));
    QCOMPARE(flow->password(), QString());
    QCOMPARE(flow->confirmPassword(), QString());
    QCOMPARE(flow->code(), QString());
    QCOMPARE(flow->account(), u"alice"_s);
    // The flow changes mode by itself here, and that change must leave the notice standing, as it
    // tells the user what to do next.
    QCOMPARE(flow->authNotice(Place::general), std::optional<QString>(passwordReset));
    QVERIFY(SignInFlow::isInformationNotice(passwordReset));
    QVERIFY(!fixture.model->profile()); // a reset does not sign in

    flow->setPassword(u"new-password"_s); // the reset notice is not the password's to clear
    QCOMPARE(fixture.model->message(), std::optional<QString>(passwordReset));
    // Signing in with the new password shows that the service really took the reset.
    ServiceFixture::await(flow->submitAuthentication());
    QVERIFY(fixture.model->profile());
}

void TestSignInFlow::failedResetKeepsEverything()
{
    ServiceFixture fixture;
    auto flow = fixture.makeFlow();
    flow->switchAuthMode(LoginMode::reset, true);
    flow->setPhone(alicePhone);
    // No code was requested, so this one matches nothing and the service refuses it.
    flow->setCode(u"000000"_s);
    flow->setPassword(u"new-password"_s);
    flow->setConfirmPassword(u"new-password"_s);
    ServiceFixture::await(flow->submitAuthentication());
    // Staying in reset mode with the entries intact lets the user correct the code alone.
    QCOMPARE(flow->mode(), LoginMode(LoginMode::reset));
    QCOMPARE(flow->code(), u"000000"_s);
    QCOMPARE(flow->password(), u"new-password"_s);
    QCOMPARE(flow->confirmPassword(), u"new-password"_s);
    QVERIFY(fixture.model->message());
    QCOMPARE(flow->authNotice(Place::code), fixture.model->message());
    QVERIFY(!SignInFlow::isInformationNotice(*fixture.model->message()));
}

void TestSignInFlow::coolDownPerNumberAcrossModes_data()
{
    QTest::addColumn<LoginMode>("laterMode");
    QTest::addColumn<QString>("laterPhone");
    // Counted from the first request, not from the moment of the mode switch.
    QTest::addColumn<qint64>("laterAfterMs");
    QTest::addColumn<bool>("sent");

    QTest::newRow("same number, register mode") << LoginMode(LoginMode::register_) << alicePhone << 1000ll
                                                << false;
    // One millisecond before the end the number is still blocked; the last row shows that it is
    // free at exactly 60 seconds.
    QTest::newRow("same number, reset mode") << LoginMode(LoginMode::reset) << alicePhone << 59'999ll << false;
    QTest::newRow("+86 and blanks, same key") << LoginMode(LoginMode::reset) << u" +86"_s + alicePhone + u"\n"_s
                                              << 30'000ll << false;
    // Inner spaces are not removed from the key, so the flow sees a number without a cool-down and
    // lets the request go.
    QTest::newRow("inner spaces, own key") << LoginMode(LoginMode::reset) << u"138 0000 1111"_s << 1000ll << true;
    QTest::newRow("other number") << LoginMode(LoginMode::code) << u"13900002222"_s << 0ll << true;
    QTest::newRow("after 60 seconds") << LoginMode(LoginMode::reset) << alicePhone << 60'000ll << true;
}

void TestSignInFlow::coolDownPerNumberAcrossModes()
{
    QFETCH(LoginMode, laterMode);
    QFETCH(QString, laterPhone);
    QFETCH(qint64, laterAfterMs);
    QFETCH(bool, sent);

    ServiceFixture fixture;
    auto flow = fixture.makeFlow();
    flow->switchAuthMode(LoginMode::code, true);
    ServiceFixture::await(flow->requestAuthCode(alicePhone, u"login"_s));
    QCOMPARE(flow->remainingCooldownSeconds(alicePhone), 60);
    // 59.999 seconds are left and still show as 60. Another 999 ms make it an even 59.
    fixture.advance(1);
    QCOMPARE(flow->remainingCooldownSeconds(alicePhone), 60); // rounded up
    fixture.advance(999);
    QCOMPARE(flow->remainingCooldownSeconds(alicePhone), 59);
    // The clock has already moved 1000 ms, so this adds the rest: 59,000 for the 60,000 row. The
    // row with 0 gives -1000 and takes the clock back to the moment of the first request.
    fixture.advance(laterAfterMs - 1000);

    flow->switchAuthMode(laterMode, true);
    // The first request is already on record, so the test counts the difference.
    const auto before = fixture.requestsTo(u"v1/challenges"_s).size();
    ServiceFixture::await(flow->requestAuthCode(laterPhone, laterMode.challengePurpose()));
    const auto after = fixture.requestsTo(u"v1/challenges"_s);
    QCOMPARE(after.size() - before, sent ? 1 : 0);
    if (sent) {
        // The number goes out as typed; the purpose is the mode's.
        QCOMPARE(after.last().json().value(u"phone"_s).toString(), laterPhone);
        QCOMPARE(after.last().json().value(u"purpose"_s).toString(), laterMode.challengePurpose());
        // A request the service refuses (it reads no number in "138 0000 1111") starts no cool-down.
        const bool accepted = fixture.model->message() == std::optional<QString>(codeRequested);
        QCOMPARE(flow->remainingCooldownSeconds(laterPhone), accepted ? 60 : 0);
        // Of the rows that send, the one with inner spaces is the one refused.
        QCOMPARE(accepted, !laterPhone.contains(u' '));
    }
}

// Three ways to fail: an error status, a success status whose body says no, and a body that is not
// JSON. A status of 200 alone must not start a cool-down.
void TestSignInFlow::failedCodeRequestsSetNoDeadline_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<std::optional<QString>>("message");

    QTest::newRow("service error") << 400 << QByteArray(R"({"error":"请输入有效的中国大陆手机号。"})")
                                   << std::optional<QString>(badPhone + u"。"_s);
    // This reply carries no text, so the model is left without a message.
    QTest::newRow("ok false") << 200 << QByteArray(R"({"ok":false})") << std::optional<QString>();
    QTest::newRow("unreadable") << 200 << QByteArray("<html>") << std::optional<QString>(u"暂时无法连接，请稍后重试。"_s);
}

void TestSignInFlow::failedCodeRequestsSetNoDeadline()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(std::optional<QString>, message);

    ServiceFixture fixture;
    auto flow = fixture.makeFlow();
    flow->switchAuthMode(LoginMode::code, true);
    LocalService::Reply reply;
    reply.status = status;
    reply.body = body;
    // The script covers one request; the second one below reaches the service's normal handling.
    fixture.service.scriptNext("POST", u"v1/challenges"_s, reply);
    ServiceFixture::await(flow->requestAuthCode(alicePhone, u"login"_s));
    // Besides the remaining time, the table itself must be empty, as an entry already expired
    // would also read as 0 seconds.
    QVERIFY(flow->authCodeDeadlines().isEmpty());
    QCOMPARE(flow->remainingCooldownSeconds(alicePhone), 0);
    QCOMPARE(fixture.model->message(), message);

    ServiceFixture::await(flow->requestAuthCode(alicePhone, u"login"_s)); // offered again at once
    QCOMPARE(fixture.requestsTo(u"v1/challenges"_s).size(), 2);
    QCOMPARE(flow->remainingCooldownSeconds(alicePhone), 60);
}

void TestSignInFlow::expiredDeadlinesArePrunedOnTheNextSuccess()
{
    ServiceFixture fixture;
    auto flow = fixture.makeFlow();
    ServiceFixture::await(flow->requestAuthCode(alicePhone, u"login"_s));
    fixture.advance(30'000);
    ServiceFixture::await(flow->requestAuthCode(u"13900002222"_s, u"register"_s));
    QCOMPARE(flow->authCodeDeadlines().size(), 2);
    // The deadlines are 60 for the first number and 90 for the second, and the clock now stands at
    // 60. The next success adds 120 and drops the 60, leaving two entries where three would be
    // without pruning.
    fixture.advance(30'000); // the first deadline has passed, the second has not
    ServiceFixture::await(flow->requestAuthCode(u"13900003333"_s, u"register"_s));
    QCOMPARE(flow->authCodeDeadlines().size(), 2);
    QVERIFY(!flow->authCodeDeadlines().contains(alicePhone));
    QVERIFY(flow->authCodeDeadlines().contains(u"13900002222"_s));
    QVERIFY(flow->authCodeDeadlines().contains(u"13900003333"_s));
}

void TestSignInFlow::busyModelRefusesEverything()
{
    ServiceFixture fixture;
    auto flow = fixture.makeFlow();
    flow->switchAuthMode(LoginMode::reset, true);
    flow->setPhone(alicePhone);
    flow->setPassword(u"new-password"_s);
    flow->setConfirmPassword(u"new-password"_s);
    // The form is complete, so a disabled action further down can come from the busy model alone.
    QVERIFY(!flow->authActionDisabled());

    LocalService::Reply held;
    held.hold = true;
    // Once released, the service handles the request as usual, so it succeeds and starts its
    // cool-down.
    held.passThrough = true;
    fixture.service.scriptNext("POST", u"v1/challenges"_s, held);
    // The task starts without being awaited. Awaiting it here would block, because its reply is
    // released further down.
    auto running = flow->requestAuthCode(alicePhone, u"reset"_s);
    QTRY_COMPARE_WITH_TIMEOUT(fixture.service.heldCount(), 1, orvtest::patienceMs);
    QVERIFY(fixture.model->busy());
    QVERIFY(flow->authActionDisabled());

    // A second request is refused by the model: nothing sent, no deadline.
    ServiceFixture::await(flow->requestAuthCode(u"13900002222"_s, u"register"_s));
    QVERIFY(!flow->authCodeDeadlines().contains(u"13900002222"_s));
    // Return is ignored while busy, even where it would move the focus.
    flow->submitDesktopCredentialField(AuthFocus::password);
    QCOMPARE(flow->nativeAuthFocus(), none());

    fixture.service.releaseHeld();
    ServiceFixture::await(std::move(running));
    QVERIFY(!fixture.model->busy());
    QCOMPARE(fixture.requestsTo(u"v1/challenges"_s).size(), 1);
    QCOMPARE(flow->remainingCooldownSeconds(alicePhone), 60);
    // The action comes back by itself when the model is free, with no edit needed.
    QVERIFY(!flow->authActionDisabled());
}

// The flow goes while its request waits for the service: the request runs to its end in the
// model and goes out once, and the flow's coroutine ends there.
void TestSignInFlow::destroyedWhileTheServiceAnswers_data()
{
    QTest::addColumn<LoginMode>("mode");
    QTest::addColumn<QString>("path");
    QTest::newRow("requesting a code") << LoginMode(LoginMode::code) << u"v1/challenges"_s;
    QTest::newRow("resetting the password") << LoginMode(LoginMode::reset) << u"v1/password/reset"_s;
    QTest::newRow("signing in") << LoginMode(LoginMode::password) << u"v1/login/password"_s;
}

void TestSignInFlow::destroyedWhileTheServiceAnswers()
{
    QFETCH(LoginMode, mode);
    QFETCH(QString, path);
    ServiceFixture fixture;
    auto flow = fixture.makeFlow();
    flow->switchAuthMode(mode, true);
    flow->setAccount(u"alice"_s);
    flow->setPhone(alicePhone);
    flow->setPassword(alicePassword);
    flow->setConfirmPassword(alicePassword);
    // Resetting needs a code the service accepts. It is requested before the hold is scripted, so
    // that the reset is the one request left waiting.
    if (mode == LoginMode::reset) {
        ServiceFixture::await(flow->requestAuthCode(alicePhone, u"reset"_s));
        flow->setCode(fixture.service.lastCode(alicePhone, u"reset"_s));
    }
    fixture.service.scriptNext("POST", path, orvtest::heldReply());
    // The task is kept beyond the life of its flow so that the test can see how it ends.
    orv::GuardedTask<> running = mode == LoginMode::code ? flow->requestAuthCode(alicePhone, u"login"_s)
                                                          : flow->submitAuthentication();
    // The flow must go while the reply is outstanding, so the test first makes sure the service
    // holds it.
    QVERIFY(orvtest::waitUntil([&] { return fixture.service.heldCount() == 1; }));

    flow.reset();
    fixture.service.releaseHeld();
    QVERIFY(orvtest::waitUntil([&] { return running.isReady(); }));
    // Awaiting the task reports the missing flow as an exception, so a caller cannot take the
    // result for a finished submission.
    QVERIFY_THROWS_EXCEPTION(orv::ObjectGone, orvtest::await(std::move(running)));
    QVERIFY(orvtest::waitUntilSettled(*fixture.model));
    QCOMPARE(fixture.requestsTo(path).size(), 1);
    // The model completes the sign-in without the flow and has a profile afterwards. The two other
    // modes sign nobody in and leave their notice instead.
    QCOMPARE(fixture.model->profile().has_value(), mode == LoginMode::password);
    if (mode != LoginMode::password)
        QCOMPARE(fixture.model->message(), std::optional<QString>(mode == LoginMode::code ? codeRequested : passwordReset));
}

// The flow has no widgets, so a core application is enough and the tests need no window system.
QTEST_GUILESS_MAIN(TestSignInFlow)
#include "tst_sign_in_flow.moc"
