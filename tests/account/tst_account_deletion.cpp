/*
 * Drives the account deletion screen against the local service and checks what the service, the
 * model, the session store and the screen's action see. The usual path is to fill in the password,
 * click the delete button, and press a button of the confirmation alert by mouse or by key. The
 * deletion runs asynchronously, so the tests wait for a request, a count or a state before they
 * read results. Where the time between request and answer matters, a held reply is scripted before
 * the click and released later, which lets a test look at the screen, or destroy it, while the
 * deletion is pending.
 */
#include "account_test_fixture.h"

#include "account/native_account_deletion.h"
#include "account/native_account_settings.h"
#include "controls/native_pointer_feedback.h"
#include "support/keyboard.h"

#include <QAccessible>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using accounttest::Fixture;
namespace keyboard = orvtest::keyboard;

namespace {

using Screen = accounttest::Shown<NativeAccountDeletion>;

const QString passwordField = u"deletionPasswordField"_s;
const QString deleteButton = u"deleteAccountButton"_s;
const QString deletePath = u"v1/schedule/account/delete"_s;

// A deletion screen for alice that counts the runs of its action.
struct Deletion
{
    // The order of the members matters: the screen is built from the fixture's model and its
    // action writes the counter, so both come first. Members are destroyed in reverse, so the
    // screen also goes before the model it points to.
    Fixture f;
    int deletedRuns = 0;
    Screen screen;

    // The account is the one the screen is opened for, not the one signed in. Passing another name
    // gives a screen whose account does not match the session.
    explicit Deletion(const QString &account = Fixture::account)
        : screen(std::make_unique<NativeAccountDeletion>(f.model.get(), account, [this] { ++deletedRuns; }))
    {
    }

    // Clicks the delete button and hands back the alert the screen then offers. It reports failure
    // as null because QVERIFY cannot return from a function with a result; callers check the
    // pointer before they use it.
    NativeAlert *openAlert()
    {
        screen.click(deleteButton);
        // An alert that is not shown within the patience counts as none: the test fails there.
        NativeAlert *alert = screen.view->confirmationAlert();
        if (!alert || !QTest::qWaitForWindowExposed(alert, orvtest::patienceMs))
            return nullptr;
        return alert;
    }
};

// A missing widget or one without pointer feedback counts as showing no ring, so the caller's
// check fails instead of dereferencing null.
bool ringShown(QWidget *widget)
{
    const NativePointerFeedback *feedback = widget ? NativePointerFeedback::of(widget) : nullptr;
    return feedback && feedback->isFocusRingShown();
}

} // namespace

class TestAccountDeletion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buttonNeedsAPasswordAndTheSameAccount();
    void alertTextsAndKeys();
    void returnPressesTheFocusedButton_data();
    void returnPressesTheFocusedButton();
    void wrongPasswordKeepsTheSession();
    void successSignsOut();
    void formIsDisabledWhileDeleting();
    void successThroughAccountSettingsClosesThem();
    void destroyedWhileDeleting_data();
    void destroyedWhileDeleting();
};

void TestAccountDeletion::buttonNeedsAPasswordAndTheSameAccount()
{
    Deletion d;
    QCOMPARE(d.screen.edit(passwordField)->placeholderText(), u"当前密码"_s);
    QCOMPARE(d.screen.edit(passwordField)->echoMode(), QLineEdit::Password);
    QCOMPARE(d.screen.text(u"deletionWarning"_s),
             u"删除后，账号、服务器中的事项、日历和纪念日都会被删除，所有设备将退出登录。此操作无法撤销。"_s);
    QCOMPARE(d.screen.button(u"deletionBackButton"_s)->toolTip(), u"返回信息管理"_s);
    QVERIFY(!d.screen.enabled(deleteButton));
    // Three spaces are enough to enable the button: the password is taken as typed, without
    // trimming, since spaces can be part of one.
    d.screen.type(passwordField, u"   "_s);
    QVERIFY(d.screen.enabled(deleteButton));

    // The password is the right one for the signed-in account, so the differing account name is
    // what keeps the button off.
    Deletion other(u"bob"_s);
    other.screen.type(passwordField, Fixture::password);
    QVERIFY(!other.screen.enabled(deleteButton));

    // The session ends while the screen is shown.
    orvtest::await(d.f.model->logOut());
    QVERIFY(!d.f.model->profile());
    // The spaces typed earlier are still in the field; the button goes off because the profile is
    // gone.
    QVERIFY(!d.screen.enabled(deleteButton));
}

