// The "更多" popover used with the keyboard alone on the whole app against the local service (keys
// sent through the window system): it opens on its first item, Up and Down walk its entries,
// every entry is reached and used (what it changes checked at the service), Escape and the end of
// what an entry started give the keyboard back to "更多", the anniversary and category editors and
// the display name are saved by keys, and assistive technology reads it as a menu.

#include "controls/native_pointer_feedback.h"
#include "main/header/orv_more_menu.h"
#include "main/header/orv_schedule_header.h"
#include "main/main_screen_fixture.h"
#include "main/state/backup_import_state.h"
#include "main/state/header_state.h"
#include "main/state/plan_picture_state.h"
#include "settings/native_schedule_panel_sheet.h"
#include "support/accessibility.h"
#include "support/keyboard.h"
#include "widget/native_desktop_widget_controller.h"

#include <QAccessible>
#include <QFileDialog>
#include <QLineEdit>

using namespace Qt::StringLiterals;
namespace keyboard = orvtest::keyboard;
using orvtest::accessible::descendants;

namespace {

// The app signed in and in front, with the app's text focus rules.
struct App
{
    App() : shell(QSize(1000, 760))
    {
        shell.delegate.install();
        shell.showSignedIn();
        orvtest::keyboard::bringToFront(shell.root.get());
        context = shell.root->mainScreenContext();
    }

    LocalService &service() { return shell.fixture.service; }
    QWidget *more() const { return shell.root->findChild<QWidget *>(u"moreButton"_s); }
    OrvMorePopover *popover() const { return shell.root->findChild<OrvMorePopover *>(); }
    static QString focusName() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }

    // Tab until the keyboard is on the control named `name`.
    static bool tabTo(const QString &name) { return keyboard::tabTo(name); }

    // From the search field (Ctrl+F) to "更多", then Space: the popover has the keyboard.
    bool openMore()
    {
        keyboard::press(Qt::Key_F, Qt::ControlModifier);
        if (!tabTo(u"moreButton"_s) || !keyboard::press(Qt::Key_Space))
            return false;
        return orvtest::waitUntil([this] {
            return popover() && popover()->isVisible() && popover()->isActiveWindow()
                && focusName() == u"moreItem:截图"_s;
        });
    }

    // Down until the keyboard is on the entry named `name`.
    static bool downTo(const QString &name)
    {
        for (int i = 0; i < 10 && focusName() != name; ++i)
            keyboard::press(Qt::Key_Down);
        return focusName() == name;
    }

    // Opens "更多" and activates the entry titled `title` with Return.
    bool choose(const QString &title)
    {
        if (!openMore() || !downTo(u"moreItem:"_s + title))
            return false;
        return keyboard::press(Qt::Key_Return);
    }

    // The keyboard is back on "更多", with its ring, in the active main window.
    bool backOnMore() const
    {
        return orvtest::waitUntil([this] {
            const NativePointerFeedback *feedback = NativePointerFeedback::of(more());
            return QApplication::focusWidget() == more() && feedback && feedback->isFocusRingShown();
        });
    }

    // A dialog of the app with the keyboard, found by its object name.
    template <typename T>
    static T *activeDialog(const QString &name)
    {
        T *found = nullptr;
        orvtest::waitUntil([&] {
            found = qobject_cast<T *>(QApplication::activeWindow());
            return found && found->objectName() == name;
        });
        return found && found->objectName() == name ? found : nullptr;
    }

    // Opens the focused field's menu with the Menu key and closes it with Escape: the popover
    // keeps the keyboard. The offscreen platform activates no window after a popup; a window
    // manager gives the activation back, as done here.
    bool escapeAFieldMenu()
    {
        QWidget *field = QApplication::focusWidget();
        keyboard::menuKey();
        if (!orvtest::waitUntil([] { return QApplication::activePopupWidget() != nullptr; }))
            return false;
        keyboard::press(Qt::Key_Escape);
        if (!orvtest::waitUntil([] { return QApplication::activePopupWidget() == nullptr; }))
            return false;
        if (!context.header->desktopMoreOpen() || !popover())
            return false;
        if (QGuiApplication::focusWindow() != popover()->windowHandle()) {
            popover()->activateWindow();
            if (!QTest::qWaitForWindowActive(popover(), orvtest::patienceMs))
                return false;
        }
        return orvtest::waitUntil([field] { return QApplication::focusWidget() == field; });
    }

    static bool ringShown(QWidget *widget)
    {
        const NativePointerFeedback *feedback = widget ? NativePointerFeedback::of(widget) : nullptr;
        return feedback && feedback->isFocusRingShown();
    }

