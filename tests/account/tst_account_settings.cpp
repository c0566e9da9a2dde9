/*
 * Checks the account settings screen against the local service: when saving is allowed, what a
 * save sends and in which order, and how the pushed screens and the session's end change what is
 * shown. Table-driven tests fill the form and compare the save button and the password rules with
 * expected values. The save tests click the button, wait for the dismissal or for the button to
 * come back, and then read the recorded requests, the model and the fields. A save has two steps,
 * the login change and then the display name, and several tests stop it between or during them
 * with scripted or held replies.
 */
#include "account_test_fixture.h"

#include "account/native_account_deletion.h"
#include "account/native_account_settings.h"
#include "account/native_password_rules.h"
#include "account/native_phone_change.h"
#include "support/accessibility.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;
using accounttest::Fixture;

namespace {

using Screen = accounttest::Shown<NativeAccountSettings>;

// The object names by which the tests find the form's widgets.
const QString nameField = u"usernameField"_s;
const QString accountField = u"newAccountField"_s;
const QString currentField = u"currentPasswordField"_s;
const QString passwordField = u"newPasswordField"_s;
const QString confirmField = u"confirmPasswordField"_s;
const QString saveButton = u"saveAccountButton"_s;
// The two paths a save can post to. The table of destroyedWhileSaving uses them to choose which
// request is held.
const QString loginPath = u"v1/schedule/account"_s;
const QString namePath = u"v1/schedule/display-name"_s;

// Repeats whole strings, so a piece may take several UTF-16 units: 40 emoji make 40 scalars but 80
// units. A count of zero gives an empty string.
QString repeated(const QString &piece, int times)
{
    QString text;
    for (int index = 0; index < times; ++index)
        text += piece;
    return text;
}

// Two spellings that look alike: the first has é as one code point and 8 scalars in all, the
// second has e with a combining accent and 9. Both meet the length and mix rules, so a row that
// uses the pair fails on the comparison alone.
const QString nfc = u"Caf\u00e9-123"_s;
const QString nfd = u"Cafe\u0301-123"_s;

} // namespace

class TestAccountSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void saveButtonRules_data();
    void saveButtonRules();
    void passwordRules_data();
    void passwordRules();

    void saveLoginThenDisplayName();
    void savePasswordOnlyShowsTheNotice();
    void failedLoginKeepsEverything();
    void failedNameAfterLoginSendsOnlyTheNameNext();
    void closeButtonDismisses();

    void withoutProfile();
    void pushedScreensStartEmptyAndRootRereadsTheName();
    void deletionDestinationEmptiesWhenTheSessionEnds();
    void labelsArePlainText();
    void titlesAreHeadings();
    void destroyedWhileSaving_data();
    void destroyedWhileSaving();
};