void TestAccountDeletion::alertTextsAndKeys()
{
    Deletion d;
    d.screen.type(passwordField, u"typed"_s);

    // The QPointer turns null when the alert is deleted, so the waits on it below check that the
    // alert is destroyed and not merely hidden.
    QPointer<NativeAlert> alert = d.openAlert();
    QVERIFY(alert);
    QCOMPARE(alert->title(), u"永久删除此账号？"_s);
    QCOMPARE(alert->message(), u"账号和服务器中的日程数据将立即删除。"_s);
    QCOMPARE(alert->findChild<QLabel *>(u"alertTitle"_s)->textFormat(), Qt::PlainText);
    auto *cancel = alert->findChild<QPushButton *>(u"deletionAlertCancel"_s);
    auto *confirm = alert->findChild<QPushButton *>(u"deletionAlertConfirm"_s);
    QCOMPARE(cancel->text(), u"取消"_s);
    QCOMPARE(confirm->text(), u"永久删除"_s);
    QCOMPARE(alert->defaultButton(), cancel);
    QCOMPARE(alert->escapeButton(), cancel);

    QTest::keyClick(alert, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!alert, orvtest::patienceMs);

    alert = d.openAlert();
    QVERIFY(alert);
    // The spy has to be in place before the key, as the button goes away with its alert. The spy
    // itself lives on, so its count can be read afterwards.
    QSignalSpy escaped(alert->escapeButton(), &QPushButton::clicked);
    QTest::keyClick(alert, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!alert, orvtest::patienceMs);
    QCOMPARE(escaped.count(), 1);

    // A reload through the model is the marker: a deletion started would hold the model's gate and
    // refuse it, or reach the service first.
    QVERIFY(orvtest::await(d.f.model->refresh()));
    QCOMPARE(d.f.service.requests().size(), 1);
    QCOMPARE(d.f.service.requests().first().path, u"v1/tasks"_s);
    // Neither way of cancelling empties the field, so the user can open the alert again without
    // retyping.
    QCOMPARE(d.screen.edit(passwordField)->text(), u"typed"_s);
    QVERIFY(d.f.model->profile());
}

// By keys alone: the alert opens with the keyboard on "取消", where Return (or Enter) cancels; moved
// to "永久删除", the same key deletes. Each button shows the focus ring, and assistive technology
// reads them in the order shown.
void TestAccountDeletion::returnPressesTheFocusedButton_data()
{
    // Qt has separate codes for the main Return key and the keypad's Enter, so handling one does
    // not cover the other.
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

void TestAccountDeletion::returnPressesTheFocusedButton()
{
    QFETCH(int, key);
    Deletion d;
    QVERIFY(keyboard::tabTo(passwordField));
    keyboard::type(Fixture::password);
    QVERIFY(keyboard::tabTo(deleteButton));
    // Opens the alert from the focused delete button. It waits until the alert is the active
    // window, because the key presses that follow name no target and depend on where the focus is.
    const auto openAlert = [&]() -> NativeAlert * {
        keyboard::press(Qt::Key_Space);
        NativeAlert *alert = nullptr;
        orvtest::waitUntil([&] {
            alert = d.screen.view->confirmationAlert();
            return alert && alert->isActiveWindow();
        });
        return alert;
    };
    QPointer<NativeAlert> alert = openAlert();
    QVERIFY(alert);
    auto *cancel = alert->findChild<QPushButton *>(u"deletionAlertCancel"_s);
    auto *confirm = alert->findChild<QPushButton *>(u"deletionAlertConfirm"_s);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), cancel, orvtest::patienceMs);
    QVERIFY(ringShown(cancel));
    // The buttons are sorted by their global x position instead of assuming an order. With cancel
    // at 100 and confirm at 200, the expected reading is cancel, then confirm; swapped positions
    // swap the expectation too.
    QList<QPushButton *> shown{cancel, confirm};
    std::sort(shown.begin(), shown.end(),
              [](QPushButton *a, QPushButton *b) { return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x(); });
    QStringList read;
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(alert);
    // Walks the accessibility tree depth first and notes each button before its children, which
    // gives the order in which the tree lists them. It is a std::function so that the lambda can
    // call itself.
    const std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface *child = node->child(i);
            if (child->role() == QAccessible::Button)
                read.append(child->text(QAccessible::Name));
            walk(child);
        }
    };
    walk(tree);
    QCOMPARE(read, (QStringList{shown.first()->text(), shown.last()->text()}));

    keyboard::press(Qt::Key(key));
    QTRY_VERIFY_WITH_TIMEOUT(!alert, orvtest::patienceMs);
    QVERIFY(keyboard::tabTo(deleteButton));
    alert = openAlert();
    QVERIFY(alert);
    QVERIFY(keyboard::tabTo(u"deletionAlertConfirm"_s));
    QVERIFY(ringShown(QApplication::focusWidget()));
    // The first key press went to the cancel button, so no deletion may have been sent yet.
    // Without this check the request awaited below could be that earlier one.
    QVERIFY(d.f.requestsTo(deletePath).isEmpty());
    keyboard::press(Qt::Key(key));
    QVERIFY(d.f.waitForRequestsTo(deletePath));
    QCOMPARE(d.f.requestsTo(deletePath).first().json(), QJsonObject({{u"currentPassword"_s, Fixture::password}}));
    QTRY_COMPARE_WITH_TIMEOUT(d.deletedRuns, 1, orvtest::patienceMs);
}

