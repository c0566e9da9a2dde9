// Unsaved work through a session the service refused, in the whole window against the local
// service: an item and a summary whose saves failed are kept while the sign-in screen says so;
// the same account signing in again finds them with "重试" and "重试保存", which send them; another
// account, a new one under the same login included, sees and sends none of them, and they are gone
// for good. A sign-out the user chose keeps nothing, even when the service refused the logout's
// token.

#include "account/auth_notice_view.h"
#include "account/orv_sign_in_view.h"
#include "controls/native_interactive_plain_button_style.h"
#include "controls/native_pointer_feedback.h"
#include "main/day_plan/day_plan_editing.h"
#include "main/day_plan/orv_plan_card.h"
#include "main/day_plan/orv_queued_task_row.h"
#include "main/main_screen_fixture.h"
#include "main/state/main_screen_state.h"
#include "main/state/screen_navigation.h"

#include <QAbstractButton>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using orvtest::ServiceFixture;

namespace {

const QString summaryPath = u"v1/schedule/summary"_s;
const QString bob = u"bob"_s;
const QString sameAccount = u"alice"_s;
// Alice's login taken by a new account elsewhere (with another phone), or registered anew here.
const QString anotherPhone = u"alice, another phone"_s;
const QString registeredAnew = u"alice, registered anew"_s;
const QString bobPassword = u"bob-password-1"_s;
// How long a step that goes to the service may take on a loaded machine.
constexpr int roundTrip = 20000;

// Types text the way an input method commits it (QTest types Latin-1 only).
void commit(QWidget *widget, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(widget, &event);
}

void click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// The app's root view on the local service (orvtest::RootShell), with bob as a second account and
// a short summary delay.
struct App : orvtest::RootShell
{
    App() : RootShell(QSize(1100, 900))
    {
        fixture.service.createAccount(bob, bobPassword, u"13900000000"_s);
        DayPlanEditing::of(root->mainScreenContext(), {std::chrono::milliseconds(60)});
    }

    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        return root->findChild<T *>(name);
    }
    OrvPlanCard *dailyCard() const { return find<OrvPlanCard>(u"planCard_daily"_s); }
    QPlainTextEdit *summaryField() const { return find<QPlainTextEdit>(u"summaryField"_s); }
    QWidget *summaryRetry() const { return find(u"summaryRetryButton"_s); }
    QString today() const { return OrvRoot::key(root->mainScreen()->navigation()->selectedDate()); }

    // The queued row of `text` in the daily card, if any.
    OrvQueuedTaskRow *queuedRow(const QString &text) const
    {
        for (OrvQueuedTaskRow *row : dailyCard()->findChildren<OrvQueuedTaskRow *>()) {
            if (row->text() == text && row->isVisible())
                return row;
        }
        return nullptr;
    }

    // The row of `text` in the daily card with its "重试", if shown.
    QAbstractButton *retryOf(const QString &text) const
    {
        OrvQueuedTaskRow *row = queuedRow(text);
        return row ? row->retryButton() : nullptr;
    }

    QStringList postedTitles() const
    {
        QStringList titles;
        for (const LocalService::Request &request : orvtest::requestsTo(fixture.service, u"v1/tasks"_s)) {
            if (request.method == "POST")
                titles.append(request.json().value(u"title"_s).toString());
        }
        return titles;
    }

    void start()
    {
        showSignedIn();
        root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(root.get(), orvtest::patienceMs));
        QTRY_VERIFY_WITH_TIMEOUT(dailyCard() && dailyCard()->isVisible(), orvtest::patienceMs);
    }

    // Signs in on the sign-in screen with account and password.
    void signInAs(const QString &account, const QString &password)
    {
        QTRY_COMPARE_WITH_TIMEOUT(root->screen(), OrvRoot::Screen::signIn, orvtest::patienceMs);
        auto *accountField = find<QLineEdit>(u"authAccountField"_s);
        QTest::mouseClick(accountField, Qt::LeftButton, {}, QPoint(4, accountField->height() / 2));
        QTest::keyClick(accountField, Qt::Key_A, Qt::ControlModifier); // the last account's name goes
        QTest::keyClicks(accountField, account);
        QWidget *passwordField = find(u"authPasswordField"_s);
        QTest::mouseClick(passwordField, Qt::LeftButton, {}, QPoint(4, passwordField->height() / 2));
        QTest::keyClicks(passwordField, password);
        click(find(u"authSubmitButton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(root->screen(), OrvRoot::Screen::schedule, roundTrip);
        QCOMPARE(fixture.model->profile()->account, account);
    }
};

} // namespace