void TestAccountSettings::saveButtonRules_data()
{
    QTest::addColumn<QString>("custom"); // the profile's custom display name, empty for none
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<bool>("enabled");

    // Eight characters with letters and a digit, the shortest length the rules accept, so rows
    // that use it twice fail for some other reason.
    const QString ok = u"abcdefg1"_s;
    QTest::newRow("nothing changed") << u"Ann"_s << u"Ann"_s << QString() << QString() << QString() << QString() << false;
    // The name is compared after trimming, so added spaces and tabs are no change.
    QTest::newRow("name equal up to spaces") << u"Ann"_s << u"  Ann \t"_s << QString() << QString() << QString()
                                             << QString() << false;
    QTest::newRow("name changed") << u"Ann"_s << u"Bob"_s << QString() << QString() << QString() << QString() << true;
    // An empty name is a change when the profile has a custom one: saving it is allowed, unlike an
    // empty name field with no custom name before.
    QTest::newRow("custom name cleared") << u"Ann"_s << QString() << QString() << QString() << QString() << QString()
                                         << true;
    // The limit is 40 scalars, not UTF-16 units. These 40 emoji take 80 units and still pass, and
    // the next row fails with 41 characters of one unit each.
    QTest::newRow("name of 40 scalars") << QString() << repeated(u"😀"_s, 40) << QString() << QString() << QString()
                                        << QString() << true;
    QTest::newRow("name of 41 scalars") << QString() << repeated(u"名"_s, 41) << QString() << QString() << QString()
                                        << QString() << false;
    // The name limit applies to an untouched name too: the password part is complete and valid,
    // yet the 41 letters loaded from the profile keep the button off.
    QTest::newRow("unchanged name of 41 scalars, password change")
        << repeated(u"a"_s, 41) << repeated(u"a"_s, 41) << QString() << u"pw"_s << ok << ok << false;
    // The account is trimmed to nothing, and a current password by itself is nothing to save.
    QTest::newRow("account of spaces is no change") << QString() << QString() << u"   "_s << u"pw"_s << QString()
                                                    << QString() << false;
    QTest::newRow("new account without current") << QString() << QString() << u"alice2"_s << QString() << QString()
                                                 << QString() << false;
    QTest::newRow("new account with current") << QString() << QString() << u"alice2"_s << u"pw"_s << QString()
                                              << QString() << true;
    QTest::newRow("password without current") << QString() << QString() << QString() << QString() << ok << ok
                                              << false;
    QTest::newRow("valid password") << QString() << QString() << QString() << u"pw"_s << ok << ok << true;
    // Text in the confirmation alone does not pass for a password change, even with the current
    // password given.
    QTest::newRow("only the confirmation") << QString() << QString() << QString() << u"pw"_s << QString() << ok
                                           << false;
    QTest::newRow("letters only") << QString() << QString() << QString() << u"pw"_s << u"abcdefgh"_s
                                  << u"abcdefgh"_s << false;
    QTest::newRow("confirmation differs") << QString() << QString() << QString() << u"pw"_s << ok << u"abcdefg2"_s
                                          << false;
    // The two entries are compared as typed, with no Unicode normalization, so passwords that look
    // the same can differ.
    QTest::newRow("confirmation in another normal form") << QString() << QString() << QString() << u"pw"_s << nfc
                                                         << nfd << false;
    // The upper bound is inclusive: 64 times two characters is 128 and passes, and the added mark
    // in the next row makes 129 and fails.
    QTest::newRow("128 scalars") << QString() << QString() << QString() << u"pw"_s << repeated(u"a1"_s, 64)
                                 << repeated(u"a1"_s, 64) << true;
    QTest::newRow("129 scalars") << QString() << QString() << QString() << u"pw"_s << repeated(u"a1"_s, 64) + u"!"_s
                                 << repeated(u"a1"_s, 64) + u"!"_s << false;
}

void TestAccountSettings::saveButtonRules()
{
    QFETCH(QString, custom);
    QFETCH(QString, name);
    QFETCH(QString, account);
    QFETCH(QString, current);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(bool, enabled);

    // Created without signing in, so that the custom name is on the service's account before the
    // sign-in reads the profile.
    Fixture f(false);
    if (!custom.isEmpty())
        f.service.findAccount(Fixture::account)->customDisplayName = custom;
    f.signIn();
    Screen screen(std::make_unique<NativeAccountSettings>(f.model.get()));
    QCOMPARE(screen.edit(nameField)->text(), custom);
    // Before anything is edited there is nothing to save, whatever the row goes on to type.
    QVERIFY(!screen.enabled(saveButton));

    screen.edit(nameField)->setText(name);
    screen.edit(accountField)->setText(account);
    screen.edit(currentField)->setText(current);
    screen.edit(passwordField)->setText(password);
    screen.edit(confirmField)->setText(confirmation);
    QCOMPARE(screen.enabled(saveButton), enabled);
    // The view's own answer has to agree with the state of its button.
    QCOMPARE(screen.view->saveDisabled(), !enabled);
}

