/*
 * Drives the sign-in form with synthetic mouse and key events and checks what the widgets, the
 * SignInFlow and the local service then hold. A test builds its own Screen, which ties a
 * ServiceFixture, a flow and a shown view together; input goes into the view, reaches the service
 * as requests, and the outcome is read back from widgets, flow and model. Replies and layout
 * arrive through the event loop, so checks that depend on them poll with a timeout, while plain
 * QCOMPAREs demand a result that is already there. Widgets are found by object name, which makes
 * those names part of the contract with the view. Appearance overrides live outside the Screen and
 * are reset around the tests.
 */
#include "account/auth_notice_view.h"
#include "account/orv_sign_in_view.h"
#include "controls/native_interactive_plain_button_style.h"
#include "controls/native_mac_password_field.h"
#include "controls/native_pointer_feedback.h"
#include "platform/native_appearance.h"
#include "sign_in_test_fixture.h"
#include "support/keyboard.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using signintest::ServiceFixture;
using signintest::alicePassword;
using signintest::alicePhone;

// Data columns carry their values as QVariant, so the enumeration has to be known to the meta-type
// system for addColumn and QFETCH to use it.
Q_DECLARE_METATYPE(LoginMode)

namespace {

// Both texts are compared in full with what a notice reports, so any change of wording in the
// application has to be repeated here.
const QString codeRequested = u"验证码请求已提交，请以手机实际收到的短信为准。"_s;
const QString passwordReset = u"密码已重设，请用原账号和新密码登录。其他设备需要重新登录。"_s;

// A shown sign-in screen on the local service, with a hand-moved clock and a fast countdown.
struct Screen
{
    // Declaration order matters: flow is made from fixture and view is built on flow. Destruction
    // runs in reverse, so the view goes first and the fixture last, and neither outlives what it
    // points to.
    ServiceFixture fixture;
    std::unique_ptr<SignInFlow> flow = fixture.makeFlow();
    std::unique_ptr<OrvSignInView> view;

    explicit Screen(QSize size = QSize(800, 900))
    {
        // The clock moves only when a test advances it, but the label still needs a real tick to
        // notice. A 10 ms interval lets it catch up well within the polling timeouts.
        view = std::make_unique<OrvSignInView>(flow.get(), nullptr, std::chrono::milliseconds(10));
        view->resize(size);
        view->show();
        // QApplication::focusWidget() reports a widget only while the application has an active
        // window, so the focus checks depend on this window being in front.
        orvtest::keyboard::bringToFront(view.get());
    }

    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        // The search covers all descendants and matches name and class together. A widget with the
        // right name but another class therefore also ends in the warning and a null result.
        T *widget = view->findChild<T *>(name);
        if (!widget)
            qWarning("no widget %s", qPrintable(name));
        return widget;
    }

    // isVisibleTo asks whether the widget would show with the view, so a row scrolled out of sight
    // still counts as shown, while one hidden by its mode does not.
    bool shown(const QString &name) const { return find(name)->isVisibleTo(view.get()); }
    QLineEdit *edit(const QString &name) const { return find<QLineEdit>(name); }
    NativeMacPasswordField *secure(const QString &name) const { return find<NativeMacPasswordField>(name); }
    QAbstractButton *button(const QString &name) const { return find<QAbstractButton>(name); }
    QString text(const QString &name) const { return find<QLabel>(name)->text(); }
    AuthNoticeView *notice(const QString &name) const { return find<AuthNoticeView>(name); }

    void click(const QString &name) const
    {
        // Goes through real press and release events instead of QAbstractButton::click(), so the
        // button's own mouse handling is part of what is tested.
        QAbstractButton *target = button(name);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    }

    void type(QWidget *field, const QString &text) const
    {
        // The click gives the field the focus and puts the cursor near the left edge. In a field
        // that already holds text the keys land near the front, not at the end: typing "x" into
        // "alice" does not give "alicex". To continue at the end, send keyClicks without this
        // helper.
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, field->height() / 2));
        QTest::keyClicks(field, text);
    }

    // Null when no widget of the application has the focus.
    QWidget *focus() const { return QApplication::focusWidget(); }

    // Types the phone number, asks for a code and types the code the service sent.
    void requestAndTypeCode(const QString &phone, const QString &purpose) const
    {
        // The form must already be in a mode that shows the number fields, and that mode must
        // match the purpose, because the code is looked up by phone and purpose together.
        type(edit(u"authPhoneField"_s), phone);
        click(u"authCodeButton"_s);
        // The service knows the code before its reply has reached the model, so there are two
        // waits: one for the code to exist, one for the model to finish. A timeout records the
        // failure and returns from this helper only.
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.service.lastCode(phone, purpose).isEmpty(), orvtest::patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.model->busy(), orvtest::patienceMs);
        type(edit(u"authCodeField"_s), fixture.service.lastCode(phone, purpose));
    }
};

// What keeps the form from showing whole, empty when nothing does: a row of the card lower than it
// asks to be (a field box losing its bottom), a notice's text lower than its lines, a part cut by
// what holds it, a page lower than its column or that the scroll area cannot scroll through.
QString cutParts(const Screen &screen)
{
    QWidget *page = screen.find(u"authPage"_s);
    QWidget *column = screen.find(u"authColumn"_s);
    QWidget *card = screen.find(u"authCard"_s);
    QStringList faults;
    // Maps the part's top left corner into the holder's coordinates and requires the whole
    // rectangle to lie within the holder; touching an edge is allowed. In a holder 100 wide, a
    // part at x 80 and 30 wide reaches column 109, past the last column 99, and is reported. The
    // holder must be an ancestor of the part, as mapTo requires.
    const auto inside = [&faults](const QWidget *part, const QWidget *holder, const QString &what) {
        if (!holder->rect().contains(QRect(part->mapTo(holder, QPoint(0, 0)), part->size())))
            faults.append(what + u" cut by "_s + holder->objectName());
    };
    // Direct children only, since these are the rows the card lays out; what is nested deeper is
    // judged through its row, apart from the notices below.
    const QList<QWidget *> rows = card->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (const QWidget *row : rows) {
        // Rows of other modes stay in the card but hidden, and their geometry says nothing about
        // the present layout.
        if (!row->isVisibleTo(card))
            continue;
        // A row with wrapping text needs a height that depends on its present width, so its plain
        // size hint would be the wrong measure. Rows of fixed shape answer through sizeHint.
        const int asks = row->hasHeightForWidth() ? row->heightForWidth(row->width()) : row->sizeHint().height();
        if (row->height() < asks)
            faults.append(u"%1 %2 high of %3"_s.arg(row->objectName()).arg(row->height()).arg(asks));
        inside(row, card, row->objectName());
    }
    // A notice can be as high as its layout wants and still squeeze the label within it, so the
    // text is measured separately from the row that holds it.
    const QList<AuthNoticeView *> notices = card->findChildren<AuthNoticeView *>();
    for (const AuthNoticeView *notice : notices) {
        if (!notice->isVisibleTo(card))
            continue;
        const QLabel *text = notice->label();
        // The height the wrapped text needs at the width the label has now; a label lower than
        // this loses its last lines.
        const int lines = text->heightForWidth(text->width());
        if (text->height() < lines)
            faults.append(u"%1 text %2 high of %3"_s.arg(notice->objectName()).arg(text->height()).arg(lines));
        inside(text, notice, u"the text of "_s + notice->objectName());
    }
    inside(card, column, u"the card"_s);
    inside(screen.find(u"authBottomLink"_s), column, u"the bottom link"_s);
    // A column lower than its height for this width means the layout squeezed its rows to fit the
    // window where the page should have grown and scrolled.
    if (column->height() < column->heightForWidth(column->width()))
        faults.append(u"the column %1 high of %2"_s.arg(column->height()).arg(column->heightForWidth(column->width())));
    // QRect::bottom() is the last row inside, so 1 is added to get past it, and 28 pixels of
    // margin must follow. A column at y 28 and 700 high has its bottom at 727, so the page must be
    // at least 756 high.
    if (page->height() < column->geometry().bottom() + 1 + 28)
        faults.append(u"the page %1 high ends within the column"_s.arg(page->height()));
    auto *area = screen.find<QScrollArea>(u"authScrollArea"_s);
    // The scroll range must be exactly the part of the page that does not fit: a page 756 high in
    // a viewport of 540 gives 216, and a page that fits gives 0. A smaller range hides the end, a
    // larger one scrolls into nothing.
    const int scrolls = std::max(0, page->height() - area->viewport()->height());
    if (area->verticalScrollBar()->maximum() != scrolls)
        faults.append(u"scrolls %1 of %2"_s.arg(area->verticalScrollBar()->maximum()).arg(scrolls));
    // With no faults this is an empty string, which compares equal to QString(). Otherwise the
    // failed comparison prints the whole list, so one run shows every fault found.
    return faults.join(u"; "_s);
}

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name without the ending. init and cleanup run around every row. The class keeps
// no members, so what one test leaves behind can reach the next only through state outside a
// Screen.
class TestSignInForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void rowsAndTextsPerMode_data();
    void rowsAndTextsPerMode();
    void modeControls();

    void signInByPasswordWithReturn();
    void signInByCode();
    void registerThenSignedIn();
    void resetPasswordThenSignIn();
    void deletedAccountLeavesNothingOnTheForm_data();
    void deletedAccountLeavesNothingOnTheForm();
    void wrongPasswordShowsUnderThePasswordUntilEdited();
    void busyDisablesEveryButton();
    void codeCountdown();
    void returnMovesTheFocus_data();
    void returnMovesTheFocus();
    void modeSwitchEndsEditingAndScrollsToTop();
    void backgroundClickEndsNumberEntry();

    void columnGeometry_data();
    void columnGeometry();
    void longNoticeShowsWholeAndFieldsKeepTheirHeight_data();
    void longNoticeShowsWholeAndFieldsKeepTheirHeight();
    void newNoticeIsScrolledIntoView();

    void tabReachesEveryControlInOrder_data();
    void tabReachesEveryControlInOrder();
    void codeRequestedFromTheKeyboardGoesOnToTheCode();
    void accessibilityTree_data();
    void accessibilityTree();
    void pageColoursPerScheme_data();
    void pageColoursPerScheme();
    void modeSwitchLeavesNoShadowBehind();
};

