/*
 * Runs a NativeMacPasswordField inside a real, activated window and checks when it takes the
 * focus, when it accepts text from its host and in which order it emits its signals. The window
 * holds the field and a plain line edit that serves as the other place for the focus. Slots
 * connected in init() turn the field's signals into strings in m_events, so a test clears that
 * list, performs one user action and compares the whole sequence. Tests that touch focus first
 * wait for the window to be active, because Qt reports no focus widget in an inactive one.
 */
#include "controls/native_mac_password_field.h"
#include "test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// Returns once what the field put off to the next turn has run: the field puts a focus request
// off with a zero-time single shot, and one of ours made the same way afterwards runs after it.
void letPutOffWorkRun(QObject *context)
{
    bool ran = false;
    QTimer::singleShot(0, context, [&ran] { ran = true; });
    // The macro spins the event loop until the flag is set. On a timeout it records the failure
    // and returns from this helper alone, so the calling test goes on.
    QTRY_VERIFY_WITH_TIMEOUT(ran, orvtest::patienceMs);
}

} // namespace

class TestPasswordField : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void looksLikeASecureField();
    void focusRequestActsOnItsRisingEdgeOnly();
    void withdrawnRequestDoesNothing();
    void requestWhileHiddenIsDropped();
    void hostTextWaitsUntilEditingEnds();
    void returnWritesTheTextThenReports();
    void endOfEditingWritesTheTextThenReports();
    void losingWindowActivationDoesNotEndEditing();

private:
    // Every signal of the field, in order, with the text where there is one.
    QStringList m_events;
    std::unique_ptr<QWidget> m_window;
    // Both widgets are owned by m_window, which becomes their parent through the layout. They go
    // with it in cleanup() and are made anew by the next init().
    NativeMacPasswordField *m_field = nullptr;
    QLineEdit *m_other = nullptr;
};

// Qt Test calls this before every test function, so no focus, text or recorded signal carries over
// from one test to the next.
void TestPasswordField::init()
{
    m_events.clear();
    m_window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_window.get());
    m_field = new NativeMacPasswordField("密码");
    m_field->setObjectName("password");
    m_other = new QLineEdit;
    m_other->setObjectName("account");
    layout->addWidget(m_other);
    layout->addWidget(m_field);
    connect(m_field, &NativeMacPasswordField::textWritten, this,
            [this](const QString &text) { m_events << "text:" + text; });
    connect(m_field, &NativeMacPasswordField::didEndEditing, this, [this] { m_events << "end"; });
    connect(m_field, &NativeMacPasswordField::didPressReturn, this, [this] { m_events << "return"; });
}

void TestPasswordField::cleanup()
{
    m_window.reset();
}

void TestPasswordField::looksLikeASecureField()
{
    QCOMPARE(m_field->echoMode(), QLineEdit::Password);
    QVERIFY(!m_field->hasFrame());
    QCOMPARE(m_field->font().pixelSize(), 13);
    QCOMPARE(m_field->placeholderText(), QString("密码"));
    QCOMPARE(m_field->accessibleName(), QString("密码"));
    m_field->setPlaceholder("确认密码");
    // Typed text must not leak into the accessible name, so the name is compared once the field
    // holds a secret.
    m_field->setBoundText("secret");
    QCOMPARE(m_field->accessibleName(), QString("确认密码"));
    QCOMPARE(m_field->placeholderText(), QString("确认密码"));
}

void TestPasswordField::focusRequestActsOnItsRisingEdgeOnly()
{
    // The event loop is first run by the wait below, after show(), so the put-off request finds
    // the field visible.
    m_field->setFocusRequested(true); // made with the request already standing
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), orvtest::patienceMs));
    QTRY_VERIFY_WITH_TIMEOUT(m_field->hasFocus(), orvtest::patienceMs);

    // A request that stays true is not carried out again.
    m_other->setFocus();
    m_field->setFocusRequested(true);
    // Without this turn the next check would pass even if a second request had been queued and not
    // yet carried out.
    letPutOffWorkRun(m_field);
    QVERIFY(m_other->hasFocus());

    // Re-armed: false, then true.
    m_field->setFocusRequested(false);
    m_field->setFocusRequested(true);
    QVERIFY(m_other->hasFocus()); // not before the current turn ends
    QTRY_VERIFY_WITH_TIMEOUT(m_field->hasFocus(), orvtest::patienceMs);
}