void TestAccountSettings::passwordRules_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<bool>("length");
    QTest::addColumn<bool>("mix");
    QTest::addColumn<bool>("match");
    QTest::addColumn<QString>("matchText");

    const QString same = u"两次密码一致"_s;
    const QString differ = u"两次密码不一致"_s;
    // The wording and the state of the match rule are separate. With an empty confirmation the
    // rule is unmet but keeps the wording for equal passwords; the other wording appears once a
    // confirmation is typed that differs.
    QTest::newRow("empty") << QString() << QString() << false << false << false << same;
    QTest::newRow("eight lowercase letters") << u"abcdefgh"_s << QString() << true << false << false << same;
    QTest::newRow("seven letters and a digit") << u"abcdefg1"_s << u"abcdefg1"_s << true << true << true << same;
    QTest::newRow("seven digits and a mark") << u"1234567!"_s << u"1234567!"_s << true << true << true << same;
    // The eight characters satisfy the length, but on their own they do not make up two of the
    // classes letter, digit and symbol.
    QTest::newRow("eight CJK characters") << u"日程安排今天明天"_s << QString() << true << false << false << same;
    // Spaces count towards the length, here 4 + 4 = 8, but do not count as symbols, so letters
    // with spaces remain a single class.
    QTest::newRow("spaces belong to no class") << u"abcd    "_s << QString() << true << false << false << same;
    QTest::newRow("digits and spaces") << u"1234 567"_s << QString() << true << false << false << same;
    // Three emoji and four letters are 7 scalars, one too few, although they take 10 UTF-16 units.
    // The emoji count as symbols, so the mix rule is met; a fourth emoji in the next row reaches
    // 8.
    QTest::newRow("astral symbols count once") << u"😀😀😀abcd"_s << QString() << false << true << false << same;
    QTest::newRow("astral symbols and letters") << u"😀😀😀😀abcd"_s << QString() << true << true << false << same;
    QTest::newRow("seven characters") << u"abcde1!"_s << QString() << false << true << false << same;
    QTest::newRow("confirmation differs") << u"abcdefg1"_s << u"abcdefg"_s << true << true << false << differ;
    // An empty password does not match a typed confirmation, so the wording changes here even
    // though no password has been entered.
    QTest::newRow("confirmation without password") << QString() << u"abcdefg1"_s << false << false << false
                                                   << differ;
    QTest::newRow("normal forms differ") << nfc << nfd << true << true << false << differ;
}

void TestAccountSettings::passwordRules()
{
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(bool, length);
    QFETCH(bool, mix);
    QFETCH(bool, match);
    QFETCH(QString, matchText);

    Fixture f;
    Screen screen(std::make_unique<NativeAccountSettings>(f.model.get()));
    screen.edit(passwordField)->setText(password);
    screen.edit(confirmField)->setText(confirmation);
    auto *rules = screen.find<NativePasswordRules>(u"passwordRules"_s);
    QVERIFY(rules->isVisible());
    QCOMPARE(rules->text(NativePasswordRules::length), u"8–128 个字符"_s);
    QCOMPARE(rules->text(NativePasswordRules::mix), u"字母、数字、符号至少包含两种"_s);
    QCOMPARE(rules->isMet(NativePasswordRules::length), length);
    QCOMPARE(rules->isMet(NativePasswordRules::mix), mix);
    QCOMPARE(rules->isMet(NativePasswordRules::match), match);
    QCOMPARE(rules->text(NativePasswordRules::match), matchText);
    // A rule's accessible name carries its state in words, so it can be heard without seeing how
    // the rule is marked.
    QCOMPARE(screen.find(u"passwordRuleMix"_s)->accessibleName(),
             u"字母、数字、符号至少包含两种，"_s + (mix ? u"已满足"_s : u"未满足"_s));
}

