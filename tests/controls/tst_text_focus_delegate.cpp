/*
 * Drives NativeMacTextFocusDelegate with synthetic keys, clicks and input method events, and
 * checks when text editing ends and where the focus goes. Before each test, and before each of its
 * data rows, a fresh delegate, window and signal spy are built, and they are torn down afterwards.
 * Three results are watched together: the count of didEscapeInput signals, the count of Escape
 * shortcut activations, and the widget that holds the focus. Escape that ends editing raises the
 * signal and keeps the key from the shortcut, while a click that ends editing raises no signal and
 * still reaches its target. The windows must be active first, because QApplication::focusWidget()
 * follows the active window.
 */
#include "controls/native_notification_center.h"
#include "shell/native_mac_text_focus_delegate.h"
#include "test_support.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <memory>

namespace {

// Counts the mouse presses that reach a widget.
class PressCounter : public QObject
{
public:
    // A filter on the widget runs after filters on the application object, so a press swallowed at
    // application level is not counted here.
    explicit PressCounter(QWidget *widget) { widget->installEventFilter(this); }
    int presses = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        // False lets the event go on to the widget, so counting a press does not stop the button
        // from clicking.
        return false;
    }
};

// A main window with the widgets the rules tell apart, and an Escape shortcut.
struct Window
{
    // The object names set here are the keys that the data rows pass to findChild(), so a renamed
    // widget has to be renamed in those rows too.
    Window()
    {
        window.setObjectName("schedule");
        auto *content = new QWidget;
        content->setObjectName("content");
        auto *layout = new QVBoxLayout(content);
        field = new QLineEdit;
        field->setObjectName("field");
        readOnly = new QLineEdit("只读");
        readOnly->setObjectName("readOnly");
        readOnly->setReadOnly(true);
        textEdit = new QTextEdit;
        textEdit->setObjectName("textEdit");
        plainEdit = new QPlainTextEdit;
        plainEdit->setObjectName("plainEdit");
        spin = new QSpinBox;
        spin->setObjectName("spin");
        button = new QPushButton("保存");
        button->setObjectName("button");
        for (QWidget *widget : {static_cast<QWidget *>(field), static_cast<QWidget *>(readOnly),
                                static_cast<QWidget *>(textEdit), static_cast<QWidget *>(plainEdit),
                                static_cast<QWidget *>(spin), static_cast<QWidget *>(button)})
            layout->addWidget(widget);
        window.setCentralWidget(content);
        escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
        // The lambda holds this, so a Window must stay at one address. The fixture keeps it behind
        // a unique_ptr.
        QObject::connect(escape, &QShortcut::activated, &window, [this] { ++escapeShortcuts; });
        window.resize(400, 500);
    }

    // Owns the widgets and the shortcut through Qt's parent tree. The raw pointers below are valid
    // for as long as this window is.
    QMainWindow window;
    QLineEdit *field = nullptr;
    QLineEdit *readOnly = nullptr;
    QTextEdit *textEdit = nullptr;
    QPlainTextEdit *plainEdit = nullptr;
    QSpinBox *spin = nullptr;
    QPushButton *button = nullptr;
    QShortcut *escape = nullptr;
    int escapeShortcuts = 0;
};

// Returns false if the window is not active within orvtest::patienceMs. Callers wrap it in
// QVERIFY, since focus checks in an inactive window would mean nothing.
bool activate(QWidget *window)
{
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window, orvtest::patienceMs);
}

// Puts uncommitted text into a widget. The event carries no commit string, so the widget is left
// in the middle of a composition, and sendEvent() delivers it before returning.
void compose(QWidget *widget, const QString &preedit)
{
    QInputMethodEvent event(preedit, {});
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

class TestTextFocusDelegate : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void escapeInAnEditableWidgetEndsEditing_data();
    void escapeInAnEditableWidgetEndsEditing();
    void notificationComesBeforeTheFocusMoves();
    void escapePasses_data();
    void escapePasses();
    void escapeInAFileDialogPasses();
    void escapeAfterCompositionEndsActs();
    void clickOnAButtonEndsEditingAndStillClicks_data();
    void clickOnAButtonEndsEditingAndStillClicks();
    void clickInsideTheFieldKeepsEditing();
    void realClickOnAnotherFieldMovesEditingThere();
    void clickInAnotherWindowEndsEditing_data();
    void clickInAnotherWindowEndsEditing();
    void reactivatingTheWindowLeavesNoFieldFocused();
    void removedDelegateLetsEscapeThrough();

private:
    std::unique_ptr<NativeMacTextFocusDelegate> m_delegate;
    std::unique_ptr<Window> m_main;
    std::unique_ptr<QSignalSpy> m_escapes;
};