void TestSignInForm::init()
{
    // Clears the override that newNoticeIsScrolledIntoView sets and does not undo itself, so later
    // tests start without it.
    NativeAppearance::setReduceMotionForTesting(std::nullopt);
}

void TestSignInForm::cleanup()
{
    // Done here and not at the end of the colour tests, because a failing check returns from the
    // test at once while cleanup still runs.
    NativeAppearance::setColorSchemeForTesting(std::nullopt);
}

void TestSignInForm::rowsAndTextsPerMode_data()
{
    QTest::addColumn<LoginMode>("mode");
    // A row missing from this list must be hidden; the test checks presence and absence alike.
    QTest::addColumn<QStringList>("rows"); // tabs, phone, code, account, password, confirm, forgot
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("accountPlaceholder");
    QTest::addColumn<QString>("passwordTitle");
    QTest::addColumn<QString>("passwordPlaceholder");
    QTest::addColumn<QString>("submit");
    QTest::addColumn<QString>("bottomLink");

    // The only mode whose password placeholder asks for the existing password; the other rows
    // expect the hint about the minimum length.
    QTest::newRow("password") << LoginMode(LoginMode::password)
                              << QStringList{u"authModeTabs"_s, u"authAccountBox"_s, u"authPasswordBox"_s,
                                             u"authForgotPasswordButton"_s}
                              << u"登录"_s << u"登录后继续管理你的日程。"_s << u"输入你的账号"_s << u"密码"_s
                              << u"输入密码"_s << u"登录"_s << u"还没有账号？立即注册"_s;
    // Code mode shows no account or password box, yet their texts are listed: the test reads the
    // fields whether or not they are shown, so hidden ones must hold the expected texts too.
    QTest::newRow("code") << LoginMode(LoginMode::code)
                          << QStringList{u"authModeTabs"_s, u"authPhoneBox"_s, u"authCodeBox"_s}
                          << u"登录"_s << u"登录后继续管理你的日程。"_s << u"输入你的账号"_s << u"密码"_s
                          << u"至少 8 个字符"_s << u"登录"_s << u"还没有账号？立即注册"_s;
    // The enumerator ends in an underscore because register is a C++ keyword.
    QTest::newRow("register") << LoginMode(LoginMode::register_)
                              << QStringList{u"authPhoneBox"_s, u"authCodeBox"_s, u"authAccountBox"_s,
                                             u"authPasswordBox"_s}
                              << u"创建账号"_s << u"使用手机号注册，日程可在设备间同步。"_s
                              << u"3–40 位字母、数字或 ._-"_s << u"密码"_s << u"至少 8 个字符"_s
                              << u"注册并登录"_s << u"已有账号？去登录"_s;
    // Here the password field is titled as a new password, and this is the one mode that shows the
    // confirmation box.
    QTest::newRow("reset") << LoginMode(LoginMode::reset)
                           << QStringList{u"authPhoneBox"_s, u"authCodeBox"_s, u"authPasswordBox"_s,
                                          u"authConfirmBox"_s}
                           << u"找回密码"_s << u"验证绑定的手机号，再设置新密码。"_s << u"输入你的账号"_s
                           << u"新密码"_s << u"至少 8 个字符"_s << u"重设密码"_s << u"返回登录"_s;
}

void TestSignInForm::rowsAndTextsPerMode()
{
    QFETCH(LoginMode, mode);
    QFETCH(QStringList, rows);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(QString, accountPlaceholder);
    QFETCH(QString, passwordTitle);
    QFETCH(QString, passwordPlaceholder);
    QFETCH(QString, submit);
    QFETCH(QString, bottomLink);

    Screen screen;
    screen.flow->switchAuthMode(mode, true);
    // Every row that a mode can show or hide. A new row of the card has to be added here, or
    // nothing checks that it stays hidden in the modes that do not list it.
    const QStringList all = {u"authModeTabs"_s,  u"authPhoneBox"_s,    u"authCodeBox"_s,
                             u"authAccountBox"_s, u"authPasswordBox"_s, u"authConfirmBox"_s,
                             u"authForgotPasswordButton"_s};
    for (const QString &row : all)
        QVERIFY2(screen.shown(row) == rows.contains(row), qPrintable(row));

    QCOMPARE(screen.text(u"authAppName"_s), u"岚序手账"_s);
    QCOMPARE(screen.text(u"authMotto"_s), u"安排好今天，也给明天留一点空间。"_s);
    QCOMPARE(screen.find<QLabel>(u"authenticationMark"_s)->size(), QSize(64, 64));
    QCOMPARE(screen.text(u"authTitle"_s), title);
    QCOMPARE(screen.text(u"authSubtitle"_s), subtitle);
    QCOMPARE(screen.edit(u"authAccountField"_s)->placeholderText(), accountPlaceholder);
    QCOMPARE(screen.secure(u"authPasswordField"_s)->placeholderText(), passwordPlaceholder);
    // The accessible name comes from the field's title and the placeholder serves as the
    // description only, so changing mode has to update both along with the visible text.
    QCOMPARE(screen.secure(u"authPasswordField"_s)->accessibleName(), passwordTitle);
    QCOMPARE(screen.secure(u"authPasswordField"_s)->accessibleDescription(), passwordPlaceholder);
    QCOMPARE(screen.secure(u"authPasswordField"_s)->height(), 22);
    QCOMPARE(screen.text(u"authSubmitLabel"_s), submit);
    // The link's wording is read through its accessible name, so this also covers what a screen
    // reader announces for it.
    QCOMPARE(screen.button(u"authBottomLink"_s)->accessibleName(), bottomLink);
    QCOMPARE(screen.edit(u"authPhoneField"_s)->placeholderText(), u"中国大陆手机号"_s);
    QCOMPARE(screen.edit(u"authCodeField"_s)->placeholderText(), u"6 位验证码"_s);
    QCOMPARE(screen.secure(u"authConfirmField"_s)->placeholderText(), u"再次输入新密码"_s);
    QCOMPARE(screen.text(u"authCountryCode"_s), u"+86"_s);
    QCOMPARE(screen.button(u"authCodeButton"_s)->text(), u"获取验证码"_s);
    QCOMPARE(screen.button(u"authForgotPasswordButton"_s)->text(), u"忘记密码？"_s);

    // QLabel starts out with Qt::AutoText, which renders text that looks like markup as rich text.
    // Some labels show messages sent by the service, so every label under the view must be set to
    // plain text explicitly.
    const QList<QLabel *> labels = screen.view->findChildren<QLabel *>();
    for (QLabel *label : labels)
        QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName() + label->text()));
}