void TestAccountSettings::saveLoginThenDisplayName()
{
    Fixture f;
    // Copied before the save, which replaces the token in the store.
    const QString oldToken = *f.store->token;
    Screen screen(std::make_unique<NativeAccountSettings>(f.model.get()));
    QSignalSpy dismissed(screen.view.get(), &NativeAccountSettings::dismissRequested);

    // The spaces around the name and the account are there to be trimmed; the request bodies below
    // must not contain them.
    screen.type(nameField, u" Bob "_s);
    screen.type(accountField, u" alice2 "_s);
    screen.type(currentField, Fixture::password);
    screen.type(passwordField, u"new-pass-1"_s);
    screen.type(confirmField, u"new-pass-1"_s);
    QVERIFY(screen.enabled(saveButton));
    screen.click(saveButton);
    // Checked straight after the click, before any reply can be waited for: a second click must
    // not start another save.
    QVERIFY(!screen.enabled(saveButton));
    QTRY_COMPARE_WITH_TIMEOUT(dismissed.count(), 1, orvtest::patienceMs);

    // The order is part of the rule: the login change goes first, and the name follows with the
    // session it returned.
    QCOMPARE(f.paths(), QStringList({u"v1/schedule/account"_s, u"v1/schedule/display-name"_s}));
    const QJsonObject login = f.requestsTo(u"v1/schedule/account"_s).first().json();
    // Comparing whole objects also rules out extra fields in the body.
    QCOMPARE(login, QJsonObject({{u"currentPassword"_s, Fixture::password},
                                 {u"account"_s, u"alice2"_s},
                                 {u"newPassword"_s, u"new-pass-1"_s}}));
    QCOMPARE(f.requestsTo(u"v1/schedule/display-name"_s).first().json(), QJsonObject({{u"displayName"_s, u"Bob"_s}}));

    // The new session is in use and saved; the old token is gone.
    QVERIFY(f.store->token && *f.store->token != oldToken);
    QVERIFY(f.service.isTokenValid(*f.store->token));
    QVERIFY(!f.service.isTokenValid(oldToken));
    // The login change made the old token invalid, so the name request has to carry the new one
    // from the store or the service would not accept it.
    const QString newToken = QString::fromLatin1(f.requestsTo(u"v1/schedule/display-name"_s).first().headers.value("authorization"));
    QCOMPARE(newToken, u"Bearer "_s + *f.store->token);
    QCOMPARE(f.model->profile()->account, u"alice2"_s);
    QCOMPARE(f.model->profile()->customDisplayName, std::optional<QString>(u"Bob"_s));
    // The name change that followed cleared the login notice.
    QCOMPARE(f.model->message(), std::nullopt);
    QVERIFY(!screen.view->saving());
    // The credentials have done their work and are cleared, including the new account name.
    for (const QString &field : {accountField, currentField, passwordField, confirmField})
        QVERIFY(screen.edit(field)->text().isEmpty());
}

void TestAccountSettings::savePasswordOnlyShowsTheNotice()
{
    Fixture f;
    const QString oldToken = *f.store->token;
    Screen screen(std::make_unique<NativeAccountSettings>(f.model.get()));
    QSignalSpy dismissed(screen.view.get(), &NativeAccountSettings::dismissRequested);
    screen.type(currentField, Fixture::password);
    screen.type(passwordField, u"1234567!"_s);
    screen.type(confirmField, u"1234567!"_s);
    screen.click(saveButton);
    QTRY_COMPARE_WITH_TIMEOUT(dismissed.count(), 1, orvtest::patienceMs);

    // The name was not edited, so the save ends after the login change.
    QCOMPARE(f.paths(), QStringList({u"v1/schedule/account"_s}));
    // The account field was left empty, so the body has no account entry at all instead of an
    // empty one.
    QCOMPARE(f.requestsTo(u"v1/schedule/account"_s).first().json(),
             QJsonObject({{u"currentPassword"_s, Fixture::password}, {u"newPassword"_s, u"1234567!"_s}}));
    // No name change follows here that would clear the notice, so it stays in the model and on the
    // screen.
    QCOMPARE(f.model->message(), std::optional<QString>(u"账号信息已更新"_s));
    QVERIFY(screen.shown(u"accountMessageLabel"_s));
    QCOMPARE(screen.text(u"accountMessageLabel"_s), u"账号信息已更新"_s);
    QVERIFY(*f.store->token != oldToken);
    QCOMPARE(f.service.findAccount(Fixture::account)->password, u"1234567!"_s);
}