// A QVERIFY that fails here makes Qt Test skip the test function, so the tests can rely on an
// installed delegate and an active window.
void TestTextFocusDelegate::init()
{
    m_delegate = std::make_unique<NativeMacTextFocusDelegate>();
    m_delegate->install();
    QVERIFY(m_delegate->isInstalled());
    m_main = std::make_unique<Window>();
    // The notification centre is shared by the whole process, so a new spy per run is what makes
    // the counts start at zero.
    m_escapes = std::make_unique<QSignalSpy>(NativeNotificationCenter::defaultCenter(),
                                             &NativeNotificationCenter::didEscapeInput);
    QVERIFY(activate(&m_main->window));
}

// Tears down in reverse order of creation, so the delegate is still there while the window and its
// focused widget are destroyed.
void TestTextFocusDelegate::cleanup()
{
    m_escapes.reset();
    m_main.reset();
    m_delegate.reset();
}

void TestTextFocusDelegate::escapeInAnEditableWidgetEndsEditing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("line edit") << "field";
    QTest::newRow("text edit") << "textEdit";
    QTest::newRow("plain text edit") << "plainEdit";
    QTest::newRow("spin box") << "spin";
}

void TestTextFocusDelegate::escapeInAnEditableWidgetEndsEditing()
{
    QFETCH(QString, name);
    auto *editor = m_main->window.findChild<QWidget *>(name);
    editor->setFocus();
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    // The key goes to whichever widget really holds the focus, and editingWidget() must lead from
    // that one to the named editor.
    QCOMPARE(NativeMacTextFocusDelegate::editingWidget(focus), editor);

    QTest::keyClick(focus, Qt::Key_Escape);
    QCOMPARE(m_escapes->count(), 1);
    QCOMPARE(m_main->escapeShortcuts, 0);
    QWidget *sink = m_main->window.centralWidget();
    QCOMPARE(QApplication::focusWidget(), sink);
    QCOMPARE(NativeMacTextFocusDelegate::focusSink(editor), sink);
    // A plain QWidget starts with no focus policy. The sink must accept focus by click yet stay
    // out of the Tab chain, so Qt::StrongFocus, which includes both, would fail the next check.
    QVERIFY(sink->focusPolicy() & Qt::ClickFocus);
    QVERIFY(!(sink->focusPolicy() & Qt::TabFocus));

    // Nothing is being edited now: the next Escape reaches the shortcut.
    QTest::keyClick(sink, Qt::Key_Escape);
    QCOMPARE(m_escapes->count(), 1);
    QCOMPARE(m_main->escapeShortcuts, 1);
}

void TestTextFocusDelegate::notificationComesBeforeTheFocusMoves()
{
    bool fieldHadFocus = false;
    // The centre lives as long as the process: the connection must end with this test, whose
    // local it writes to.
    const QMetaObject::Connection watch =
        connect(NativeNotificationCenter::defaultCenter(), &NativeNotificationCenter::didEscapeInput, this,
                [&] { fieldHadFocus = m_main->field->hasFocus(); });
    // The connection is direct within one thread, so the lambda runs inside keyClick() and sees
    // the focus as it is at the moment of the signal. If no signal came, the flag would stay false
    // and the test would fail.
    m_main->field->setFocus();
    QTest::keyClick(m_main->field, Qt::Key_Escape);
    // Comes before the checks because a failing QVERIFY returns at once and would skip it.
    disconnect(watch);
    QVERIFY(fieldHadFocus);
    QVERIFY(!m_main->field->hasFocus());
    QCOMPARE(QString(NativeMacTextFocusDelegate::didEscapeInputName), QString("ORVDidEscapeInput"));
}