void TestSignInForm::modeControls()
{
    Screen screen;
    // The clicks walk from code to register, back to password, on to reset and back to password.
    // The order matters because the bottom link's target depends on the current mode: it leads to
    // registration from code mode and to password mode from register and reset.
    screen.click(u"authModeTabCode"_s);
    QCOMPARE(screen.flow->mode(), LoginMode(LoginMode::code));
    QVERIFY(screen.button(u"authModeTabCode"_s)->isChecked());
    QVERIFY(!screen.button(u"authModeTabPassword"_s)->isChecked());
    screen.click(u"authModeTabCode"_s); // the selected tab changes nothing
    QCOMPARE(screen.flow->mode(), LoginMode(LoginMode::code));
    QVERIFY(screen.button(u"authModeTabCode"_s)->isChecked());
    screen.click(u"authBottomLink"_s);
    QCOMPARE(screen.flow->mode(), LoginMode(LoginMode::register_));
    screen.click(u"authBottomLink"_s);
    QCOMPARE(screen.flow->mode(), LoginMode(LoginMode::password));
    screen.click(u"authForgotPasswordButton"_s);
    QCOMPARE(screen.flow->mode(), LoginMode(LoginMode::reset));
    // The message is set on the model directly, without a request, so that the next click has
    // something to clear.
    screen.fixture.model->setMessage(u"请求失败"_s);
    screen.click(u"authBottomLink"_s);
    QCOMPARE(screen.flow->mode(), LoginMode(LoginMode::password));
    QVERIFY(!screen.fixture.model->message()); // every control clears the message
}

void TestSignInForm::signInByPasswordWithReturn()
{
    Screen screen;
    QLineEdit *account = screen.edit(u"authAccountField"_s);
    NativeMacPasswordField *password = screen.secure(u"authPasswordField"_s);
    screen.type(account, u"alice"_s);
    QTest::keyClick(account, Qt::Key_Return); // no password yet: the password field takes the focus
    // Polled because the focus may move only once the event loop has run, not inside the key event
    // itself.
    QTRY_COMPARE_WITH_TIMEOUT(screen.focus(), password, orvtest::patienceMs);
    QTest::keyClicks(password, alicePassword);
    QCOMPARE(screen.flow->password(), alicePassword);
    // With both fields filled, the same key submits the form.
    QTest::keyClick(password, Qt::Key_Return);

    QTRY_VERIFY_WITH_TIMEOUT(screen.fixture.model->profile(), orvtest::patienceMs);
    QCOMPARE(screen.fixture.model->profile()->account, u"alice"_s);
    // A successful sign-in empties the password field but leaves the account name for the next
    // time.
    QCOMPARE(password->text(), QString());
    QCOMPARE(account->text(), u"alice"_s);
    // Exactly one request shows that the first Return, pressed without a password, sent nothing
    // and that the second did not send twice.
    const auto sent = screen.fixture.requestsTo(u"v1/login/password"_s);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].json().value(u"password"_s).toString(), alicePassword);
}

void TestSignInForm::signInByCode()
{
    Screen screen;
    screen.click(u"authModeTabCode"_s);
    screen.requestAndTypeCode(alicePhone, u"login"_s);
    // Still the full 60 seconds, however long the waits above took, because nothing has advanced
    // the fixture's clock.
    QCOMPARE(screen.text(u"authCodeCountdown"_s), u"60 秒后重发"_s);
    QVERIFY(screen.shown(u"authNoticeCode"_s)); // the code-request notice survives typing the code
    QCOMPARE(screen.notice(u"authNoticeCode"_s)->message(), codeRequested);
    QVERIFY(screen.notice(u"authNoticeCode"_s)->isInformation());
    screen.click(u"authSubmitButton"_s);
    QTRY_VERIFY_WITH_TIMEOUT(screen.fixture.model->profile(), orvtest::patienceMs);
    // The code is cleared after use, like the password in the password sign-in.
    QCOMPARE(screen.edit(u"authCodeField"_s)->text(), QString());
    // The purpose follows from the mode the code was requested in. Since requestAndTypeCode looks
    // the code up under the same purpose, a mismatch would already have timed out there.
    QCOMPARE(screen.fixture.requestsTo(u"v1/challenges"_s)[0].json().value(u"purpose"_s).toString(), u"login"_s);
}