void TestAccountSettings::failedLoginKeepsEverything()
{
    Fixture f;
    Screen screen(std::make_unique<NativeAccountSettings>(f.model.get()));
    QSignalSpy dismissed(screen.view.get(), &NativeAccountSettings::dismissRequested);
    screen.type(nameField, u"Bob"_s);
    screen.type(accountField, u"alice2"_s);
    screen.type(currentField, u"wrong-password"_s);
    screen.click(saveButton);
    // The button is off while the save runs; its return marks the end of the refused attempt,
    // since no dismissal comes.
    QTRY_VERIFY_WITH_TIMEOUT(screen.enabled(saveButton), orvtest::patienceMs);

    // A refused login change ends the save, so the edited name is not sent either.
    QCOMPARE(f.paths(), QStringList({u"v1/schedule/account"_s}));
    QCOMPARE(dismissed.count(), 0);
    QCOMPARE(screen.text(u"accountMessageLabel"_s), u"当前密码不正确。"_s);
    QVERIFY(screen.shown(u"accountMessageLabel"_s));
    QCOMPARE(screen.edit(nameField)->text(), u"Bob"_s);
    QCOMPARE(screen.edit(accountField)->text(), u"alice2"_s);
    // Unlike after a successful login change, the fields keep their text, so the user can correct
    // the password and try again.
    QCOMPARE(screen.edit(currentField)->text(), u"wrong-password"_s);
    QVERIFY(f.model->profile());
    QCOMPARE(f.model->profile()->account, Fixture::account);
}