void TestTextFocusDelegate::escapePasses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("composing");
    QTest::addColumn<bool>("reachesShortcut");
    QTest::newRow("composition in progress") << "field" << true << false;
    QTest::newRow("button") << "button" << false << true;
    QTest::newRow("read-only field") << "readOnly" << false << true;
}

void TestTextFocusDelegate::escapePasses()
{
    QFETCH(QString, name);
    QFETCH(bool, composing);
    QFETCH(bool, reachesShortcut);
    auto *widget = m_main->window.findChild<QWidget *>(name);
    // Gives the button and the read-only field the same policy, so that taking the focus does not
    // depend on their defaults.
    widget->setFocusPolicy(Qt::StrongFocus);
    widget->setFocus();
    QCOMPARE(QApplication::focusWidget(), widget);
    if (composing)
        compose(widget, "ni");

    QTest::keyClick(widget, Qt::Key_Escape);
    QCOMPARE(m_escapes->count(), 0);
    QCOMPARE(QApplication::focusWidget(), widget);
    // A false value leaves the shortcut count unchecked; it does not demand zero. The composing
    // row thus requires just that no signal is sent and the focus stays.
    if (reachesShortcut)
        QCOMPARE(m_main->escapeShortcuts, 1);
}

void TestTextFocusDelegate::escapeInAFileDialogPasses()
{
    QFileDialog dialog(&m_main->window);
    // Qt's own dialog is built from widgets, which is what makes the name field below reachable
    // with findChild().
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QVERIFY(activate(&dialog));
    auto *name = dialog.findChild<QLineEdit *>("fileNameEdit");
    QVERIFY(name);
    name->setFocus();
    QCOMPARE(QApplication::focusWidget(), name);

    QTest::keyClick(name, Qt::Key_Escape);
    QCOMPARE(m_escapes->count(), 0);
    QCOMPARE(rejected.count(), 1); // the dialog had the key
}

void TestTextFocusDelegate::escapeAfterCompositionEndsActs()
{
    m_main->field->setFocus();
    compose(m_main->field, "zhong");
    QTest::keyClick(m_main->field, Qt::Key_Escape);
    QCOMPARE(m_escapes->count(), 0);

    // The input method commits and the preedit goes away.
    QInputMethodEvent commit;
    // The event has an empty preedit, so delivering it removes "zhong" and inserts the one
    // committed character. The same Escape that was passed over before now ends the editing.
    commit.setCommitString("中");
    QCoreApplication::sendEvent(m_main->field, &commit);
    QCOMPARE(m_main->field->text(), QString("中"));
    QTest::keyClick(m_main->field, Qt::Key_Escape);
    QCOMPARE(m_escapes->count(), 1);
    QVERIFY(!m_main->field->hasFocus());
}

void TestTextFocusDelegate::clickOnAButtonEndsEditingAndStillClicks_data()
{
    QTest::addColumn<Qt::MouseButton>("mouseButton");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
}

void TestTextFocusDelegate::clickOnAButtonEndsEditingAndStillClicks()
{
    QFETCH(Qt::MouseButton, mouseButton);
    // Without click focus the button cannot take the focus from the field itself, so the focus
    // change checked below has to come from the delegate.
    m_main->button->setFocusPolicy(Qt::TabFocus);
    PressCounter presses(m_main->button);
    QSignalSpy clicked(m_main->button, &QAbstractButton::clicked);
    m_main->field->setFocus();

    QTest::mouseClick(m_main->button, mouseButton);
    QCOMPARE(presses.presses, 1);
    // A right press reaches the button, giving one press, but QAbstractButton emits clicked for
    // the left button alone, giving zero clicks.
    QCOMPARE(clicked.count(), mouseButton == Qt::LeftButton ? 1 : 0);
    QVERIFY(!m_main->field->hasFocus());
    QCOMPARE(QApplication::focusWidget(), m_main->window.centralWidget());
    QCOMPARE(m_escapes->count(), 0);
}