class TestRefusedSessionDrafts : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        orvtest::useTestSettings(m_settings);
    }

    void failedSavesAfterTheSessionIsRefused_data()
    {
        QTest::addColumn<QString>("next"); // who signs in after the refusal
        QTest::addColumn<bool>("chosen");
        QTest::newRow("the same account signs in again") << sameAccount << false;
        QTest::newRow("another account signs in") << bob << false;
        // A login name is no person: the service let a new account take alice's name.
        QTest::newRow("alice's login under another phone") << anotherPhone << false;
        QTest::newRow("alice's login registered anew") << registeredAnew << false;
        // "退出账号" meeting an expired token: the logout's 401 ends the session as the user chose.
        QTest::newRow("signed out, the logout refused") << sameAccount << true;
    }

    void failedSavesAfterTheSessionIsRefused()
    {
        QFETCH(QString, next);
        QFETCH(bool, chosen);
        App app;
        app.start();
        LocalService &service = app.fixture.service;
        const QString day = app.today();

        // An item whose save fails: its row stays with "重试".
        service.scriptNext("POST", u"v1/tasks"_s, orvtest::failureReply(500, u"暂不可用"_s));
        click(app.dailyCard()->addButton());
        auto *field = app.find<QLineEdit>(u"inlineField-daily"_s);
        QTRY_VERIFY_WITH_TIMEOUT(field->hasFocus(), orvtest::patienceMs);
        commit(field, u"交报告"_s);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(app.retryOf(u"交报告"_s), roundTrip);

        // A summary whose save fails: "重试保存".
        service.scriptNext("POST", summaryPath, orvtest::failureReply(500, u"暂不可用"_s));
        app.summaryField()->setFocus();
        commit(app.summaryField(), u"今天不错"_s);
        QTRY_VERIFY_WITH_TIMEOUT(app.summaryRetry()->isVisible(), roundTrip);
        QVERIFY(orvtest::waitUntilSettled(*app.fixture.model, roundTrip));

        AuthNoticeView *kept = nullptr;
        if (chosen) {
            // Nothing is kept: the sign-in screen says nothing of it, and alice finds nothing.
            service.scriptNext("POST", u"v1/logout"_s, orvtest::failureReply(401, u"登录已过期"_s));
            orvtest::await(app.fixture.model->logOut());
            QTRY_COMPARE_WITH_TIMEOUT(app.root->screen(), OrvRoot::Screen::signIn, orvtest::patienceMs);
            kept = app.find<AuthNoticeView>(u"authNoticeKeptDrafts"_s);
            QVERIFY(!app.root->mainScreen()->keptDrafts());
            QVERIFY(!kept->isVisible());
            QCOMPARE(app.find<AuthNoticeView>(u"authNoticeGeneral"_s)->message(), u"登录已过期"_s);
            service.clearRequests();
            app.signInAs(ServiceFixture::account, ServiceFixture::password);
            QVERIFY(orvtest::waitUntilSettled(*app.fixture.model, roundTrip));
            QVERIFY(!app.queuedRow(u"交报告"_s));
            QCOMPARE(app.summaryField()->toPlainText(), QString());
            QVERIFY(!app.summaryRetry()->isVisible());
            QVERIFY(app.postedTitles().isEmpty());
            return;
        }

        // The service refuses the session at the next reload: sign-in, saying the work is kept.
        service.scriptNext("GET", u"v1/tasks"_s, orvtest::failureReply(401, u"登录已过期"_s));
        orvtest::await(app.fixture.model->refresh());
        QTRY_COMPARE_WITH_TIMEOUT(app.root->screen(), OrvRoot::Screen::signIn, orvtest::patienceMs);
        kept = app.find<AuthNoticeView>(u"authNoticeKeptDrafts"_s);
        QTRY_VERIFY_WITH_TIMEOUT(kept->isVisible(), orvtest::patienceMs);
        QCOMPARE(kept->message(), OrvSignInView::keptDraftsText());
        QVERIFY(kept->isInformation());
        QCOMPARE(app.find<AuthNoticeView>(u"authNoticeGeneral"_s)->message(), u"登录已过期"_s);
        service.clearRequests();

        if (next != sameAccount) {
            if (next == bob) {
                app.signInAs(bob, bobPassword);
            } else if (next == anotherPhone) {
                service.createAccount(ServiceFixture::account, ServiceFixture::password, u"13700000007"_s);
                app.signInAs(ServiceFixture::account, ServiceFixture::password);
            } else {
                app.fixture.registerAnew(u"13700000007"_s);
                QTRY_COMPARE_WITH_TIMEOUT(app.root->screen(), OrvRoot::Screen::schedule, roundTrip);
            }
            QVERIFY(orvtest::waitUntilSettled(*app.fixture.model, roundTrip));
            QVERIFY(!app.queuedRow(u"交报告"_s));
            QCOMPARE(app.summaryField()->toPlainText(), QString());
            QVERIFY(!app.summaryRetry()->isVisible());
            QVERIFY(app.postedTitles().isEmpty());
            QCOMPARE(orvtest::countRequests(service, "POST", summaryPath), 0);
            QVERIFY(service.findAccount(next == bob ? bob : ServiceFixture::account)->tasks.isEmpty());

            // Dropped, not hidden: alice finds nothing either, and no note stands on the way.
            orvtest::await(app.fixture.model->logOut());
            QTRY_COMPARE_WITH_TIMEOUT(app.root->screen(), OrvRoot::Screen::signIn, orvtest::patienceMs);
            QVERIFY(!kept->isVisible());
            app.signInAs(ServiceFixture::account, ServiceFixture::password);
            QVERIFY(orvtest::waitUntilSettled(*app.fixture.model, roundTrip));
            QVERIFY(!app.queuedRow(u"交报告"_s));
            QVERIFY(!app.summaryRetry()->isVisible());
            QVERIFY(app.postedTitles().isEmpty());
            QCOMPARE(orvtest::countRequests(service, "POST", summaryPath), 0);
            return;
        }

        // The same account: both are back as they were, and nothing went out by itself.
        app.signInAs(ServiceFixture::account, ServiceFixture::password);
        QTRY_VERIFY_WITH_TIMEOUT(app.retryOf(u"交报告"_s), roundTrip);
        QCOMPARE(app.summaryField()->toPlainText(), u"今天不错"_s);
        QTRY_VERIFY_WITH_TIMEOUT(app.summaryRetry()->isVisible(), roundTrip);
        QVERIFY(orvtest::waitUntilSettled(*app.fixture.model, roundTrip));
        QVERIFY(app.postedTitles().isEmpty());
        QCOMPARE(orvtest::countRequests(service, "POST", summaryPath), 0);

        // "重试" and "重试保存" send them.
        click(app.retryOf(u"交报告"_s));
        QTRY_COMPARE_WITH_TIMEOUT(app.postedTitles(), QStringList{u"交报告"_s}, roundTrip);
        QTRY_VERIFY_WITH_TIMEOUT(!app.queuedRow(u"交报告"_s), roundTrip);
        click(app.summaryRetry());
        QTRY_COMPARE_WITH_TIMEOUT(orvtest::countRequests(service, "POST", summaryPath), 1, roundTrip);
        const QJsonObject summary = orvtest::requestsTo(service, summaryPath).constLast().json();
        QCOMPARE(summary.value(u"id"_s).toString(), day);
        QCOMPARE(summary.value(u"text"_s).toString(), u"今天不错"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!app.summaryRetry()->isVisible(), roundTrip);
        const QList<QJsonObject> &tasks = service.findAccount(ServiceFixture::account)->tasks;
        const auto stored = [](const QJsonObject &task) { return task.value(u"title"_s).toString() == u"交报告"_s; };
        QVERIFY(std::any_of(tasks.begin(), tasks.end(), stored));
    }
};

QTEST_MAIN(TestRefusedSessionDrafts)
#include "tst_refused_session_drafts.moc"