void TestAccountSettings::failedNameAfterLoginSendsOnlyTheNameNext()
{
    Fixture f;
    Screen screen(std::make_unique<NativeAccountSettings>(f.model.get()));
    QSignalSpy dismissed(screen.view.get(), &NativeAccountSettings::dismissRequested);
    // The login change is left to succeed and the name alone is refused, which leaves the save
    // half done.
    f.service.scriptNext("POST", u"v1/schedule/display-name"_s, orvtest::failureReply(400, u"名称暂时不可用"_s));
    screen.type(nameField, u"Bob"_s);
    screen.type(currentField, Fixture::password);
    screen.type(passwordField, u"abcdefg1"_s);
    screen.type(confirmField, u"abcdefg1"_s);
    screen.click(saveButton);
    // The name request is awaited before the button, so that the button's state is read after the
    // second step has begun.
    QTRY_COMPARE_WITH_TIMEOUT(f.requestsTo(u"v1/schedule/display-name"_s).size(), 1, orvtest::patienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(screen.enabled(saveButton), orvtest::patienceMs);

    QCOMPARE(dismissed.count(), 0);
    QCOMPARE(screen.text(u"accountMessageLabel"_s), u"名称暂时不可用"_s);
    QCOMPARE(screen.edit(nameField)->text(), u"Bob"_s);
    // The login part has landed, so its fields are empty. If they kept their text, the next save
    // would send the login change again with a password that is no longer current.
    for (const QString &field : {accountField, currentField, passwordField, confirmField})
        QVERIFY(screen.edit(field)->text().isEmpty());

    // Forgets the first attempt, so the paths compared below are those of the second save.
    f.service.clearRequests();
    screen.click(saveButton);
    QTRY_COMPARE_WITH_TIMEOUT(dismissed.count(), 1, orvtest::patienceMs);
    QCOMPARE(f.paths(), QStringList({u"v1/schedule/display-name"_s}));
}

void TestAccountSettings::closeButtonDismisses()
{
    Fixture f;
    Screen screen(std::make_unique<NativeAccountSettings>(f.model.get()));
    QSignalSpy dismissed(screen.view.get(), &NativeAccountSettings::dismissRequested);
    QCOMPARE(screen.button(u"accountCloseButton"_s)->accessibleName(), u"关闭"_s);
    QCOMPARE(screen.button(u"accountCloseButton"_s)->size(), QSize(24, 24));
    screen.click(u"accountCloseButton"_s);
    QCOMPARE(dismissed.count(), 1);
    QVERIFY(f.service.requests().isEmpty());
}

void TestAccountSettings::withoutProfile()
{
    // Nobody is signed in, so the labels fall back to their placeholders and the parts that need a
    // profile are hidden.
    Fixture f(false);
    Screen screen(std::make_unique<NativeAccountSettings>(f.model.get()));
    QCOMPARE(screen.text(u"loginAccountLabel"_s), u"—"_s);
    QCOMPARE(screen.text(u"maskedPhoneLabel"_s), u"暂时无法读取绑定号码"_s);
    QVERIFY(!screen.shown(u"changePhoneButton"_s));
    QVERIFY(!screen.shown(u"managementCard"_s));
    QVERIFY(!screen.shown(u"accountMessageLabel"_s));

    // A profile without a masked number hides the change button only.
    Fixture g(false);
    // The phone is removed before the sign-in, so the profile is read without a number.
    g.service.findAccount(Fixture::account)->phone.clear();
    g.signIn();
    Screen signedIn(std::make_unique<NativeAccountSettings>(g.model.get()));
    QCOMPARE(signedIn.text(u"loginAccountLabel"_s), Fixture::account);
    QCOMPARE(signedIn.text(u"maskedPhoneLabel"_s), u"暂时无法读取绑定号码"_s);
    QVERIFY(!signedIn.shown(u"changePhoneButton"_s));
    QVERIFY(signedIn.shown(u"managementCard"_s));
}

void TestAccountSettings::pushedScreensStartEmptyAndRootRereadsTheName()
{
    Fixture f(false);
    f.service.findAccount(Fixture::account)->customDisplayName = u"Ann"_s;
    f.signIn();
    Screen screen(std::make_unique<NativeAccountSettings>(f.model.get()));
    // The masked number keeps the first three and the last four digits.
    QCOMPARE(screen.text(u"maskedPhoneLabel"_s), u"138****0001"_s);
    screen.type(nameField, u"typed"_s);
    screen.type(currentField, u"kept"_s);

    screen.click(u"changePhoneButton"_s);
    QCOMPARE(screen.view->path(), QList<NativeAccountSettings::Route>{NativeAccountSettings::Route::phoneChange});
    auto *phone = qobject_cast<NativePhoneChange *>(screen.view->currentScreen());
    QVERIFY(phone);
    QVERIFY(phone->isVisible());
    // Left behind on purpose: the code must be gone when the screen is opened a second time.
    phone->findChild<QLineEdit *>(u"oldCodeField"_s)->setText(u"123456"_s);
    QTest::mouseClick(phone->findChild<QAbstractButton *>(u"phoneChangeBackButton"_s), Qt::LeftButton);
    QVERIFY(screen.view->path().isEmpty());
    QCOMPARE(screen.view->currentScreen()->objectName(), u"accountRoot"_s);
    // The root page reads the name again; the credentials stay as typed.
    QCOMPARE(screen.edit(nameField)->text(), u"Ann"_s);
    QCOMPARE(screen.edit(currentField)->text(), u"kept"_s);

    screen.click(u"changePhoneButton"_s);
    phone = qobject_cast<NativePhoneChange *>(screen.view->currentScreen());
    QVERIFY(phone->findChild<QLineEdit *>(u"oldCodeField"_s)->text().isEmpty());
    // Goes back through the view's own call this time, not through the screen's back button.
    screen.view->pop();

    screen.click(u"openAccountDeletionButton"_s);
    auto *deletion = qobject_cast<NativeAccountDeletion *>(screen.view->currentScreen());
    QVERIFY(deletion);
    QCOMPARE(deletion->account(), Fixture::account);
    QCOMPARE(deletion->findChild<QLabel *>(u"deletionAccountLabel"_s)->text(), Fixture::account);
    // Opening and leaving the screens sends nothing by itself.
    QVERIFY(f.service.requests().isEmpty());
}

void TestAccountSettings::deletionDestinationEmptiesWhenTheSessionEnds()
{
    Fixture f;
    Screen screen(std::make_unique<NativeAccountSettings>(f.model.get()));
    screen.click(u"openAccountDeletionButton"_s);
    QVERIFY(qobject_cast<NativeAccountDeletion *>(screen.view->currentScreen()));

    // The service ends the session: the next request is answered 401.
    f.service.scriptNext("POST", u"v1/schedule/display-name"_s, orvtest::failureReply(401, u"登录已过期"_s));
    // The model reports the refused change as false, and the 401 also takes the profile away while
    // the deletion screen is on top.
    QVERIFY(!orvtest::await(f.model->updateDisplayName(u"x"_s)));
    QVERIFY(!f.model->profile());
    QCOMPARE(screen.view->currentScreen()->objectName(), u"emptyDestination"_s);
    // The route stays on the path although its content is gone: the destination is emptied in
    // place and the user leaves it with its own back button.
    QCOMPARE(screen.view->path(), QList<NativeAccountSettings::Route>{NativeAccountSettings::Route::deleteAccount});
    QTest::mouseClick(screen.button(u"emptyDestinationBackButton"_s), Qt::LeftButton);
    QVERIFY(screen.view->path().isEmpty());
    QVERIFY(!screen.shown(u"managementCard"_s));
    QCOMPARE(screen.text(u"accountMessageLabel"_s), u"登录已过期"_s);
}

void TestAccountSettings::labelsArePlainText()
{
    Fixture f;
    // Text with markup, set before the screen is built. A label that guessed the format would show
    // it in bold without the tags.
    f.model->setMessage(u"<b>service</b>"_s);
    Screen screen(std::make_unique<NativeAccountSettings>(f.model.get()));
    screen.click(u"changePhoneButton"_s);
    screen.view->pop();
    screen.click(u"openAccountDeletionButton"_s);
    // The search is recursive, so it covers labels of the root page and of the pushed screen as
    // well, and a failure names the label.
    for (QLabel *label : screen.view->findChildren<QLabel *>())
        QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName() + label->text()));
    QCOMPARE(screen.view->currentScreen()->findChild<QLabel *>(u"deletionMessageLabel"_s)->text(),
             u"<b>service</b>"_s);
}