void TestAccountDeletion::wrongPasswordKeepsTheSession()
{
    Deletion d;
    // A copy taken before the attempt, to compare with what the store holds after the refusal.
    const QString token = *d.f.store->token;
    d.screen.type(passwordField, u"wrong-password"_s);
    NativeAlert *alert = d.openAlert();
    QVERIFY(alert);
    QTest::mouseClick(alert->findChild<QPushButton *>(u"deletionAlertConfirm"_s), Qt::LeftButton);
    // The request is awaited first because a screen that has not started yet is not deleting
    // either; after it, the end of deleting means that the refusal was handled.
    QVERIFY(d.f.waitForRequestsTo(deletePath));
    QTRY_VERIFY_WITH_TIMEOUT(!d.screen.view->deleting(), orvtest::patienceMs);

    QCOMPARE(d.f.requestsTo(deletePath).first().json(), QJsonObject({{u"currentPassword"_s, u"wrong-password"_s}}));
    QCOMPARE(d.deletedRuns, 0);
    QVERIFY(d.f.model->profile());
    QCOMPARE(d.f.store->token, std::optional<QString>(token));
    // A refused password is not kept: the field is emptied while the form becomes usable again.
    QVERIFY(d.screen.edit(passwordField)->text().isEmpty());
    QVERIFY(d.screen.enabled(u"deletionForm"_s));
    QVERIFY(d.screen.shown(u"deletionMessageLabel"_s));
    QCOMPARE(d.screen.text(u"deletionMessageLabel"_s), u"当前密码不正确。"_s);
}