void TestPasswordField::withdrawnRequestDoesNothing()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), orvtest::patienceMs));
    m_other->setFocus();
    m_field->setFocusRequested(true);
    // Both calls happen in one turn, so the request is gone by the time the put-off work looks at
    // it.
    m_field->setFocusRequested(false);
    letPutOffWorkRun(m_field);
    QVERIFY(m_other->hasFocus());
}

void TestPasswordField::requestWhileHiddenIsDropped()
{
    m_field->hide();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), orvtest::patienceMs));
    m_other->setFocus();
    m_field->setFocusRequested(true);
    letPutOffWorkRun(m_field);
    m_field->show();
    // The second turn, now with the field visible, rules out a request that was remembered while
    // hidden and carried out on show.
    letPutOffWorkRun(m_field);
    QVERIFY(m_other->hasFocus());
    QVERIFY(!m_field->hasFocus());
}

void TestPasswordField::hostTextWaitsUntilEditingEnds()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), orvtest::patienceMs));
    m_field->setBoundText("old");
    QCOMPARE(m_field->text(), QString("old"));

    m_field->setFocus();
    m_field->clear();
    QTest::keyClicks(m_field, "abc");
    QCOMPARE(m_events.last(), QString("text:abc"));
    // The typed text wins over the host here. Since the end of editing writes the text once more,
    // the host gets "abc" back after having cleared its copy.
    m_field->setBoundText(QString()); // the host clears its copy while the user types
    QCOMPARE(m_field->text(), QString("abc"));

    m_events.clear();
    QTest::keyClick(m_field, Qt::Key_Tab);
    QVERIFY(m_other->hasFocus());
    QCOMPARE(m_events, QStringList({"text:abc", "end"}));

    // Not being edited: the field follows the host.
    m_field->setBoundText(QString());
    QCOMPARE(m_field->text(), QString());
}

void TestPasswordField::returnWritesTheTextThenReports()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), orvtest::patienceMs));
    m_field->setFocus();
    QTest::keyClicks(m_field, "pw123456");
    m_events.clear();
    QTest::keyClick(m_field, Qt::Key_Return);
    // No "end" follows: Return reports the text but leaves the field in editing, which the focus
    // check confirms.
    QCOMPARE(m_events, QStringList({"text:pw123456", "return"}));
    QVERIFY(m_field->hasFocus());
}

void TestPasswordField::endOfEditingWritesTheTextThenReports()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), orvtest::patienceMs));
    m_field->setFocus();
    QTest::keyClicks(m_field, "x");
    m_events.clear();
    // The click goes to the native window at the spot where the other edit lies, so Qt routes it
    // and moves the focus as it does for a user.
    QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {},
                      m_other->mapTo(m_window.get(), m_other->rect().center()));
    QVERIFY(m_other->hasFocus());
    QCOMPARE(m_events, QStringList({"text:x", "end"}));
}

// Deactivating the window takes the keyboard focus from the field, yet the edit must survive it:
// no signal goes out, host text is still refused, and the focus returns with the window.
void TestPasswordField::losingWindowActivationDoesNotEndEditing()
{
    QWidget other;
    other.resize(100, 100);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), orvtest::patienceMs));
    m_field->setFocus();
    QTest::keyClicks(m_field, "typed");
    m_events.clear();

    other.show();
    QApplication::setActiveWindow(&other);
    QVERIFY(QTest::qWaitForWindowActive(&other, orvtest::patienceMs));
    QVERIFY(m_events.isEmpty());
    QVERIFY(m_field->isEditing());
    m_field->setBoundText("from host");
    QCOMPARE(m_field->text(), QString("typed"));

    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), orvtest::patienceMs));
    QVERIFY(m_field->hasFocus());
}

QTEST_MAIN(TestPasswordField)
#include "tst_password_field.moc"
