// The whole app used with the keyboard alone against the local service (keys sent through the
// window system): Return presses the focused button on every screen, as Space does, and what it
// pressed is checked at the service or on the screen; F6 moves the keyboard between the main
// window and the desktop widget, which each keep it inside until then.

#include "controls/native_keyboard_focus.h"
#include "controls/native_pointer_feedback.h"
#include "main/header/orv_month_picker.h"
#include "main/header/orv_more_menu.h"
#include "main/main_screen_fixture.h"
#include "main/state/header_state.h"
#include "main/state/screen_navigation.h"
#include "settings/native_schedule_panel_sheet.h"
#include "support/keyboard.h"
#include "widget/desktop_widget_window.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>

using namespace Qt::StringLiterals;
namespace keyboard = orvtest::keyboard;

namespace {

QString focusName()
{
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
}

// The app in its main window, with the app's keyboard rules; signed in unless asked otherwise.
struct App : orvtest::MainWindowShell
{
    explicit App(bool signedIn = true)
    {
        if (signedIn)
            shell.fixture.store->token = shell.fixture.service.issueToken(orvtest::ServiceFixture::account);
        shell.scene.setPhase(ScenePhase::Phase::active);
        window.show();
        keyboard::bringToFront(&window);
        orvtest::waitUntil([&] {
            return root->screen() == (signedIn ? OrvRoot::Screen::schedule : OrvRoot::Screen::signIn);
        });
        if (!signedIn)
            return;
        context = root->mainScreenContext();
        // The offscreen platform activates the desktop widget's window as it shows; a window
        // manager leaves the main window active.
        orvtest::waitUntil([this] { return widget() && widget()->isVisible(); });
        keyboard::bringToFront(&window);
    }
    QWidget *widget() const { return shell.delegate.desktopWidget()->window(); }

    LocalService &service() { return shell.fixture.service; }
    LocalService::Account &alice() { return *service().findAccount(orvtest::ServiceFixture::account); }
    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        return window.findChild<T *>(name);
    }
    OrvMorePopover *popover() const { return window.findChild<OrvMorePopover *>(); }

    // Puts the keyboard on "更多" from the search field (Ctrl+F).
    static bool tabToMore()
    {
        keyboard::press(Qt::Key_F, Qt::ControlModifier);
        return keyboard::tabTo(u"moreButton"_s);
    }
    // Opens "更多" with Return and walks down to the entry titled `title`.
    bool openMoreAt(const QString &title)
    {
        if (!tabToMore() || !keyboard::press(Qt::Key_Return))
            return false;
        if (!orvtest::waitUntil([this] { return popover() && popover()->isActiveWindow(); }))
            return false;
        for (int i = 0; i < 10 && focusName() != u"moreItem:"_s + title; ++i)
            keyboard::press(Qt::Key_Down);
        return focusName() == u"moreItem:"_s + title;
    }

    // Tab goes once round the window's stops: each is a control that shows the keyboard is on
    // it (its ring, or a text field's frame).
    static bool tabRoundShowsFocus()
    {
        QStringList seen;
        for (int i = 0; i < 40; ++i) {
            keyboard::press(Qt::Key_Tab);
            QWidget *focused = QApplication::focusWidget();
            if (!focused)
                return false;
            const QString name = QString::fromLatin1(focused->metaObject()->className()) + u' ' + focused->objectName();
            if (!(focused->focusPolicy() & Qt::TabFocus) || !(ringOn(focused) || qobject_cast<QLineEdit *>(focused))) {
                qWarning("no focus shown on %s", qPrintable(name));
                return false;
            }
            if (seen.contains(name))
                return seen.size() > 3;
            seen.append(name);
        }
        return false;
    }
    static bool ringOn(const QWidget *widget)
    {
        const NativePointerFeedback *feedback = widget ? NativePointerFeedback::of(widget) : nullptr;
        return feedback && feedback->isFocusRingShown();
    }

    MainScreenContext context;
};

} // namespace