void TestTextFocusDelegate::clickInsideTheFieldKeepsEditing()
{
    m_main->field->setFocus();
    m_main->field->setText("晨跑");
    QTest::mouseClick(m_main->field, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseClick(m_main->field, Qt::RightButton, {}, m_main->field->rect().center());
    QCOMPARE(QApplication::focusWidget(), m_main->field);

    // Inside a text edit's scroll area counts as inside too.
    m_main->textEdit->setFocus();
    // The viewport is the child that receives a text edit's mouse events, so the clicked widget
    // differs from the one being edited.
    QTest::mouseClick(m_main->textEdit->viewport(), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), m_main->textEdit);
}

void TestTextFocusDelegate::realClickOnAnotherFieldMovesEditingThere()
{
    // Through the window, as the windowing system delivers it: click focus
    // goes to the other field, whose editing then goes on.
    m_main->field->setFocus();
    const QPoint target = m_main->textEdit->mapTo(&m_main->window, m_main->textEdit->rect().center());
    QTest::mouseClick(m_main->window.windowHandle(), Qt::LeftButton, {}, target);
    QCOMPARE(QApplication::focusWidget(), m_main->textEdit);

    // A real click on a plain area ends the editing.
    const QPoint blank = m_main->readOnly->mapTo(&m_main->window, QPoint(-5, 2));
    // The point lies 5 pixels left of the read-only field, in the layout margin, so the press
    // lands on the central widget itself. A left margin narrower than that would break this step.
    QTest::mouseClick(m_main->window.windowHandle(), Qt::LeftButton, {}, blank);
    QCOMPARE(QApplication::focusWidget(), m_main->window.centralWidget());
}

void TestTextFocusDelegate::clickInAnotherWindowEndsEditing_data()
{
    QTest::addColumn<bool>("activatedFirst");
    QTest::newRow("press before activation") << false;
    QTest::newRow("activation before press") << true;
}

void TestTextFocusDelegate::clickInAnotherWindowEndsEditing()
{
    QFETCH(bool, activatedFirst);
    QWidget other;
    other.setObjectName("desktopWidget");
    auto *otherButton = new QPushButton("同步", &other);
    otherButton->setFocusPolicy(Qt::TabFocus);
    QSignalSpy clicked(otherButton, &QAbstractButton::clicked);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other, orvtest::patienceMs));
    // Showing the other window may take activation away, so the main window is activated again
    // before its field gets the focus.
    QVERIFY(activate(&m_main->window));
    m_main->field->setFocus();
    QCOMPARE(QApplication::focusWidget(), m_main->field);
    // In this case the application's focus has already left the main window when the press comes,
    // yet the field is still that window's remembered focus widget.
    if (activatedFirst)
        QVERIFY(activate(&other));

    QTest::mouseClick(otherButton, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    // Asks the window rather than QApplication, because a window keeps its own focus widget even
    // while it is inactive.
    QCOMPARE(m_main->window.focusWidget(), m_main->window.centralWidget());
    QCOMPARE(m_escapes->count(), 0);
}

void TestTextFocusDelegate::reactivatingTheWindowLeavesNoFieldFocused()
{
    QWidget other;
    other.resize(200, 100);
    m_main->field->setFocus();
    QTest::keyClick(m_main->field, Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), m_main->window.centralWidget());

    // Qt gives the focus back to a window's remembered widget on activation. Leaving and returning
    // shows that the remembered one is now the central widget and not the field.
    QVERIFY(activate(&other));
    QVERIFY(activate(&m_main->window));
    QVERIFY(!NativeMacTextFocusDelegate::editingWidget(QApplication::focusWidget()));
    QCOMPARE(QApplication::focusWidget(), m_main->window.centralWidget());
}

// The counterpart of the Escape tests: with the same field and key but no delegate, the line edit
// leaves Escape to the shortcut and keeps the focus. cleanup() then destroys a delegate that has
// already been removed.
void TestTextFocusDelegate::removedDelegateLetsEscapeThrough()
{
    m_delegate->remove();
    QVERIFY(!m_delegate->isInstalled());
    m_main->field->setFocus();
    QTest::keyClick(m_main->field, Qt::Key_Escape);
    QCOMPARE(m_escapes->count(), 0);
    QCOMPARE(m_main->escapeShortcuts, 1);
    QCOMPARE(QApplication::focusWidget(), m_main->field);
}

// Creates the QApplication that the widgets need and runs the private slots. The moc include must
// follow because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestTextFocusDelegate)
#include "tst_text_focus_delegate.moc"