// The screen's title and its sections' titles are headings to assistive technology, and so are the
// pushed screens' titles.
void TestAccountSettings::titlesAreHeadings()
{
    Fixture f;
    Screen screen(std::make_unique<NativeAccountSettings>(f.model.get()));
    using orvtest::accessible::descendants;
    using orvtest::accessible::names;
    // Reads the tree anew at each call, because pushing a screen changes which headings there are.
    const auto headings = [&] {
        return names(descendants(QAccessible::queryAccessibleInterface(screen.view.get()), QAccessible::Heading));
    };
    const QStringList root = headings();
    for (const QString &title : {u"信息管理"_s, u"个人资料"_s, u"账号与密码"_s, u"绑定手机号"_s, u"账号管理"_s})
        QVERIFY2(root.contains(title), qPrintable(root.join(u", "_s)));
    // A heading is expected to have its name alone, with no description to be read out after it.
    for (QAccessibleInterface *heading :
         descendants(QAccessible::queryAccessibleInterface(screen.view.get()), QAccessible::Heading))
        QVERIFY(heading->text(QAccessible::Description).isEmpty());
    screen.click(u"changePhoneButton"_s);
    QTRY_VERIFY_WITH_TIMEOUT(headings().contains(u"更换手机号"_s), orvtest::patienceMs);
    QVERIFY(headings().contains(u"验证原手机号"_s));
    screen.view->pop();
    screen.click(u"openAccountDeletionButton"_s);
    QTRY_VERIFY_WITH_TIMEOUT(headings().contains(u"删除账号"_s), orvtest::patienceMs);
}