class TestKeyboardApp : public QObject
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

    // Return on a button of the main screen presses it: "更多" opens its popover, a card's "+"
    // its entry line, a month of the month picker moves the day plan there.
    void returnPressesMainScreenButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("更多") << u"moreButton"_s;
        QTest::newRow("a card's +") << u"planCardAddButton"_s;
        QTest::newRow("a month of the picker") << u"monthCell7"_s;
    }
    void returnPressesMainScreenButtons()
    {
        QFETCH(QString, button);
        App app;
        app.context.navigation->setDay(QDateTime(QDate(2026, 5, 20), QTime(9, 0)));
        if (button == u"monthCell7"_s) {
            QVERIFY(keyboard::tabTo(u"monthTitleButton"_s));
            keyboard::press(Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(app.find<OrvMonthPicker>(u"monthPicker"_s), orvtest::patienceMs);
            QTRY_VERIFY_WITH_TIMEOUT(app.find<OrvMonthPicker>(u"monthPicker"_s)->isVisible(), orvtest::patienceMs);
            for (int i = 0; i < 12 && focusName() != button; ++i)
                keyboard::press(Qt::Key_Right);
        } else {
            QVERIFY(keyboard::tabTo(button));
        }
        QCOMPARE(focusName(), button);
        keyboard::press(Qt::Key_Return);
        if (button == u"moreButton"_s) {
            QTRY_VERIFY_WITH_TIMEOUT(app.context.header->desktopMoreOpen(), orvtest::patienceMs);
            QTRY_COMPARE_WITH_TIMEOUT(focusName(), u"moreItem:截图"_s, orvtest::patienceMs);
        } else if (button == u"planCardAddButton"_s) {
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QLineEdit *>(QApplication::focusWidget()), orvtest::patienceMs);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(app.context.navigation->day().date().month(), 7, orvtest::patienceMs);
            QTRY_VERIFY_WITH_TIMEOUT(!app.find<OrvMonthPicker>(u"monthPicker"_s), orvtest::patienceMs);
        }
    }

    // In the "更多" popover: Return on a row of the anniversary list opens its editor, and on
    // "信息管理"'s "保存" saves the display name at the service.
    void returnPressesPopoverButtons()
    {
        App app;
        app.alice().anniversaries.append(orvtest::anniversaryJson(u"a1"_s, u"Anna"_s, 4, 12));
        orvtest::await(app.shell.fixture.model->refresh());
        QVERIFY(app.openMoreAt(u"纪念日"_s));
        keyboard::press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(app.find<NativeSchedulePanelSheet>(u"moreSchedulePanel"_s), orvtest::patienceMs);
        QVERIFY(keyboard::tabTo(u"anniversaryRow:a1"_s));
        keyboard::press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), u"anniversaryNameField"_s, orvtest::patienceMs);
        QCOMPARE(qobject_cast<QLineEdit *>(QApplication::focusWidget())->text(), u"Anna"_s);
        keyboard::press(Qt::Key_Escape);
        keyboard::press(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), u"anniversaryRow:a1"_s, orvtest::patienceMs);
        keyboard::press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!app.context.header->desktopMoreOpen(), orvtest::patienceMs);

        QVERIFY(app.openMoreAt(u"信息管理"_s));
        keyboard::press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), u"usernameField"_s, orvtest::patienceMs);
        QVERIFY(App::tabRoundShowsFocus());
        QVERIFY(keyboard::tabTo(u"usernameField"_s));
        keyboard::type(u"Neo"_s);
        QVERIFY(keyboard::tabTo(u"saveAccountButton"_s));
        keyboard::press(Qt::Key_Return);
        QVERIFY(orvtest::waitForRequests(app.service(), "POST", u"v1/schedule/display-name"_s));
        QCOMPARE(orvtest::requestsTo(app.service(), u"v1/schedule/display-name"_s).last().json().value("displayName").toString(),
                 u"Neo"_s);
    }

    // The phone change's "验证并继续" by Return: the service checks the code and the keyboard goes
    // on to the new number.
    void returnVerifiesTheOldPhone()
    {
        App app;
        QVERIFY(app.openMoreAt(u"信息管理"_s));
        keyboard::press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), u"usernameField"_s, orvtest::patienceMs);
        QVERIFY(keyboard::tabTo(u"changePhoneButton"_s));
        keyboard::press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), u"oldCodeField"_s, orvtest::patienceMs);
        QVERIFY(keyboard::tabTo(u"oldCodeButton"_s));
        keyboard::press(Qt::Key_Return);
        QVERIFY(orvtest::waitForRequests(app.service(), "POST", u"v1/schedule/phone-change/challenge"_s));
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), u"oldCodeField"_s, orvtest::patienceMs);
        keyboard::type(app.service().lastCode(orvtest::ServiceFixture::phone, u"phone-old"_s));
        QVERIFY(keyboard::tabTo(u"continueButton"_s));
        keyboard::press(Qt::Key_Return);
        QVERIFY(orvtest::waitForRequests(app.service(), "POST", u"v1/schedule/phone-change"_s));
        QCOMPARE(orvtest::requestsTo(app.service(), u"v1/schedule/phone-change"_s).last().json().value("step").toString(),
                 u"verify-old"_s);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), u"newPhoneField"_s, orvtest::patienceMs);

        // Tab goes round the page's controls only (no scroll area), each showing where it is.
        QVERIFY(App::tabRoundShowsFocus());
    }

    // Escape in a field of the main screen gives up the keyboard but leaves it beside the field:
    // the field shows the ring, nothing is typed into it, and Tab and Shift+Tab go on from it.
    void escapeLeavesTheKeyboardBesideTheField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("next");
        QTest::newRow("search, Tab") << u"scheduleSearchField"_s << int(Qt::Key_Tab) << u"todayButton"_s;
        QTest::newRow("search, Shift+Tab") << u"scheduleSearchField"_s << int(Qt::Key_Backtab) << u"nextMonthButton"_s;
        QTest::newRow("summary, Shift+Tab") << u"summaryField"_s << int(Qt::Key_Backtab) << u"taskRow"_s;
    }
    void escapeLeavesTheKeyboardBesideTheField()
    {
        QFETCH(QString, field);
        QFETCH(int, key);
        QFETCH(QString, next);
        App app;
        app.alice().tasks.append(orvtest::taskJson(u"d1"_s, QDate::currentDate().toString(Qt::ISODate)));
        orvtest::await(app.shell.fixture.model->refresh());
        QVERIFY(keyboard::tabTo(field));
        keyboard::type(u"ab"_s);
        keyboard::press(Qt::Key_Escape);
        auto *edit = app.find(field);
        QTRY_VERIFY_WITH_TIMEOUT(!edit->hasFocus(), orvtest::patienceMs);
        QVERIFY(QApplication::focusWidget());
        QVERIFY(App::ringOn(edit));
        keyboard::type(u"c"_s);
        if (auto *line = qobject_cast<QLineEdit *>(edit))
            QVERIFY(!line->text().contains(u'c'));
        keyboard::press(Qt::Key(key));
        QCOMPARE(focusName(), next);
        QVERIFY(!App::ringOn(edit));
    }

    // The desktop widget reads as a window named by its title, not as a nameless filler.
    void widgetReadsAsAWindow()
    {
        App app;
        QAccessibleInterface *widget = QAccessible::queryAccessibleInterface(app.widget());
        QCOMPARE(widget->role(), QAccessible::Window);
        QCOMPARE(widget->text(QAccessible::Name), u"岚序手账桌面挂件"_s);
    }

    // F6 takes the keyboard to the desktop widget's first control, where Tab goes round the
    // widget alone; F6, or Escape that nothing in the widget uses, brings it back where it was.
    void f6MovesBetweenTheWindows_data()
    {
        QTest::addColumn<int>("back");
        QTest::newRow("F6") << int(Qt::Key_F6);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void f6MovesBetweenTheWindows()
    {
        QFETCH(int, back);
        App app;
        QWidget *widget = app.widget();
        QVERIFY(widget && widget->isVisible());
        QVERIFY(App::tabToMore());
        for (int round = 0; round < 2; ++round) {
            keyboard::press(Qt::Key_F6);
            QTRY_VERIFY_WITH_TIMEOUT(widget->isActiveWindow(), orvtest::patienceMs);
            QWidget *first = NativeKeyboardFocus::firstStop(widget);
            QVERIFY(first);
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), first, orvtest::patienceMs);
            QVERIFY(App::ringOn(first));
            QStringList seen;
            for (int i = 0; i < 40; ++i) {
                keyboard::press(Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget()->window(), widget);
                seen.append(QApplication::focusWidget()->objectName());
                if (QApplication::focusWidget() == first)
                    break;
            }
            QCOMPARE(QApplication::focusWidget(), first);
            QVERIFY(seen.size() > 2);
            keyboard::press(Qt::Key(back));
            QTRY_VERIFY_WITH_TIMEOUT(app.window.isActiveWindow(), orvtest::patienceMs);
            QTRY_COMPARE_WITH_TIMEOUT(focusName(), u"moreButton"_s, orvtest::patienceMs);
            QVERIFY(App::ringOn(QApplication::focusWidget()));
        }
    }

    // Signed out: switching the sign-in mode from the keyboard leaves it on the control pressed,
    // or on its neighbour when that control is not part of the new mode.
    void switchingTheSignInModeKeepsTheKeyboard_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("after");
        QTest::newRow("code tab") << u"authModeTabCode"_s << u"authModeTabCode"_s;
        QTest::newRow("register link") << u"authBottomLink"_s << u"authBottomLink"_s;
        QTest::newRow("forgot password") << u"authForgotPasswordButton"_s << u"authBottomLink"_s;
    }
    void switchingTheSignInModeKeepsTheKeyboard()
    {
        QFETCH(QString, control);
        QFETCH(QString, after);
        App app(false);
        QVERIFY(keyboard::tabTo(control));
        keyboard::press(Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), after, orvtest::patienceMs);
        QVERIFY(App::ringOn(QApplication::focusWidget()));
    }

    // Signed out: "注册并登录" by Return registers the account at the service.
    void returnRegisters()
    {
        App app(false);
        QVERIFY(keyboard::tabTo(u"authBottomLink"_s));
        keyboard::press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(app.find(u"authAccountBox"_s)->isVisible(), orvtest::patienceMs);
        const QString phone = u"13900002222"_s;
        QVERIFY(keyboard::tabTo(u"authPhoneField"_s));
        keyboard::type(phone);
        QVERIFY(keyboard::tabTo(u"authCodeButton"_s));
        keyboard::press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!app.service().lastCode(phone, u"register"_s).isEmpty(), orvtest::patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), u"authCodeField"_s, orvtest::patienceMs);
        keyboard::type(app.service().lastCode(phone, u"register"_s));
        QVERIFY(keyboard::tabTo(u"authAccountField"_s));
        keyboard::type(u"bob"_s);
        QVERIFY(keyboard::tabTo(u"authPasswordField"_s));
        keyboard::type(u"bob-password"_s);
        QVERIFY(keyboard::tabTo(u"authSubmitButton"_s));
        keyboard::press(Qt::Key_Return);
        QVERIFY(orvtest::waitForRequests(app.service(), "POST", u"v1/register"_s));
        QCOMPARE(orvtest::requestsTo(app.service(), u"v1/register"_s).last().json().value("account").toString(), u"bob"_s);
        QTRY_VERIFY_WITH_TIMEOUT(app.shell.fixture.model->profile(), orvtest::patienceMs);
    }
};

QTEST_MAIN(TestKeyboardApp)
#include "tst_keyboard_app.moc"