void TestAccountDeletion::successSignsOut()
{
    Deletion d;
    d.screen.type(passwordField, Fixture::password);
    NativeAlert *alert = d.openAlert();
    QVERIFY(alert);
    QTest::mouseClick(alert->findChild<QPushButton *>(u"deletionAlertConfirm"_s), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(d.deletedRuns, 1, orvtest::patienceMs);

    QCOMPARE(d.f.requestsTo(deletePath).size(), 1);
    QVERIFY(!d.f.model->profile());
    QCOMPARE(d.f.store->token, std::nullopt);
    QCOMPARE(d.f.model->message(), std::optional<QString>(u"账号已删除。"_s));
    QVERIFY(!d.f.service.findAccount(Fixture::account));
    QTRY_VERIFY_WITH_TIMEOUT(!d.screen.view->deleting(), orvtest::patienceMs);
    // Counted again once the screen's run is over, so that a second call of the action after the
    // first would show.
    QCOMPARE(d.deletedRuns, 1);
}

void TestAccountDeletion::formIsDisabledWhileDeleting()
{
    Deletion d;
    // Scripted before the click, so the deletion cannot finish until the reply is released and the
    // checks in between see a steady state.
    d.f.service.scriptNext("POST", deletePath, orvtest::heldReply());
    d.screen.type(passwordField, Fixture::password);
    NativeAlert *alert = d.openAlert();
    QVERIFY(alert);
    QTest::mouseClick(alert->findChild<QPushButton *>(u"deletionAlertConfirm"_s), Qt::LeftButton);
    QVERIFY(d.f.waitForRequestsTo(deletePath));

    QVERIFY(d.screen.view->deleting());
    QVERIFY(!d.screen.enabled(u"deletionForm"_s));
    QVERIFY(!d.screen.edit(passwordField)->isEnabled());
    QVERIFY(!d.screen.enabled(deleteButton));
    QVERIFY(!d.screen.enabled(u"deletionBackButton"_s));
    // The password left the field before the request went out.
    QVERIFY(d.screen.edit(passwordField)->text().isEmpty());

    d.f.service.releaseHeld();
    QTRY_COMPARE_WITH_TIMEOUT(d.deletedRuns, 1, orvtest::patienceMs);
}

void TestAccountDeletion::successThroughAccountSettingsClosesThem()
{
    Fixture f;
    accounttest::Shown<NativeAccountSettings> settings(std::make_unique<NativeAccountSettings>(f.model.get()));
    QSignalSpy dismissed(settings.view.get(), &NativeAccountSettings::dismissRequested);
    settings.click(u"openAccountDeletionButton"_s);
    // The cast gives null if another screen is on top, which the next line turns into a failure.
    auto *deletion = qobject_cast<NativeAccountDeletion *>(settings.view->currentScreen());
    QVERIFY(deletion);
    deletion->findChild<QLineEdit *>(passwordField)->setText(Fixture::password);
    QTest::mouseClick(deletion->findChild<QAbstractButton *>(deleteButton), Qt::LeftButton);
    NativeAlert *alert = deletion->confirmationAlert();
    QVERIFY(alert);
    QTest::mouseClick(alert->findChild<QPushButton *>(u"deletionAlertConfirm"_s), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(dismissed.count(), 1, orvtest::patienceMs);
    QVERIFY(!f.model->profile());
    // A second dismissal could still be queued after the first; running the queued calls brings it
    // into the count.
    QVERIFY(orvtest::letQueuedCallsRun());
    QCOMPARE(dismissed.count(), 1);
}

// The screen goes while the deletion waits for the service: an accepted deletion still runs the
// action after it (it ends the session), a refused one does not, and the screen's run ends there.
void TestAccountDeletion::destroyedWhileDeleting_data()
{
    QTest::addColumn<QString>("password");
    // The expected number of action runs, which also tells the outcome for the session: 1 means it
    // has ended, 0 that the profile stays.
    QTest::addColumn<int>("runs");
    QTest::newRow("accepted") << Fixture::password << 1;
    QTest::newRow("refused") << u"wrong-password"_s << 0;
}

void TestAccountDeletion::destroyedWhileDeleting()
{
    QFETCH(QString, password);
    QFETCH(int, runs);
    Deletion d;
    d.f.service.scriptNext("POST", deletePath, orvtest::heldReply());
    d.screen.type(passwordField, password);
    NativeAlert *alert = d.openAlert();
    QVERIFY(alert);
    QTest::mouseClick(alert->findChild<QPushButton *>(u"deletionAlertConfirm"_s), Qt::LeftButton);
    // Waits until the service holds the request, so the screen is destroyed during the wait for
    // the answer and not before the request was sent.
    QVERIFY(orvtest::waitUntil([&] { return d.f.service.heldCount() == 1; }));

    // Destroys the view alone. The counter and the model belong to the fixture around it and must
    // outlive it, as the action may still run.
    d.screen.view.reset();
    d.f.service.releaseHeld();
    // In the refused row the count is 0 from the start, so there the model's busy state is what
    // the wait depends on.
    QVERIFY(orvtest::waitUntil([&] { return d.deletedRuns == runs && !d.f.model->busy(); }));
    QVERIFY(orvtest::waitUntilSettled(*d.f.model));
    QCOMPARE(d.deletedRuns, runs);
    QCOMPARE(d.f.requestsTo(deletePath).size(), 1);
    QCOMPARE(d.f.model->profile().has_value(), runs == 0);
}

QTEST_MAIN(TestAccountDeletion)
#include "tst_account_deletion.moc"