    orvtest::RootShell shell;
    MainScreenContext context;
};

} // namespace

class TestKeyboardMoreMenu : public QObject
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

    // Up and Down walk the entries and the switch (round from the last to the first), each with
    // its ring; Escape closes the popover and gives the keyboard back to "更多".
    void walkingTheMenu()
    {
        App app;
        QVERIFY(app.openMore());
        QVERIFY(App::ringShown(QApplication::focusWidget()));
        const QStringList order{u"moreItem:截图"_s,   u"moreItem:纪念日"_s,       u"moreItem:日程设置"_s,
                                u"moreItem:信息管理"_s, u"moreItem:导入旧版备份…"_s, u"desktopWidgetSwitch"_s,
                                u"moreItem:退出账号"_s};
        for (qsizetype i = 1; i <= order.size(); ++i) {
            keyboard::press(Qt::Key_Down);
            QCOMPARE(App::focusName(), order.at(i % order.size()));
            QVERIFY(App::ringShown(QApplication::focusWidget()));
        }
        keyboard::press(Qt::Key_Up);
        QCOMPARE(App::focusName(), order.last());
        keyboard::press(Qt::Key_Tab);
        QCOMPARE(App::focusName(), order.first());
        keyboard::press(Qt::Key_Escape);
        QVERIFY(!app.context.header->desktopMoreOpen());
        QVERIFY(app.backOnMore());
    }

    // Every entry reached and used by keys; what it started ends with the keyboard on "更多".
    void everyEntryByKeys_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("截图") << u"截图"_s;
        QTest::newRow("纪念日") << u"纪念日"_s;
        QTest::newRow("日程设置") << u"日程设置"_s;
        QTest::newRow("信息管理") << u"信息管理"_s;
        QTest::newRow("导入旧版备份…") << u"导入旧版备份…"_s;
        QTest::newRow("显示桌面挂件") << u"显示桌面挂件"_s;
        QTest::newRow("退出账号") << u"退出账号"_s;
    }
    void everyEntryByKeys()
    {
        QFETCH(QString, entry);
        App app;
        QVERIFY(app.openMore());
        if (entry == u"显示桌面挂件"_s) {
            QVERIFY(App::downTo(u"desktopWidgetSwitch"_s));
            const bool before = app.shell.delegate.desktopWidget()->isEnabled();
            keyboard::press(Qt::Key_Space);
            QCOMPARE(app.shell.delegate.desktopWidget()->isEnabled(), !before);
            keyboard::press(Qt::Key_Return);
            QCOMPARE(app.shell.delegate.desktopWidget()->isEnabled(), before);
            QVERIFY(app.popover()->isVisible());
            keyboard::press(Qt::Key_Escape);
            QVERIFY(app.backOnMore());
            return;
        }
        QVERIFY(App::downTo(u"moreItem:"_s + entry));
        keyboard::press(Qt::Key_Return);
        if (entry == u"截图"_s || entry == u"导入旧版备份…"_s) {
            // The file dialog takes the keyboard; Escape in it closes it.
            const QString dialog = entry == u"截图"_s ? u"captureSaveDialog"_s : u"legacyBackupFileDialog"_s;
            QVERIFY(!app.context.header->desktopMoreOpen());
            QVERIFY(App::activeDialog<QFileDialog>(dialog));
            keyboard::press(Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(!app.context.planPicture->savingCapture() && !app.context.backupImport->pickingLegacyBackup(),
                                     orvtest::patienceMs);
            QVERIFY(app.backOnMore());
            return;
        }
        if (entry == u"退出账号"_s) {
            QVERIFY(orvtest::waitForRequests(app.service(), "POST", u"v1/logout"_s));
            QTRY_VERIFY_WITH_TIMEOUT(!app.shell.fixture.model->profile(), orvtest::patienceMs);
            return;
        }
        // A route: the keyboard is in the panel (its first control) or the account settings (its
        // first field); Escape leaves a field first, then closes the popover.
        const QString first = entry == u"纪念日"_s ? u"bellButton"_s
                              : entry == u"日程设置"_s ? u"addButton"_s
                                                      : u"usernameField"_s;
        QTRY_COMPARE_WITH_TIMEOUT(App::focusName(), first, orvtest::patienceMs);
        QVERIFY(app.popover()->isActiveWindow());
        if (entry != u"信息管理"_s)
            QVERIFY(App::ringShown(QApplication::focusWidget()));
        else
            keyboard::press(Qt::Key_Escape);
        QVERIFY(app.context.header->desktopMoreOpen());
        keyboard::press(Qt::Key_Escape);
        QVERIFY(!app.context.header->desktopMoreOpen());
        QVERIFY(app.backOnMore());
    }

    // 纪念日: an anniversary added by keys reaches the service, and closing the panel with its
    // "关闭" gives the keyboard back to "更多".
    void anniversaryAddedByKeys()
    {
        App app;
        QVERIFY(app.choose(u"纪念日"_s));
        QTRY_COMPARE_WITH_TIMEOUT(App::focusName(), u"bellButton"_s, orvtest::patienceMs);
        QVERIFY(App::tabTo(u"addButton"_s));
        keyboard::press(Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(App::focusName(), u"anniversaryNameField"_s, orvtest::patienceMs);
        keyboard::type(u"Anna"_s);
        keyboard::press(Qt::Key_Return);
        QVERIFY(orvtest::waitForRequests(app.service(), "POST", u"v1/schedule/anniversary"_s));
        QCOMPARE(orvtest::requestsTo(app.service(), u"v1/schedule/anniversary"_s).last().json().value("name").toString(),
                 u"Anna"_s);
        QTRY_COMPARE_WITH_TIMEOUT(App::focusName(), u"addButton"_s, orvtest::patienceMs);
        QVERIFY(App::ringShown(QApplication::focusWidget()));
        QVERIFY(App::tabTo(u"closeButton"_s));
        keyboard::press(Qt::Key_Space);
        QVERIFY(app.backOnMore());
    }

    // 日程设置: a category saved by keys reaches the service.
    void categorySavedByKeys()
    {
        App app;
        QVERIFY(app.choose(u"日程设置"_s));
        QTRY_COMPARE_WITH_TIMEOUT(App::focusName(), u"addButton"_s, orvtest::patienceMs);
        keyboard::press(Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(App::focusName(), u"calendarNameField"_s, orvtest::patienceMs);
        keyboard::type(u"Work"_s);
        keyboard::press(Qt::Key_Return);
        QVERIFY(orvtest::waitForRequests(app.service(), "POST", u"v1/schedule/calendar"_s));
        const QJsonObject body = orvtest::requestsTo(app.service(), u"v1/schedule/calendar"_s).last().json();
        QCOMPARE(body.value("name").toString(), u"Work"_s);
        QCOMPARE(body.value("color").toString(), u"#0071e3"_s);
        QTRY_COMPARE_WITH_TIMEOUT(App::focusName(), u"addButton"_s, orvtest::patienceMs);
    }

    // 信息管理: the display name typed right after opening replaces the old one and is saved;
    // the saved settings close and the keyboard is back on "更多".
    void displayNameChangedByKeys()
    {
        App app;
        QVERIFY(app.choose(u"信息管理"_s));
        QTRY_COMPARE_WITH_TIMEOUT(App::focusName(), u"usernameField"_s, orvtest::patienceMs);
        keyboard::type(u"Neo"_s);
        QCOMPARE(qobject_cast<QLineEdit *>(QApplication::focusWidget())->text(), u"Neo"_s);
        // Escape in a field's menu closes the menu only.
        QVERIFY(app.escapeAFieldMenu());
        QVERIFY(App::tabTo(u"saveAccountButton"_s));
        keyboard::press(Qt::Key_Space);
        QVERIFY(orvtest::waitForRequests(app.service(), "POST", u"v1/schedule/display-name"_s));
        QCOMPARE(orvtest::requestsTo(app.service(), u"v1/schedule/display-name"_s).last().json().value("displayName").toString(),
                 u"Neo"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!app.context.header->desktopMoreOpen(), orvtest::patienceMs);
        QVERIFY(app.backOnMore());
    }

    // 信息管理 → "更换手机号" by keys: each step takes the keyboard in its first field, every action
    // leaves it on what comes next, Escape in a field's menu keeps the screen and what was typed,
    // and the new number is bound at the service; the keyboard ends on "更换手机号".
    void phoneChangedByKeys()
    {
        App app;
        const QString challengePath = u"v1/schedule/phone-change/challenge"_s;
        const QString newNumber = u"13900000002"_s;
        QVERIFY(app.choose(u"信息管理"_s));
        QTRY_COMPARE_WITH_TIMEOUT(App::focusName(), u"usernameField"_s, orvtest::patienceMs);
        QVERIFY(App::tabTo(u"changePhoneButton"_s));
        keyboard::press(Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(App::focusName(), u"oldCodeField"_s, orvtest::patienceMs);
        keyboard::press(Qt::Key_Tab);
        QCOMPARE(App::focusName(), u"oldCodeButton"_s);
        keyboard::press(Qt::Key_Space);
        QVERIFY(orvtest::waitForRequests(app.service(), "POST", challengePath));
        QTRY_COMPARE_WITH_TIMEOUT(App::focusName(), u"oldCodeField"_s, orvtest::patienceMs);
        const QString oldCode = app.service().lastCode(orvtest::ServiceFixture::phone, u"phone-old"_s);
        keyboard::type(oldCode);
        QVERIFY(app.escapeAFieldMenu());
        QCOMPARE(App::focusName(), u"oldCodeField"_s);
        QCOMPARE(qobject_cast<QLineEdit *>(QApplication::focusWidget())->text(), oldCode);
        QVERIFY(App::tabTo(u"continueButton"_s));
        keyboard::press(Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(App::focusName(), u"newPhoneField"_s, orvtest::patienceMs);
        keyboard::type(newNumber);
        QVERIFY(app.escapeAFieldMenu());
        QVERIFY(App::tabTo(u"newCodeButton"_s));
        keyboard::press(Qt::Key_Space);
        QVERIFY(orvtest::waitForRequests(app.service(), "POST", challengePath, 2));
        QCOMPARE(orvtest::requestsTo(app.service(), challengePath).last().json().value("newPhone").toString(), newNumber);
        QTRY_COMPARE_WITH_TIMEOUT(App::focusName(), u"newCodeField"_s, orvtest::patienceMs);
        keyboard::type(app.service().lastCode(newNumber, u"phone-new"_s));
        QVERIFY(App::tabTo(u"confirmButton"_s));
        QVERIFY(App::ringShown(QApplication::focusWidget()));
        keyboard::press(Qt::Key_Space);
        QVERIFY(orvtest::waitUntil(
            [&] { return app.service().findAccount(orvtest::ServiceFixture::account)->phone == newNumber; }));
        QTRY_COMPARE_WITH_TIMEOUT(App::focusName(), u"changePhoneButton"_s, orvtest::patienceMs);
        QVERIFY(app.context.header->desktopMoreOpen());
    }

    // Assistive technology reads the popover as a popup menu named "更多" (not a filler) whose
    // entries are menu items named by their titles; the switch reads as a switch (a check box)
    // that tells its state; an item can be pressed. A panel in its place reads as a window.
    void accessibilityTree()
    {
        App app;
        app.shell.delegate.desktopWidget()->setEnabled(true);
        QVERIFY(app.openMore());
        QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(app.popover());
        QCOMPARE(menu->role(), QAccessible::PopupMenu);
        QCOMPARE(menu->text(QAccessible::Name), u"更多"_s);
        QVERIFY(descendants(menu, QAccessible::PopupMenu).isEmpty());
        QStringList names;
        for (QAccessibleInterface *item : descendants(menu, QAccessible::MenuItem)) {
            names.append(item->text(QAccessible::Name));
            QCOMPARE(item->childCount(), 0);
            QVERIFY(!item->state().checkable);
        }
        QCOMPARE(names, (QStringList{u"截图"_s, u"纪念日"_s, u"日程设置"_s, u"信息管理"_s, u"导入旧版备份…"_s,
                                     u"退出账号"_s}));
        const QList<QAccessibleInterface *> switches = descendants(menu, QAccessible::CheckBox);
        QCOMPARE(switches.size(), 1);
        QAccessibleInterface *toggle = switches.constFirst();
        QVERIFY(toggle->state().checkable);
        QVERIFY(toggle);
        QCOMPARE(toggle->text(QAccessible::Name), u"显示桌面挂件"_s);
        QVERIFY(toggle->state().checked);
        QVERIFY(descendants(menu, QAccessible::MenuItem).first()->state().focused);
        toggle->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(!app.shell.delegate.desktopWidget()->isEnabled());
        QVERIFY(!toggle->state().checked);
        // Pressing "纪念日" opens its panel; the popover is a window then, named by the panel.
        QAccessibleInterface *anniversaries = descendants(menu, QAccessible::MenuItem).at(1);
        anniversaries->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<NativeSchedulePanelSheet *>(app.popover()->content()),
                                 orvtest::patienceMs);
        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(app.popover());
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), u"纪念日"_s);
    }
};

QTEST_MAIN(TestKeyboardMoreMenu)
#include "tst_keyboard_more_menu.moc"