// The screen goes while its save waits for the model to be idle or for the service: the change
// that started goes out once and lands, the screen's run ends there and sends nothing after it.
void TestAccountSettings::destroyedWhileSaving_data()
{
    QTest::addColumn<bool>("login");
    QTest::addColumn<QString>("held"); // a path, or none: a reload keeps the model busy
    // How many login and name requests are expected in total, once the screen is gone and the
    // model has settled.
    QTest::addColumn<int>("logins");
    QTest::addColumn<int>("names");
    QTest::newRow("the login change, waiting for the model to be idle") << true << QString() << 1 << 0;
    QTest::newRow("the login change, waiting for the service") << true << loginPath << 1 << 0;
    QTest::newRow("the name change, waiting for the service") << false << namePath << 0 << 1;
}

void TestAccountSettings::destroyedWhileSaving()
{
    QFETCH(bool, login);
    QFETCH(QString, held);
    QFETCH(int, logins);
    QFETCH(int, names);
    Fixture f;
    // Held by pointer so that the test can destroy the screen at a chosen moment while the fixture
    // and its model live on.
    auto screen = std::make_unique<Screen>(std::make_unique<NativeAccountSettings>(f.model.get()));
    screen->type(nameField, u"Bob"_s);
    if (login) {
        screen->type(currentField, Fixture::password);
        screen->type(passwordField, u"new-pass-1"_s);
        screen->type(confirmField, u"new-pass-1"_s);
    }
    // Filled in the first row alone. The task is kept so that the reload can be awaited after its
    // reply is released.
    std::optional<QCoro::Task<bool>> reload;
    if (held.isEmpty()) {
        // The held reload keeps the model busy, so the save started below has to wait and its
        // login request is not sent yet.
        f.service.scriptNext("GET", u"v1/tasks"_s, orvtest::heldReply());
        reload.emplace(f.model->refresh());
        QVERIFY(orvtest::waitUntil([&] { return f.service.heldCount() == 1; }));
    } else {
        f.service.scriptNext("POST", held, orvtest::heldReply());
    }
    screen->click(saveButton);
    // In the row with the reload this holds already, as the reload's request is the one held. In
    // the other rows it waits for the save's own request to arrive.
    QVERIFY(orvtest::waitUntil([&] { return f.service.heldCount() == 1; }));
    QVERIFY(screen->view->saving());

    screen.reset();
    f.service.releaseHeld();
    // The reload has to finish first; the login change that waited for the model goes out after
    // it, although the screen no longer exists.
    if (reload)
        QVERIFY(orvtest::await(std::move(*reload)));
    QVERIFY(orvtest::waitUntil([&] { return f.requestsTo(login ? loginPath : namePath).size() == 1; }));
    QVERIFY(orvtest::waitUntilSettled(*f.model));
    QCOMPARE(f.requestsTo(loginPath).size(), logins);
    // In the login rows a new name was typed as well, yet none is sent: the second step belonged
    // to the screen's run, which ended with the screen.
    QCOMPARE(f.requestsTo(namePath).size(), names);
    // The custom name appears in the profile in the name row alone, which shows that the change
    // reached the model without the screen.
    QCOMPARE(f.model->profile()->customDisplayName.has_value(), !login);
}

QTEST_MAIN(TestAccountSettings)
#include "tst_account_settings.moc"