void TestSignInForm::registerThenSignedIn()
{
    Screen screen;
    screen.click(u"authBottomLink"_s);
    QCOMPARE(screen.flow->mode(), LoginMode(LoginMode::register_));
    // A number of its own, apart from alicePhone, because this test creates a new account.
    const QString phone = u"13900002222"_s;
    screen.requestAndTypeCode(phone, u"register"_s);
    screen.type(screen.edit(u"authAccountField"_s), u"bob"_s);
    NativeMacPasswordField *password = screen.secure(u"authPasswordField"_s);
    // Return in the account field leads on to the password here too, as in password mode.
    QTest::keyClick(screen.edit(u"authAccountField"_s), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(screen.focus(), password, orvtest::patienceMs);
    QTest::keyClicks(password, u"bob-password"_s);
    QTest::keyClick(password, Qt::Key_Return); // ends editing; never submits here
    // Losing the focus shows that the key has been handled; only after that does an empty request
    // list mean that Return did not submit.
    QTRY_VERIFY_WITH_TIMEOUT(screen.focus() != password, orvtest::patienceMs);
    QVERIFY(screen.fixture.requestsTo(u"v1/register"_s).isEmpty());

    screen.click(u"authSubmitButton"_s);
    QTRY_VERIFY_WITH_TIMEOUT(screen.fixture.model->profile(), orvtest::patienceMs);
    QCOMPARE(screen.fixture.model->profile()->account, u"bob"_s);
    // Checked on the service as well as in the model, so the account has really been created there
    // and is not just a profile held on the client.
    QVERIFY(screen.fixture.service.findAccount(u"bob"_s));
    const QJsonObject body = screen.fixture.requestsTo(u"v1/register"_s)[0].json();
    QCOMPARE(body.value(u"phone"_s).toString(), phone);
    QCOMPARE(body.value(u"account"_s).toString(), u"bob"_s);
    QCOMPARE(body.value(u"password"_s).toString(), u"bob-password"_s);
}

// Registered, then the account deleted: the form starts over as on a first launch, showing the
// deletion notice; a sign-out keeps the number and the name as typed.
void TestSignInForm::deletedAccountLeavesNothingOnTheForm_data()
{
    // Both rows share the whole registration and part only at the end, so the sign-out row acts as
    // the contrast: it shows that clearing belongs to deletion and not to any loss of the profile.
    QTest::addColumn<bool>("deleted");
    QTest::newRow("account deleted") << true;
    QTest::newRow("signed out") << false;
}

void TestSignInForm::deletedAccountLeavesNothingOnTheForm()
{
    QFETCH(bool, deleted);
    Screen screen;
    screen.click(u"authBottomLink"_s);
    const QString phone = u"13900002222"_s;
    screen.requestAndTypeCode(phone, u"register"_s);
    screen.type(screen.edit(u"authAccountField"_s), u"bob"_s);
    screen.type(screen.secure(u"authPasswordField"_s), u"bob-password"_s);
    screen.click(u"authSubmitButton"_s);
    QTRY_VERIFY_WITH_TIMEOUT(screen.fixture.model->profile(), orvtest::patienceMs);
    // The number and the deadline are checked while still present; otherwise finding them empty
    // after the deletion would prove nothing.
    QCOMPARE(screen.flow->phone(), phone);
    QVERIFY(!screen.flow->authCodeDeadlines().isEmpty());

    OrvModel *model = screen.fixture.model.get();
    // Deletion takes the password and the account name just registered, and its result must be
    // true. The result of logOut is not looked at; the missing profile below is what both branches
    // must bring about.
    if (deleted)
        QVERIFY(ServiceFixture::await(model->deleteAccount(u"bob-password"_s, u"bob"_s)));
    else
        ServiceFixture::await(model->logOut());
    QVERIFY(!model->profile());

    // After a sign-out the form stays in register mode with the number and the name, the state the
    // user left it in.
    if (!deleted) {
        QCOMPARE(screen.flow->mode(), LoginMode(LoginMode::register_));
        QCOMPARE(screen.edit(u"authPhoneField"_s)->text(), phone);
        QCOMPARE(screen.edit(u"authAccountField"_s)->text(), u"bob"_s);
        return;
    }
    // Deletion leads back to password mode although the account was created in register mode.
    QCOMPARE(screen.flow->mode(), LoginMode(LoginMode::password));
    // The flow's values and the fields' texts are compared separately, since clearing one without
    // the other would leave old input either on the screen or in the next request.
    for (const QString &value : {screen.flow->phone(), screen.flow->code(), screen.flow->account(),
                                 screen.flow->password(), screen.flow->confirmPassword()})
        QCOMPARE(value, QString());
    // The cool-down goes as well, so the number of the deleted account leaves no trace in the
    // flow.
    QVERIFY(screen.flow->authCodeDeadlines().isEmpty());
    for (const QString &field : {u"authPhoneField"_s, u"authCodeField"_s, u"authAccountField"_s,
                                 u"authPasswordField"_s, u"authConfirmField"_s})
        QCOMPARE(screen.edit(field)->text(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(screen.shown(u"authNoticeGeneral"_s), orvtest::patienceMs);
    QCOMPARE(screen.notice(u"authNoticeGeneral"_s)->message(), u"账号已删除。"_s);
    QVERIFY(screen.shown(u"authAccountField"_s));
}

void TestSignInForm::resetPasswordThenSignIn()
{
    Screen screen;
    // Typed before the reset starts so that the end of the test can show the name surviving the
    // whole detour.
    screen.type(screen.edit(u"authAccountField"_s), u"alice"_s);
    screen.click(u"authForgotPasswordButton"_s);
    QCOMPARE(screen.flow->mode(), LoginMode(LoginMode::reset));
    screen.requestAndTypeCode(alicePhone, u"reset"_s);
    QAbstractButton *submit = screen.button(u"authSubmitButton"_s);
    QVERIFY(!submit->isEnabled());
    // Enabling follows the two passwords: with only the first filled the button stays off,
    // "new-pas" against "new-pass" keeps it off, and the final "s" makes them equal and turns it
    // on.
    screen.type(screen.secure(u"authPasswordField"_s), u"new-pass"_s);
    QVERIFY(!submit->isEnabled());
    QCOMPARE(screen.text(u"authSubmitLabel"_s), u"重设密码"_s);
    // The colour the label really draws with (inside a button that is ButtonText).
    const auto submitInk = [&screen] {
        QLabel *label = screen.find<QLabel>(u"authSubmitLabel"_s);
        // The one-argument color() uses the palette's current group, so a disabled label reports
        // its disabled colour here and its normal one once enabled.
        return label->palette().color(label->foregroundRole());
    };
    // Colour components are stored as integers, so 0.45 does not come back exactly and a small
    // tolerance is needed; full opacity does, which is why 1.0 is compared directly below.
    QVERIFY(qAbs(submitInk().alphaF() - 0.45) < 0.01);
    QCOMPARE(submitInk().red(), 255); // white on black in the light appearance
    screen.type(screen.secure(u"authConfirmField"_s), u"new-pas"_s);
    QVERIFY(!submit->isEnabled());
    // Sent without the type helper, whose click would move the cursor to the front; this key has
    // to land at the end.
    QTest::keyClicks(screen.secure(u"authConfirmField"_s), u"s"_s);
    QVERIFY(submit->isEnabled());
    QCOMPARE(submitInk().alphaF(), 1.0);

    screen.click(u"authSubmitButton"_s);
    // A reset does not sign in. It only returns to password mode, so the profile stays empty until
    // the new password is used.
    QTRY_COMPARE_WITH_TIMEOUT(screen.flow->mode(), LoginMode(LoginMode::password), orvtest::patienceMs);
    QVERIFY(!screen.fixture.model->profile());
    QVERIFY(screen.shown(u"authNoticeGeneral"_s));
    QCOMPARE(screen.notice(u"authNoticeGeneral"_s)->message(), passwordReset);
    QVERIFY(screen.notice(u"authNoticeGeneral"_s)->isInformation());
    // Everything secret or used up is emptied: both passwords and the code. The account name is
    // kept, so only the new password has to be typed.
    QCOMPARE(screen.secure(u"authPasswordField"_s)->text(), QString());
    QCOMPARE(screen.secure(u"authConfirmField"_s)->text(), QString());
    QCOMPARE(screen.edit(u"authCodeField"_s)->text(), QString());
    QCOMPARE(screen.edit(u"authAccountField"_s)->text(), u"alice"_s);

    // Signing in with the new password shows that the service took the change and did not merely
    // answer the request.
    screen.type(screen.secure(u"authPasswordField"_s), u"new-pass"_s);
    screen.click(u"authSubmitButton"_s);
    QTRY_VERIFY_WITH_TIMEOUT(screen.fixture.model->profile(), orvtest::patienceMs);
}

void TestSignInForm::wrongPasswordShowsUnderThePasswordUntilEdited()
{
    Screen screen;
    screen.type(screen.edit(u"authAccountField"_s), u"alice"_s);
    screen.type(screen.secure(u"authPasswordField"_s), u"wrong-one"_s);
    screen.click(u"authSubmitButton"_s);
    QTRY_VERIFY_WITH_TIMEOUT(screen.fixture.model->message(), orvtest::patienceMs);
    // The place of a notice depends on its text and on the mode: this text belongs under the
    // password in password mode, which is why the general notice must stay hidden.
    AuthNoticeView *notice = screen.notice(u"authNoticeCredentials"_s);
    QVERIFY(notice->isVisibleTo(screen.view.get()));
    QVERIFY(!screen.shown(u"authNoticeGeneral"_s));
    QCOMPARE(notice->label()->text(), u"账号或密码不正确。"_s);
    QVERIFY(!notice->isInformation());
    // An error and an information notice differ in tint as well as in isInformation; only the red
    // component is pinned.
    QCOMPARE(notice->tint().red(), 255);
    // The fields stay as typed; typing in the account takes the notice away.
    QCOMPARE(screen.secure(u"authPasswordField"_s)->text(), u"wrong-one"_s);
    screen.type(screen.edit(u"authAccountField"_s), u"x"_s);
    // Read without waiting, so the edit must clear the model's message and hide the notice within
    // the same event.
    QVERIFY(!screen.fixture.model->message());
    QVERIFY(!notice->isVisibleTo(screen.view.get()));

    // In the other modes the same text shows at the top of the fields.
    screen.click(u"authBottomLink"_s);
    // Setting the message directly avoids a failed registration; only the choice between the two
    // notices is under test here.
    screen.fixture.model->setMessage(u"账号或密码不正确。"_s);
    QVERIFY(screen.shown(u"authNoticeGeneral"_s));
    QVERIFY(!screen.shown(u"authNoticeCredentials"_s));
}

void TestSignInForm::busyDisablesEveryButton()
{
    Screen screen;
    // A held reply keeps the request open until releaseHeld, which stretches the busy state long
    // enough to look at it. Without it the answer could arrive before the checks do.
    LocalService::Reply held;
    held.hold = true;
    held.passThrough = true;
    screen.fixture.service.scriptNext("POST", u"v1/login/password"_s, held);
    // The fields are empty and the request still goes out: outside reset mode the button does not
    // wait for input.
    screen.click(u"authSubmitButton"_s);
    // Waiting for the held request makes sure that the form is in the middle of it before the
    // labels and buttons are read.
    QTRY_COMPARE_WITH_TIMEOUT(screen.fixture.service.heldCount(), 1, orvtest::patienceMs);
    QCOMPARE(screen.text(u"authSubmitLabel"_s), u"正在登录…"_s);
    // The code button is hidden in password mode but must be disabled all the same.
    for (const QString &name : {u"authSubmitButton"_s, u"authModeTabPassword"_s, u"authModeTabCode"_s,
                                u"authForgotPasswordButton"_s, u"authBottomLink"_s, u"authCodeButton"_s})
        QVERIFY2(!screen.button(name)->isEnabled(), qPrintable(name));
    QVERIFY(screen.edit(u"authAccountField"_s)->isEnabled()); // text fields stay usable
    screen.fixture.service.releaseHeld();
    QTRY_VERIFY_WITH_TIMEOUT(!screen.fixture.model->busy(), orvtest::patienceMs);
    QCOMPARE(screen.text(u"authSubmitLabel"_s), u"登录"_s);
    QVERIFY(screen.button(u"authBottomLink"_s)->isEnabled());

    // Outside password mode the label keeps its text while busy.
    screen.click(u"authModeTabCode"_s);
    // The script applies to the next matching request only, so the second sign-in needs its own,
    // and it goes to a different path.
    screen.fixture.service.scriptNext("POST", u"v1/login/code"_s, held);
    screen.click(u"authSubmitButton"_s);
    QTRY_COMPARE_WITH_TIMEOUT(screen.fixture.service.heldCount(), 1, orvtest::patienceMs);
    QCOMPARE(screen.text(u"authSubmitLabel"_s), u"登录"_s);
    QVERIFY(!screen.button(u"authSubmitButton"_s)->isEnabled());
    // Lets the second request finish, so the Screen is not taken down with a request still open.
    screen.fixture.service.releaseHeld();
    QTRY_VERIFY_WITH_TIMEOUT(!screen.fixture.model->busy(), orvtest::patienceMs);
}

void TestSignInForm::codeCountdown()
{
    Screen screen;
    screen.click(u"authModeTabCode"_s);
    // The request button and the countdown label are pages of one stack, so the name of the
    // current page tells which of them occupies the place.
    auto *control = screen.find<QStackedWidget>(u"authCodeControl"_s);
    screen.type(screen.edit(u"authPhoneField"_s), alicePhone);
    screen.click(u"authCodeButton"_s);
    QTRY_COMPARE_WITH_TIMEOUT(control->currentWidget()->objectName(), u"authCodeCountdown"_s, orvtest::patienceMs);
    QCOMPARE(screen.text(u"authCodeCountdown"_s), u"60 秒后重发"_s);

    // One second on the fixture's clock, then a wait for the next tick of the label to show it.
    screen.fixture.advance(1000);
    QTRY_COMPARE_WITH_TIMEOUT(screen.text(u"authCodeCountdown"_s), u"59 秒后重发"_s, orvtest::patienceMs);
    // Clicking the countdown sends nothing.
    QWidget *countdown = screen.find(u"authCodeCountdown"_s);
    QTest::mouseClick(countdown, Qt::LeftButton, {}, countdown->rect().center());
    QCOMPARE(screen.fixture.requestsTo(u"v1/challenges"_s).size(), 1);

    // Another number has no cool-down; the same digits with "+86" share it.
    screen.type(screen.edit(u"authPhoneField"_s), u"9"_s);
    // The switch back must come with the edit itself and not with a later tick, so there is no
    // waiting here.
    QCOMPARE(control->currentWidget()->objectName(), u"authCodeButton"_s);
    // Emptied first, because typing into a filled field would mix the two numbers instead of
    // replacing one with the other.
    screen.edit(u"authPhoneField"_s)->clear();
    // The prefixed number finds the same deadline, so the cool-down must be kept under a
    // normalised number and not under the text as typed.
    screen.type(screen.edit(u"authPhoneField"_s), u"+86"_s + alicePhone);
    QCOMPARE(control->currentWidget()->objectName(), u"authCodeCountdown"_s);

    // The cool-down covers every purpose and outlives mode switches.
    screen.click(u"authBottomLink"_s);
    QCOMPARE(screen.flow->mode(), LoginMode(LoginMode::register_));
    QCOMPARE(control->currentWidget()->objectName(), u"authCodeCountdown"_s);

    // Together with the 1 second above this makes the full 60, the first moment at which another
    // request is allowed.
    screen.fixture.advance(59'000);
    QTRY_COMPARE_WITH_TIMEOUT(control->currentWidget()->objectName(), u"authCodeButton"_s, orvtest::patienceMs);
    QVERIFY(screen.button(u"authCodeButton"_s)->isEnabled());
}

void TestSignInForm::returnMovesTheFocus_data()
{
    QTest::addColumn<LoginMode>("mode");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("to"); // empty: no field keeps the focus

    // An account of three spaces counts as blank, so Return in the password field goes back to the
    // account instead of submitting.
    QTest::newRow("password mode, blank account") << LoginMode(LoginMode::password) << u"authPasswordField"_s
                                                  << u"   "_s << u"authAccountField"_s;
    QTest::newRow("password mode, no password") << LoginMode(LoginMode::password) << u"authAccountField"_s
                                                << u"alice"_s << u"authPasswordField"_s;
    QTest::newRow("register, account") << LoginMode(LoginMode::register_) << u"authAccountField"_s << u"bob"_s
                                       << u"authPasswordField"_s;
    // The account column is empty where the mode has no account field; the test then skips typing
    // it.
    QTest::newRow("reset, password") << LoginMode(LoginMode::reset) << u"authPasswordField"_s << QString()
                                     << u"authConfirmField"_s;
    QTest::newRow("reset, confirmation") << LoginMode(LoginMode::reset) << u"authConfirmField"_s << QString()
                                         << QString();
    // Return in the phone field moves nothing, so start and target are the same.
    QTest::newRow("code, phone does nothing") << LoginMode(LoginMode::code) << u"authPhoneField"_s << QString()
                                              << u"authPhoneField"_s;
}

void TestSignInForm::returnMovesTheFocus()
{
    QFETCH(LoginMode, mode);
    QFETCH(QString, from);
    QFETCH(QString, account);
    QFETCH(QString, to);

    Screen screen;
    screen.flow->switchAuthMode(mode, true);
    // Only an empty string skips the typing; the three spaces of the first row are not empty and
    // do get typed.
    if (!account.isEmpty())
        screen.type(screen.edit(u"authAccountField"_s), account);
    QWidget *field = screen.find(from);
    // Clicked after the account has been typed, because that left the focus in the account field
    // and the key must start from the field under test.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, field->height() / 2));
    QTRY_COMPARE_WITH_TIMEOUT(screen.focus(), field, orvtest::patienceMs);
    QTest::keyClick(field, Qt::Key_Return);
    if (to.isEmpty()) {
        // When editing ends, the focus goes to the view itself, so that no field keeps receiving
        // keys.
        QTRY_COMPARE_WITH_TIMEOUT(screen.focus(), screen.view.get(), orvtest::patienceMs); // editing ended
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(screen.focus(), screen.find(to), orvtest::patienceMs);
    }
    // Every row here either lacks input or belongs to a mode where Return does not submit, so no
    // request of any kind may reach the service.
    QVERIFY(screen.fixture.service.requests().isEmpty());
}

void TestSignInForm::modeSwitchEndsEditingAndScrollsToTop()
{
    // Small enough that the form does not fit, which the check on the bar's maximum confirms
    // before anything is scrolled.
    Screen screen(QSize(600, 420));
    screen.click(u"authModeTabCode"_s);
    QWidget *phone = screen.edit(u"authPhoneField"_s);
    QTest::mouseClick(phone, Qt::LeftButton, {}, QPoint(4, phone->height() / 2));
    QTRY_COMPARE_WITH_TIMEOUT(screen.focus(), phone, orvtest::patienceMs);
    QScrollBar *bar = screen.find<QScrollArea>(u"authScrollArea"_s)->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    // Switched through the flow and not by a click, because a click would move the focus by itself
    // and hide whether the switch ends editing.
    screen.flow->switchAuthMode(LoginMode::password, true);
    // Focus, the flow's focus value and the scroll position are read at once, so all three must
    // change during the switch and not in a later event.
    QCOMPARE(screen.focus(), screen.view.get());
    QCOMPARE(screen.flow->authFocus(), std::optional<SignInFlow::AuthFocus>());
    QCOMPARE(bar->value(), 0);
    QVERIFY(!screen.shown(u"authPhoneBox"_s));
}

void TestSignInForm::backgroundClickEndsNumberEntry()
{
    Screen screen;
    screen.click(u"authModeTabCode"_s);
    QWidget *code = screen.edit(u"authCodeField"_s);
    QTest::mouseClick(code, Qt::LeftButton, {}, QPoint(4, code->height() / 2));
    // The flow keeps its own record of the focused field next to Qt's, and the two have to agree;
    // this waits until the record has followed the click.
    QTRY_COMPARE_WITH_TIMEOUT(screen.flow->authFocus(), std::optional(SignInFlow::AuthFocus::smsCode),
                              orvtest::patienceMs);
    QWidget *card = screen.find(u"authCard"_s);
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(6, 6)); // the card's padding
    QCOMPARE(screen.flow->authFocus(), std::optional<SignInFlow::AuthFocus>());
    QVERIFY(screen.focus() != code);
}

void TestSignInForm::columnGeometry_data()
{
    QTest::addColumn<LoginMode>("mode");
    QTest::addColumn<QSize>("size");
    // The expected distance from the top of the page to the column.
    QTest::addColumn<int>("top");

    // In password mode the column is centred, so extra window height is shared between top and
    // bottom: from 900 to 1000 the top grows by 50, from 193 to 243. At 571 the same sum gives
    // 28.5, which is where the margin of 28 is reached. Code mode starts at 28 even in a window
    // 900 high.
    QTest::newRow("password, 900 high") << LoginMode(LoginMode::password) << QSize(800, 900) << 193;
    QTest::newRow("password, 571 high") << LoginMode(LoginMode::password) << QSize(800, 571) << 28;
    QTest::newRow("code, 900 high") << LoginMode(LoginMode::code) << QSize(800, 900) << 28;
    QTest::newRow("password, narrow") << LoginMode(LoginMode::password) << QSize(420, 1000) << 243;
    QTest::newRow("password, 514 wide") << LoginMode(LoginMode::password) << QSize(514, 1000) << 243;
}

void TestSignInForm::columnGeometry()
{
    QFETCH(LoginMode, mode);
    QFETCH(QSize, size);
    QFETCH(int, top);

    Screen screen(size);
    screen.flow->switchAuthMode(mode, true);
    // The vertical position depends on the height the flow has been told, so the test waits until
    // the resize has arrived there. The conversion to double gives both sides of the comparison
    // one type.
    QTRY_COMPARE_WITH_TIMEOUT(screen.flow->desktopLoginHeight(), double(size.height()), orvtest::patienceMs);
    QWidget *column = screen.find(u"authColumn"_s);
    QWidget *page = screen.find(u"authPage"_s);
    QTRY_COMPARE_WITH_TIMEOUT(column->y(), top, orvtest::patienceMs);
    // The column takes the page's width less 22 on either side, up to its maximum. On a page 420
    // wide the limit is 376, and a column of that width then sits at x 22.
    QTRY_COMPARE_WITH_TIMEOUT(column->width(), std::min(OrvSignInView::loginMaxWidth, page->width() - 44),
                              orvtest::patienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(column->x(), (page->width() - column->width()) / 2, orvtest::patienceMs);
    // Equal widths mean that the page never needs to scroll sideways.
    QCOMPARE(page->width(), screen.find<QScrollArea>(u"authScrollArea"_s)->viewport()->width());
}

void TestSignInForm::longNoticeShowsWholeAndFieldsKeepTheirHeight_data()
{
    QTest::addColumn<LoginMode>("mode");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QSize>("size");

    // 300 characters each, as the service may send them.
    const QString chinese = u"登录服务暂时繁忙，请稍后再试。"_s.repeated(20);
    // The sentence is 79 characters, so four copies make 316 and the cut brings them to 300. Latin
    // text wraps only between words while Chinese may break almost anywhere, so the two produce
    // different line counts at the same width.
    const QString latin = u"The sign-in service could not finish this request right now; please try again. "_s.repeated(4).left(300);
    QVERIFY(chinese.size() == 300 && latin.size() == 300);
    const QSize smallest(520, 540); // the main window's smallest
    const QSize large(1700, 1050);
    QTest::newRow("Chinese, password, smallest") << LoginMode(LoginMode::password) << chinese << smallest;
    QTest::newRow("Latin, password, smallest") << LoginMode(LoginMode::password) << latin << smallest;
    QTest::newRow("Chinese, password, large") << LoginMode(LoginMode::password) << chinese << large;
    QTest::newRow("Latin, password, large") << LoginMode(LoginMode::password) << latin << large;
    // Register mode is included because it has more rows than password mode, which leaves the
    // notice less room.
    QTest::newRow("Chinese, register, large") << LoginMode(LoginMode::register_) << chinese << large;
    QTest::newRow("Latin, register, smallest") << LoginMode(LoginMode::register_) << latin << smallest;
}

void TestSignInForm::longNoticeShowsWholeAndFieldsKeepTheirHeight()
{
    QFETCH(LoginMode, mode);
    QFETCH(QString, error);
    QFETCH(QSize, size);

    Screen screen(size);
    screen.flow->switchAuthMode(mode, true);
    // The table holds only password and register rows, so two paths are enough; another mode would
    // need its own path here, or the scripted failure would never be used.
    const QString path = mode == LoginMode::password ? u"v1/login/password"_s : u"v1/register"_s;
    // Scripted before the click, since the request goes out at once. The service then answers with
    // status 400 and the long text.
    screen.fixture.service.scriptNext("POST", path, orvtest::failureReply(400, error));
    screen.click(u"authSubmitButton"_s);
    QTRY_COMPARE_WITH_TIMEOUT(screen.fixture.model->message(), std::optional(error), orvtest::patienceMs);
    // A message that matches none of the known texts goes to the general notice, whatever the
    // mode.
    AuthNoticeView *notice = screen.notice(u"authNoticeGeneral"_s);
    QVERIFY(notice->isVisibleTo(screen.view.get()));
    QCOMPARE(notice->label()->text(), error);
    // Several lines, each shown; every field as high as it asks; the page scrolls through all.
    QTRY_COMPARE_WITH_TIMEOUT(cutParts(screen), QString(), orvtest::patienceMs);
    // Guards the check above against passing on a short text: the label must be more than three
    // lines high, so it has really wrapped.
    QVERIFY(notice->label()->height() > 3 * notice->label()->fontMetrics().height());
}

void TestSignInForm::newNoticeIsScrolledIntoView()
{
    // The wait below ends at the first scroll position above 0 and the centre is measured straight
    // after, so a scroll still in motion would be caught halfway. It is set before the Screen
    // exists so that it holds from the start.
    NativeAppearance::setReduceMotionForTesting(true);
    Screen screen(QSize(600, 420));
    screen.click(u"authBottomLink"_s); // register: the longest card
    QScrollBar *bar = screen.find<QScrollArea>(u"authScrollArea"_s)->verticalScrollBar();
    // The notice must start out below the visible part, with the bar at the top; otherwise moving
    // the bar would not be the notice's doing.
    QCOMPARE(bar->value(), 0);
    screen.fixture.model->setMessage(u"验证码无效或已过期，请重新获取。"_s);
    // A message about the code is shown at the code field and not in the general notice.
    AuthNoticeView *notice = screen.notice(u"authNoticeCode"_s);
    QVERIFY(notice->isVisibleTo(screen.view.get()));
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0, orvtest::patienceMs);
    QWidget *viewport = screen.find<QScrollArea>(u"authScrollArea"_s)->viewport();
    // The notice's middle is taken in viewport coordinates and must lie within one pixel of the
    // viewport's middle. The alternative covers a notice close to the end of the page, where the
    // bar stops before the notice can be centred.
    const int centre = notice->mapTo(viewport, notice->rect().center()).y();
    QVERIFY(qAbs(centre - viewport->height() / 2) <= 1 || bar->value() == bar->maximum());

    // Editing the code clears this error notice.
    screen.type(screen.edit(u"authCodeField"_s), u"1"_s);
    QVERIFY(!screen.fixture.model->message());
    QVERIFY(!notice->isVisibleTo(screen.view.get()));
}

void TestSignInForm::tabReachesEveryControlInOrder_data()
{
    QTest::addColumn<LoginMode>("mode");
    QTest::addColumn<QStringList>("order");

    const QString tabs[] = {u"authModeTabPassword"_s, u"authModeTabCode"_s};
    // The code button comes after the code field in the focus order, and the three stay together
    // in every mode that shows them.
    const QStringList numbers = {u"authPhoneField"_s, u"authCodeField"_s, u"authCodeButton"_s};
    const QString submit = u"authSubmitButton"_s;
    const QString link = u"authBottomLink"_s;
    QTest::newRow("password") << LoginMode(LoginMode::password)
                              << QStringList{tabs[0], tabs[1], u"authAccountField"_s, u"authPasswordField"_s,
                                             u"authForgotPasswordButton"_s, submit, link};
    QTest::newRow("code") << LoginMode(LoginMode::code)
                          << QStringList{tabs[0], tabs[1]} + numbers + QStringList{submit, link};
    QTest::newRow("register") << LoginMode(LoginMode::register_)
                              << numbers + QStringList{u"authAccountField"_s, u"authPasswordField"_s, submit, link};
    // In this mode the submit button can be reached only when both passwords match, which the test
    // arranges before it starts to press Tab.
    QTest::newRow("reset") << LoginMode(LoginMode::reset)
                           << numbers + QStringList{u"authPasswordField"_s, u"authConfirmField"_s, submit, link};
}

void TestSignInForm::tabReachesEveryControlInOrder()
{
    QFETCH(LoginMode, mode);
    QFETCH(QStringList, order);

    Screen screen;
    screen.flow->switchAuthMode(mode, true);
    screen.flow->setPassword(u"secret-123"_s); // reset mode: the submit button takes the focus once enabled
    // Phone and code stay empty and the button must still take the focus, so enabling in reset
    // mode depends on the passwords alone.
    screen.flow->setConfirmPassword(u"secret-123"_s);
    screen.view->setFocus(); // where ending editing parks the focus
    for (const QString &name : order) {
        // The key goes to whatever holds the focus now, so one skipped or additional stop makes
        // the following name fail.
        QTest::keyClick(screen.focus(), Qt::Key_Tab);
        QWidget *control = screen.find(name);
        // A composite control may pass the focus on to a child, so a focused descendant counts as
        // the control itself.
        QVERIFY2(screen.focus() == control || control->isAncestorOf(screen.focus()),
                 qPrintable(name + u" expected, focus on "_s + screen.focus()->objectName()));
        // The cast gives null for the text fields, so only the buttons are asked for a focus ring.
        // The ring must appear because the focus came from the keyboard.
        if (auto *button = qobject_cast<NativeInteractivePlainButtonStyle *>(control))
            QVERIFY2(button->pointerFeedback()->isFocusRingShown(), qPrintable(name));
    }
}

void TestSignInForm::codeRequestedFromTheKeyboardGoesOnToTheCode()
{
    Screen screen;
    screen.click(u"authModeTabCode"_s);
    screen.type(screen.edit(u"authPhoneField"_s), alicePhone);
    QAbstractButton *codeButton = screen.button(u"authCodeButton"_s);
    // Two steps: from the phone to the code field, then on to the button.
    QTest::keyClick(screen.focus(), Qt::Key_Tab);
    QTest::keyClick(screen.focus(), Qt::Key_Tab);
    QCOMPARE(screen.focus(), codeButton);

    QTest::keyClick(codeButton, Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(screen.shown(u"authCodeCountdown"_s), orvtest::patienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(!screen.fixture.model->busy(), orvtest::patienceMs);
    // The focused button disappears when the countdown takes its place. The focus must then be in
    // the code field, where the user types next, and not wherever Qt would pass it.
    QCOMPARE(screen.focus(), screen.edit(u"authCodeField"_s));
    QTest::keyClicks(screen.focus(), u"12"_s);
    QCOMPARE(screen.edit(u"authCodeField"_s)->text(), u"12"_s);
    // The digits typed after the request must not have ended up in the phone number.
    QCOMPARE(screen.flow->phone(), alicePhone);
}

void TestSignInForm::accessibilityTree_data()
{
    QTest::addColumn<LoginMode>("mode");
    // Each shown field's object name and the name and description assistive technology reads.
    QTest::addColumn<QList<QStringList>>("fields");
    QTest::addColumn<QString>("title");

    QTest::newRow("password") << LoginMode(LoginMode::password)
                              << QList<QStringList>{{u"authAccountField"_s, u"账号"_s, u"输入你的账号"_s},
                                                    {u"authPasswordField"_s, u"密码"_s, u"输入密码"_s}}
                              << u"登录"_s;
    QTest::newRow("code") << LoginMode(LoginMode::code)
                          << QList<QStringList>{{u"authPhoneField"_s, u"手机号"_s, u"中国大陆手机号"_s},
                                                {u"authCodeField"_s, u"短信验证码"_s, u"6 位验证码"_s}}
                          << u"登录"_s;
    // The password field is announced as a new password in this mode, in step with its visible
    // title.
    QTest::newRow("reset") << LoginMode(LoginMode::reset)
                           << QList<QStringList>{{u"authPhoneField"_s, u"手机号"_s, u"中国大陆手机号"_s},
                                                 {u"authCodeField"_s, u"短信验证码"_s, u"6 位验证码"_s},
                                                 {u"authPasswordField"_s, u"新密码"_s, u"至少 8 个字符"_s},
                                                 {u"authConfirmField"_s, u"确认密码"_s, u"再次输入新密码"_s}}
                           << u"找回密码"_s;
}

// What a screen reader hears of the form: each field named by the label beside it (its
// placeholder a description only), the two sign-in modes as the tabs of one list with the
// current one selected, and the app's name and the mode's title as headings.
void TestSignInForm::accessibilityTree()
{
    QFETCH(LoginMode, mode);
    QFETCH(QList<QStringList>, fields);
    QFETCH(QString, title);

    Screen screen;
    screen.flow->switchAuthMode(mode, true);
    for (const QStringList &field : fields) {
        // A null interface would mean that the widget cannot be reached by assistive technology at
        // all, so it is checked before anything is read from it.
        QAccessibleInterface *input = QAccessible::queryAccessibleInterface(screen.find(field.at(0)));
        QVERIFY2(input, qPrintable(field.at(0)));
        QCOMPARE(input->role(), QAccessible::EditableText);
        QCOMPARE(input->text(QAccessible::Name), field.at(1));
        QCOMPARE(input->text(QAccessible::Description), field.at(2));
    }

    for (const auto &[name, text] : {std::pair(u"authAppName"_s, u"岚序手账"_s), std::pair(u"authTitle"_s, title)}) {
        QAccessibleInterface *heading = QAccessible::queryAccessibleInterface(screen.find(name));
        QCOMPARE(heading->role(), QAccessible::Heading);
        QCOMPARE(heading->text(QAccessible::Name), text);
    }

    // The list of tabs is shown in these two modes only; for the others the check ends with the
    // headings.
    if (mode != LoginMode::password && mode != LoginMode::code)
        return;
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(screen.find(u"authModeTabs"_s));
    QCOMPARE(list->role(), QAccessible::PageTabList);
    QAccessibleInterface *passwordTab = QAccessible::queryAccessibleInterface(screen.find(u"authModeTabPassword"_s));
    QAccessibleInterface *codeTab = QAccessible::queryAccessibleInterface(screen.find(u"authModeTabCode"_s));
    for (QAccessibleInterface *tab : {passwordTab, codeTab}) {
        QCOMPARE(tab->role(), QAccessible::PageTab);
        // The tabs are checkable buttons underneath, which would normally be announced as such.
        // They must report selection instead and hide the checkable state.
        QVERIFY(tab->state().selectable);
        QVERIFY(!tab->state().checkable);
        QCOMPARE(tab->childCount(), 0);
        // Accepts either direction of the relation: the list knows the tab as a child, or the tab
        // names the list's object as its parent.
        QVERIFY(list->indexOfChild(tab) >= 0 || tab->parent()->object() == list->object());
    }
    QCOMPARE(passwordTab->text(QAccessible::Name), u"账号密码"_s);
    QCOMPARE(codeTab->text(QAccessible::Name), u"短信验证码"_s);
    QCOMPARE(passwordTab->state().selected, mode == LoginMode::password);
    QCOMPARE(codeTab->state().selected, mode == LoginMode::code);

    // Pressing the other tab selects its mode; the selection moves with it.
    QAccessibleInterface *other = mode == LoginMode::password ? codeTab : passwordTab;
    QVERIFY(other->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Pressing through the accessibility interface must do what a mouse click does, and at once,
    // since the mode is read on the next line.
    other->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(screen.flow->mode(), LoginMode(mode == LoginMode::password ? LoginMode::code : LoginMode::password));
    // The same interface objects are asked again, so their state has to be worked out from the
    // current mode and not stored when they were created.
    QVERIFY(other->state().selected);
    QVERIFY(!(other == codeTab ? passwordTab : codeTab)->state().selected);
}

void TestSignInForm::pageColoursPerScheme_data()
{
    QTest::addColumn<NativeAppearance::ColorScheme>("scheme");
    // Page and card are greys given as a fraction of full brightness: 0.96 becomes 245 of 255,
    // 0.075 becomes 19 and 0.13 becomes 33.
    QTest::addColumn<double>("page");
    QTest::addColumn<double>("card");

    QTest::newRow("light") << NativeAppearance::ColorScheme::Light << 0.96 << 1.0;
    QTest::newRow("dark") << NativeAppearance::ColorScheme::Dark << 0.075 << 0.13;
}

void TestSignInForm::pageColoursPerScheme()
{
    QFETCH(NativeAppearance::ColorScheme, scheme);
    QFETCH(double, page);
    QFETCH(double, card);

    // Set before the view is built, so that its very first painting already uses the scheme.
    NativeAppearance::setColorSchemeForTesting(scheme);
    Screen screen;
    const QImage image = screen.view->grab().toImage();
    // Takes a point in the named widget's own coordinates, which may be negative to reach just
    // outside it, and reads the pixel there from the picture of the whole view.
    const auto at = [&](const QString &name, QPoint point) {
        return image.pixel(screen.find(name)->mapTo(screen.view.get(), point));
    };
    // Built through the same conversion from fraction to 8 bits for every comparison, so the
    // pixels can be compared exactly.
    const QRgb pageColor = QColor::fromRgbF(page, page, page).rgb();
    // Behind the column, in a field box (left of the account field's text) and on the card.
    QCOMPARE(image.pixel(3, 3), pageColor);
    QCOMPARE(at(u"authColumn"_s, QPoint(-3, 3)), pageColor);
    QWidget *account = screen.edit(u"authAccountField"_s);
    QCOMPARE(at(u"authAccountField"_s, QPoint(-6, account->height() / 2)), pageColor);
    QCOMPARE(at(u"authCard"_s, QPoint(8, 8)), QColor::fromRgbF(card, card, card).rgb());
}

void TestSignInForm::modeSwitchLeavesNoShadowBehind()
{
    // A fixed scheme makes the page's colour known, so a leftover shadow can be told apart from
    // plain background.
    NativeAppearance::setColorSchemeForTesting(NativeAppearance::ColorScheme::Light);
    Screen screen;
    QWidget *card = screen.find(u"authCard"_s);
    const auto shown = [&] {
        // What the window shows, as painted so far (not painted afresh as grab() would).
        return screen.view->screen()->grabWindow(screen.view->winId()).toImage();
    };
    const QRgb page = QColor::fromRgbF(0.96, 0.96, 0.96).rgb();

    screen.flow->switchAuthMode(LoginMode::register_, true); // the tallest card
    QTRY_COMPARE_WITH_TIMEOUT(screen.find(u"authColumn"_s)->y(), 28, orvtest::patienceMs); // laid out for the new mode
    QTRY_VERIFY_WITH_TIMEOUT(screen.find(u"authAccountBox"_s)->isVisible(), orvtest::patienceMs);
    // Kept from the tall layout, because the card's rectangle changes as soon as the mode does.
    const QRect tall(card->mapTo(screen.view.get(), QPoint(0, 0)), card->size());
    // Beside the card's lower part, inside its shadow.
    const QPoint beside(tall.left() - 3, tall.bottom() - 10);
    // The shadow must be seen first; without this the final comparison would also hold for a point
    // no shadow had ever reached.
    QTRY_VERIFY_WITH_TIMEOUT(shown().pixel(beside) != page, orvtest::patienceMs);

    screen.flow->switchAuthMode(LoginMode::code, true);
    // The card shrinks and then settles where the layout puts it: wait for both.
    QTRY_VERIFY_WITH_TIMEOUT(card->height() < tall.height() - 60
                                 && card->mapTo(screen.view.get(), QPoint(0, card->height())).y() + 21 < beside.y(),
                             orvtest::patienceMs);
    // By now the card ends more than 21 pixels above this point, so the window must show plain
    // page colour. If only the card's new area were repainted, the old shadow would stay visible
    // here.
    QTRY_COMPARE_WITH_TIMEOUT(shown().pixel(beside), page, orvtest::patienceMs);
}

// Supplies main() with a QApplication, which the widgets need. The class with Q_OBJECT is defined
// in a source file, so the generated moc code has to be included below it.
QTEST_MAIN(TestSignInForm)
#include "tst_sign_in_form.moc"
