// What a screen reader meets on every screen of the app: the accessibility tree of each
// top-level window, walked from the window down, holds no unnamed control it would announce or
// the keyboard could reach, no role that mis-says what a thing is, and no container that claims
// the focus one of its parts holds; every window, popups included, is found from the
// application; pages and sections read by their titles. A message in the main window's banner is
// announced, and the desktop widget's delete-mode switch keeps its name as it turns.

#include "app_window.h"
#include "main/day_plan/orv_plan_card.h"
#include "main/day_plan/orv_task_row.h"
#include "main/state/backup_import_state.h"
#include "support/accessibility.h"
#include "support/accessibility_tree.h"
#include "support/assistive_client.h"
#include "support/keyboard.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>

using namespace Qt::StringLiterals;
namespace accessible = orvtest::accessible;
namespace keyboard = orvtest::keyboard;

namespace {

// The states the app can be brought to, each with a case in reach() and a row in
// everyScreenReadsWhole_data(). The first four are reached signed out, the rest signed in. A value
// without a case makes reach() return false, which fails its test row.
enum class Screen {
    signIn,
    codeSignIn,
    registration,
    reset,
    dayPlan,
    taskMenu,
    taskCategories,
    taskRepeat,
    deleteTaskAlert,
    dateStrip,
    restingField,
    monthCalendar,
    monthPicker,
    yearList,
    search,
    moreMenu,
    calendarsPanel,
    calendarMenu,
    anniversariesPanel,
    anniversaryMenu,
    calendarEditor,
    colorEditor,
    anniversaryEditor,
    deleteAlert,
    accountSettings,
    phoneChange,
    deletion,
    deletionAlert,
    backupPreview,
    banner,
    widgetDeleteMode,
    widgetRowMenu,
};

// Empty when nothing has the focus, so a comparison with a name is simply false then.
QString focusName()
{
    return orvtest::AppWindow::focusName();
}

// Clicks the visible, enabled button named `name` in the window named `window` (any window
// when empty); false when there is not exactly one.
bool click(const QString &name, const QString &window = {})
{
    // Filled by the waiting lambda and read after it. It holds the matches of the last poll.
    QList<QAbstractButton *> found;
    // Polls because a button may appear or become enabled only after a request or a page change.
    // The list is cleared on each round, so a button that has gone since is not counted.
    orvtest::waitUntil([&] {
        found.clear();
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *top : windows) {
            if (!top->isVisible() || (!window.isEmpty() && top->objectName() != window))
                continue;
            const auto buttons = top->findChildren<QAbstractButton *>(name);
            for (QAbstractButton *button : buttons) {
                // findChildren() also descends into dialogs and popups parented to this window,
                // and those are top-level windows with a turn of their own. Comparing window()
                // keeps their buttons from being counted twice.
                if (button->window() == top && button->isVisible() && button->isEnabled())
                    found << button;
            }
        }
        return found.size() == 1;
    });
    // Reached with another count only after the wait has run out. Several matches fail as well as
    // none, so a test does not press whichever comes first.
    if (found.size() != 1)
        return false;
    found.first()->click();
    return true;
}

// A top-level window named `name` is on screen.
bool windowShown(const QString &objectName)
{
    // Goes through the top-level windows again on each poll, since the one waited for may not have
    // been created yet.
    return orvtest::waitUntil([&] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->objectName() == objectName)
                return true;
        }
        return false;
    });
}

// Chooses the item with exactly this text from the open menu. False when no menu opens in time or
// the menu has no such item. Submenus are not searched.
bool popupAction(const QString &text)
{
    if (!orvtest::waitUntil([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }))
        return false;
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    for (QAction *action : menu->actions()) {
        if (action->text() == text) {
            // The menu is closed before the action runs, so whatever the action opens does not
            // come up under it.
            menu->close();
            action->trigger();
            return true;
        }
    }
    return false;
}

// Opens the submenu of the open menu whose title starts with `title`, as the Right key does; true
// once it is the open one.
bool openSubmenu(const QString &title)
{
    // Works on the innermost open menu, so calls in a row go one level deeper each time.
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return false;
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        // Matching by prefix lets a short title pick the first that fits: "按" takes the first
        // unit, and "10" takes the group "10–19 天".
        if (!action->menu() || !action->text().startsWith(title))
            continue;
        // Making the action active can already open its submenu. Right is pressed only if it did
        // not, as a further Right would go to the submenu that is now open.
        menu->setActiveAction(action);
        if (QApplication::activePopupWidget() != action->menu())
            keyboard::press(Qt::Key_Right);
        return orvtest::waitUntil([action] { return QApplication::activePopupWidget() == action->menu(); });
    }
    return false;
}

// Opens the context menu of `widget` as the Menu key does; true once a menu shows.
bool contextMenuOf(QWidget *widget)
{
    // Accepts null so that callers can pass on the result of a search that found nothing.
    if (!widget)
        return false;
    // The keyboard reason marks the request as coming from the Menu key. There is no pointer, so
    // the centre of the widget serves as the global position.
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(), widget->mapToGlobal(widget->rect().center()));
    QCoreApplication::sendEvent(widget, &request);
    return orvtest::waitUntil([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); });
}

// Brings the app to the screen, as a user would get there.
bool reach(orvtest::AppWindow &app, Screen screen)
{
    // The signed-out screens are settled here, before any data is added for the account. The
    // default case falls through to the signed-in path below.
    switch (screen) {
    case Screen::signIn:
        return app.start(false);
    case Screen::codeSignIn:
        return app.start(false) && click(u"authModeTabCode"_s);
    case Screen::registration:
        return app.start(false) && click(u"authBottomLink"_s);
    case Screen::reset:
        return app.start(false) && click(u"authForgotPasswordButton"_s);
    default:
        break;
    }
    // The data goes into the service before start(), so it is there when the app first loads. The
    // cases below rely on these ids: task d1 on today's page, categories c1 and c2, anniversary
    // a1.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    app.alice().tasks.append(orvtest::taskJson(u"d1"_s, today, u"daily"_s, u"weekly report"_s));
    app.alice().calendars.append(
        QJsonObject{{u"id"_s, u"c1"_s}, {u"name"_s, u"工作"_s}, {u"color"_s, u"#ca3b38"_s}, {u"version"_s, 1}});
    app.alice().calendars.append(
        QJsonObject{{u"id"_s, u"c2"_s}, {u"name"_s, u"家庭"_s}, {u"color"_s, u"#288b52"_s}, {u"version"_s, 1}});
    app.alice().anniversaries.append(orvtest::anniversaryJson(u"a1"_s, u"Anna"_s, 4, 12));
    // Each case from here on starts on the schedule, with the desktop widget shown and the main
    // window active.
    if (!app.start())
        return false;
    switch (screen) {
    case Screen::dayPlan:
        return true;
    case Screen::taskMenu:
    case Screen::taskCategories:
    case Screen::taskRepeat:
    case Screen::deleteTaskAlert: {
        // From the keyboard on the task's row, once the row takes the model's idle state.
        OrvTaskRow *row = nullptr;
        // The row is looked up again on each poll, as it may not exist yet or may be replaced
        // while the model loads. The lambda stores it outside, so after a successful wait it is
        // the row that met the three conditions.
        if (!orvtest::waitUntil([&] {
                row = app.find<OrvPlanCard>(u"planCard_daily"_s)->rowFor(u"d1"_s);
                return row && !app.model().busy() && row->look().menuEnabled;
            }))
            return false;
        // Focus arrives as it does with Tab, so the keys below go to the row.
        row->setFocus(Qt::TabFocusReason);
        if (screen != Screen::deleteTaskAlert) {
            // Shift+F10 is the usual keyboard shortcut for a context menu.
            keyboard::press(Qt::Key_F10, Qt::ShiftModifier);
            if (!orvtest::waitUntil([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }))
                return false;
            // The chain for the repeat choices stops at the first level that does not open. It
            // goes through the repeat menu, the first unit, its further intervals and the group
            // 10–19, so five menus are open together at the end.
            if (screen == Screen::taskCategories)
                return openSubmenu(u"选择日历分类"_s);
            // Every level of the repeat choices open at once.
            return screen == Screen::taskMenu
                   || (openSubmenu(u"循环设置"_s) && openSubmenu(u"按"_s) && openSubmenu(u"更多间隔"_s)
                       && openSubmenu(u"10"_s));
        }
        // The Delete key asks for confirmation, and the alert is the screen under test. Nothing is
        // confirmed, so the task stays.
        keyboard::press(Qt::Key_Delete);
        return windowShown(u"deleteTaskAlert"_s);
    }
    case Screen::dateStrip:
        app.find(u"dateStrip"_s)->setFocus(Qt::TabFocusReason);
        return focusName() == u"dateStrip"_s;
    // Escape has to hand the focus to some other widget. Having no focus widget at all does not
    // count, because a keyboard user would then be left nowhere.
    case Screen::restingField:
        app.find(u"summaryField"_s)->setFocus(Qt::TabFocusReason);
        keyboard::press(Qt::Key_Escape);
        return orvtest::waitUntil([&] { return QApplication::focusWidget() && focusName() != u"summaryField"_s; });
    case Screen::monthCalendar:
        if (!click(u"calendarButton"_s)
            || !orvtest::waitUntil([&] { return app.find(u"monthCalendar"_s) && app.find(u"monthCalendar"_s)->isVisible(); }))
            return false;
        // Focus is set on the calendar, and the wait then looks for a visible day inside its list
        // that reports itself focused in the accessibility tree.
        app.find(u"monthCalendar"_s)->setFocus(Qt::TabFocusReason);
        // The keyboard is on a day once the list shows.
        return orvtest::waitUntil([&] {
            QAccessibleInterface *days = QAccessible::queryAccessibleInterface(app.find(u"monthCalendarDays"_s));
            return !accessible::visibleDescendants(days, [](QAccessibleInterface *day) { return day->state().focused; })
                        .isEmpty();
        });
    // Both go through the picker, and the year list opens on top of it.
    case Screen::monthPicker:
    case Screen::yearList:
        if (!click(u"monthTitleButton"_s) || !windowShown(u"monthPicker"_s))
            return false;
        if (screen == Screen::yearList) {
            auto *years = app.find<QComboBox>(u"yearMenu"_s);
            if (!years)
                return false;
            years->showPopup();
            // The list of a combo box opens in a window of its own, so the visibility of that
            // window is what counts, not that of the box.
            return orvtest::waitUntil([years] { return years->view()->window()->isVisible(); });
        }
        return true;
    // The typed "rep" is part of "weekly report", the title of the task added above, so the search
    // has a result to list.
    case Screen::search:
        app.find(u"scheduleSearchField"_s)->setFocus(Qt::TabFocusReason);
        return keyboard::type(u"rep"_s) && orvtest::waitUntil([&] {
                   return app.find(u"searchResultsList"_s) && app.find(u"searchResultsList"_s)->isVisible();
               });
    case Screen::moreMenu:
        return click(u"moreButton"_s) && windowShown(u"morePopover"_s);
    // These five share the way in: the more menu, its schedule item, then a wait for the panel.
    // Each then takes its own last step, and the panel itself needs none.
    case Screen::calendarsPanel:
    case Screen::calendarMenu:
    case Screen::calendarEditor:
    case Screen::colorEditor:
    case Screen::deleteAlert:
        if (!click(u"moreButton"_s) || !click(u"moreItem:日程设置"_s)
            || !orvtest::waitUntil([&] { return app.find(u"moreSchedulePanel"_s) != nullptr; }))
            return false;
        if (screen == Screen::calendarEditor)
            return click(u"addCalendarButton"_s) && windowShown(u"settingsSheet"_s);
        if (screen == Screen::colorEditor)
            return click(u"colorRow:repeatColor"_s) && windowShown(u"settingsSheet"_s);
        if (screen == Screen::calendarMenu)
            return click(u"calendarMenuButton:c2"_s)
                   && orvtest::waitUntil([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); });
        // Three steps that depend on each other: open the menu of c2, choose its delete item, and
        // wait for the alert. The && stops at the first that fails.
        if (screen == Screen::deleteAlert)
            return click(u"calendarMenuButton:c2"_s) && popupAction(u"删除"_s) && windowShown(u"deletionAlert"_s);
        return true;
    case Screen::anniversariesPanel:
    case Screen::anniversaryMenu:
    case Screen::anniversaryEditor:
        if (!click(u"moreButton"_s) || !click(u"moreItem:纪念日"_s)
            || !orvtest::waitUntil([&] { return app.find(u"moreSchedulePanel"_s) != nullptr; }))
            return false;
        if (screen == Screen::anniversaryMenu) {
            // The row may sit in a window other than the main one, so the visible top-level
            // windows are searched until one has it. If none does, row stays null and
            // contextMenuOf() returns false.
            QWidget *row = nullptr;
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (window->isVisible() && !row)
                    row = window->findChild<QWidget *>(u"anniversaryRow:a1"_s);
            }
            return contextMenuOf(row);
        }
        // The button is looked for only in the popover. click() insists on a single match, and the
        // window name keeps a button of the same name elsewhere from spoiling that.
        return screen == Screen::anniversariesPanel || (click(u"addButton"_s, u"morePopover"_s) && windowShown(u"settingsSheet"_s));
    // The four account screens share the way to the settings page and branch from there. The alert
    // goes through the deletion page first.
    case Screen::accountSettings:
    case Screen::phoneChange:
    case Screen::deletion:
    case Screen::deletionAlert:
        if (!click(u"moreButton"_s) || !click(u"moreItem:信息管理"_s)
            || !orvtest::waitUntil([&] { return app.find(u"moreAccountSettings"_s) != nullptr; }))
            return false;
        if (screen == Screen::phoneChange)
            return click(u"changePhoneButton"_s);
        if (screen == Screen::deletion)
            return click(u"openAccountDeletionButton"_s);
        if (screen == Screen::deletionAlert) {
            if (!click(u"openAccountDeletionButton"_s))
                return false;
            auto *password = app.find<QLineEdit>(u"deletionPasswordField"_s);
            if (!password)
                return false;
            // The password goes in before the button is pressed, because click() only takes a
            // button that is enabled. The confirmation is left open and not accepted.
            password->setText(u"secret"_s);
            return click(u"deleteAccountButton"_s) && windowShown(u"deletionAlert"_s);
        }
        return true;
    case Screen::backupPreview: {
        // A backup with a section the reader does not know, and an upload that failed.
        LegacyMigrationPreview preview;
        // The preview is filled in by hand and not read from the bytes below, so its contents do
        // not depend on the backup reader.
        preview.daily = 3;
        preview.unrecognizedSections = {u"extras"_s};
        // The context is set by start() for a signed-in app, so this can only come after it.
        // Setting the state directly replaces choosing a file.
        app.context.backupImport->setLegacyBytes(QByteArray("{}"));
        app.context.backupImport->setLegacyPreview(preview);
        app.model().setMessage(u"暂时无法连接，请稍后重试。"_s);
        return windowShown(u"legacyPreviewSheet"_s);
    }
    case Screen::banner:
        app.model().setMessage(u"截图已保存：/tmp/日程.png"_s);
        // The banner is already there while hidden, so the wait is for it to become visible.
        return orvtest::waitUntil([&] { return app.find(u"messageBanner"_s)->isVisible(); });
    case Screen::widgetDeleteMode: {
        QAbstractButton *mode = nullptr;
        // More than one button can have this name, so an enabled one is picked. The wait covers
        // the time until the widget enables it.
        if (!orvtest::waitUntil([&] {
                const auto buttons = app.widget()->findChildren<QAbstractButton *>(u"deleteModeButton"_s);
                for (QAbstractButton *button : buttons) {
                    if (button->isEnabled())
                        mode = button;
                }
                return mode != nullptr;
            }))
            return false;
        mode->click();
        // The click has to leave the switch checked, otherwise the widget would be examined in its
        // ordinary mode.
        return mode->isChecked();
    }
    case Screen::widgetRowMenu: {
        QWidget *row = nullptr;
        // The row is found in the widget's own window. The && asks for the menu only after the row
        // is visible, so row is not null there.
        return orvtest::waitUntil([&] {
                   row = app.widget()->findChild<QWidget *>(u"row:d1"_s);
                   return row && row->isVisible();
               })
               && contextMenuOf(row);
    }
    // The signed-out values have returned before this switch, so only a value without a case gets
    // here.
    default:
        return false;
    }
}

// What a screen reader meets on every window now on screen, and the windows it cannot reach
// from the application.
QStringList screenFindings()
{
    // Collects the problems of the whole screen and does not stop at the first, so one failure
    // lists them together. An empty list is the pass.
    QStringList found;
    QAccessibleInterface *application = QAccessible::queryAccessibleInterface(qApp);
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        // Tooltips come and go with the pointer and are not part of the screen being examined.
        if (!window->isVisible() || window->windowType() == Qt::ToolTip)
            continue;
        QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(window);
        // indexOfChild() gives −1 for a window that the application does not list as its child. A
        // client walking down from the application would then not come across it, however well the
        // window itself reads.
        if (application->indexOfChild(interface) < 0)
            found << u"outside the application: "_s + accessible::describe(interface) + u" #"_s + window->objectName();
        // The window's own tree is checked even if the window is outside the application, so both
        // kinds of problem are reported.
        found << accessible::findings(interface);
    }
    return found;
}

// The names of the visible interfaces of `role` in every window on screen, the windows too.
QStringList shownNames(QAccessible::Role role)
{
    // Goes window by window in the order Qt lists them, so callers should test for a name being
    // present and not for its position.
    QStringList names;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (!window->isVisible())
            continue;
        QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(window);
        // The window is tested apart from the rest because the search below covers only what lies
        // under it.
        if (interface->role() == role)
            names << interface->text(QAccessible::Name);
        names << accessible::names(accessible::visibleDescendants(
            interface, [role](QAccessibleInterface *child) { return child->role() == role; }));
    }
    return names;
}

} // namespace

// Lets the enum travel through QVariant, which is how addColumn() and QFETCH pass it. It has to
// stand at global scope, before the class that uses it.
Q_DECLARE_METATYPE(Screen)

class TestAccessibilityTree : public QObject
{
    Q_OBJECT

private:
    // A member, so the directory lasts as long as the test object and is removed with it.
    QTemporaryDir m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        // Qt Test runs initTestCase() once before the other tests. If the directory could not be
        // made, the run ends here and no test starts without it.
        QVERIFY(m_settings.isValid());
        // Settings are redirected before the first window is built, so what the app stores goes to
        // the temporary directory.
        orvtest::useTestSettings(m_settings);
    }

    // Each screen's windows hold nothing unnamed or mis-said; its windows and headings read by
    // the titles the eye sees.
    void everyScreenReadsWhole_data()
    {
        // The two lists name what has to be present, not everything that is shown. An empty list
        // adds no demand of its own, and the row still has to pass screenFindings().
        QTest::addColumn<Screen>("screen");
        QTest::addColumn<QStringList>("windows");
        QTest::addColumn<QStringList>("headings");
        QTest::newRow("sign-in") << Screen::signIn << QStringList{u"岚序手账"_s} << QStringList{u"岚序手账"_s, u"登录"_s};
        QTest::newRow("SMS sign-in") << Screen::codeSignIn << QStringList() << QStringList{u"登录"_s};
        QTest::newRow("registration") << Screen::registration << QStringList() << QStringList{u"创建账号"_s};
        QTest::newRow("password reset") << Screen::reset << QStringList() << QStringList{u"找回密码"_s};
        // The windows column names the desktop widget here, because start() waits until it is
        // shown beside the main window.
        QTest::newRow("day plan") << Screen::dayPlan << QStringList{u"岚序手账桌面挂件"_s}
                                  << QStringList{u"本月计划"_s, u"今日安排"_s};
        QTest::newRow("a task's menu") << Screen::taskMenu << QStringList() << QStringList();
        // An open submenu is a window of its own, so the menu and its submenu are both expected,
        // each under its title.
        QTest::newRow("a task's categories") << Screen::taskCategories << QStringList{u"事项设置"_s, u"选择日历分类"_s}
                                             << QStringList();
        // Names three of the open levels. The unit and the group of tens are open too, and
        // screenFindings() checks them like the others.
        QTest::newRow("a task's repeat choices")
            << Screen::taskRepeat << QStringList{u"事项设置"_s, u"循环设置"_s, u"更多间隔"_s} << QStringList();
        QTest::newRow("删除事项？") << Screen::deleteTaskAlert << QStringList() << QStringList();
        QTest::newRow("keyboard on the date strip") << Screen::dateStrip << QStringList() << QStringList();
        QTest::newRow("Escape in the summary") << Screen::restingField << QStringList() << QStringList();
        QTest::newRow("month calendar") << Screen::monthCalendar << QStringList() << QStringList();
        QTest::newRow("month picker") << Screen::monthPicker << QStringList{u"选择年月"_s} << QStringList();
        // The list opened from the year box has to read by a name of its own, beside that of the
        // picker under it.
        QTest::newRow("the picker's year list") << Screen::yearList << QStringList{u"选择年月"_s, u"年份"_s}
                                                << QStringList();
        QTest::newRow("search") << Screen::search << QStringList() << QStringList();
        QTest::newRow("更多") << Screen::moreMenu << QStringList{u"更多"_s} << QStringList();
        QTest::newRow("categories panel") << Screen::calendarsPanel << QStringList{u"日程设置"_s}
                                          << QStringList{u"日程设置"_s, u"显示颜色"_s, u"日程类型"_s};
        QTest::newRow("a category's menu") << Screen::calendarMenu << QStringList() << QStringList();
        QTest::newRow("an anniversary's menu") << Screen::anniversaryMenu << QStringList() << QStringList();
        QTest::newRow("anniversaries panel") << Screen::anniversariesPanel << QStringList{u"纪念日"_s}
                                             << QStringList{u"纪念日"_s, u"纪念日列表"_s};
        QTest::newRow("category editor") << Screen::calendarEditor << QStringList{u"日程设置"_s}
                                         << QStringList{u"新建日程类型"_s};
        QTest::newRow("colour editor") << Screen::colorEditor << QStringList() << QStringList();
        QTest::newRow("anniversary editor") << Screen::anniversaryEditor << QStringList{u"纪念日"_s} << QStringList();
        QTest::newRow("确认删除？") << Screen::deleteAlert << QStringList{u"日程设置"_s} << QStringList();
        QTest::newRow("account settings") << Screen::accountSettings << QStringList{u"信息管理"_s}
                                          << QStringList{u"信息管理"_s, u"个人资料"_s};
        QTest::newRow("phone change") << Screen::phoneChange << QStringList{u"信息管理"_s}
                                      << QStringList{u"更换手机号"_s};
        QTest::newRow("account deletion") << Screen::deletion << QStringList{u"信息管理"_s}
                                          << QStringList{u"删除账号"_s};
        QTest::newRow("永久删除此账号？") << Screen::deletionAlert << QStringList{u"信息管理"_s} << QStringList();
        QTest::newRow("backup preview") << Screen::backupPreview << QStringList{u"日程备份预览"_s}
                                        << QStringList{u"日程备份预览"_s, u"识别到的记录"_s};
        QTest::newRow("message banner") << Screen::banner << QStringList() << QStringList();
        QTest::newRow("a widget row's menu") << Screen::widgetRowMenu << QStringList() << QStringList();
        // Reached by clicking the switch, so the widget is examined with its delete mode on. Its
        // name and heading have to stay as they were.
        QTest::newRow("widget in delete mode") << Screen::widgetDeleteMode << QStringList{u"岚序手账桌面挂件"_s}
                                               << QStringList{u"今日安排"_s};
    }
    void everyScreenReadsWhole()
    {
        QFETCH(Screen, screen);
        QFETCH(QStringList, windows);
        QFETCH(QStringList, headings);
        // A new app and service for each row, so the data added by reach() and any window left
        // open do not carry over to the next one.
        orvtest::AppWindow app;
        QVERIFY(reach(app, screen));
        // Taken right after reach(), while the menus and popups of that screen are still open.
        // Anything that closed them first would take them out of the check.
        const QStringList found = screenFindings();
        QVERIFY2(found.isEmpty(), qPrintable(u"\n"_s + found.join(u'\n')));
        QStringList shownWindows;
        // Only the top-level windows themselves are asked here. shownNames() would also return
        // parts inside a window that have one of these roles, and a window name could then be
        // matched by something that is not a window.
        for (QAccessible::Role role : {QAccessible::Window, QAccessible::Dialog, QAccessible::PopupMenu}) {
            const QWidgetList tops = QApplication::topLevelWidgets();
            for (QWidget *window : tops) {
                QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(window);
                if (window->isVisible() && interface->role() == role)
                    shownWindows << interface->text(QAccessible::Name);
            }
        }
        // The message of a failure lists the names that were found, which shows at once whether a
        // window is missing or reads differently.
        for (const QString &window : windows)
            QVERIFY2(shownWindows.contains(window), qPrintable(window + u" among "_s + shownWindows.join(u", "_s)));
        // Headings are gathered from the windows on screen together, so one in a popover counts as
        // much as one in the main window.
        const QStringList shownHeadings = shownNames(QAccessible::Heading);
        for (const QString &heading : headings)
            QVERIFY2(shownHeadings.contains(heading), qPrintable(heading + u" among "_s + shownHeadings.join(u", "_s)));
    }

    // A message the main window's banner shows is spoken as a sign-in notice is: the banner
    // raises an alert, reading as the message.
    void messagesAreAnnounced_data()
    {
        // The source is the object name of the widget that has to raise the alert. It changes with
        // the sign-in state: the banner when signed in, the notice by the credentials when signed
        // out.
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("source");
        QTest::newRow("picture saved") << true << u"截图已保存：/tmp/日程.png"_s << u"messageBanner"_s;
        QTest::newRow("no connection") << true << u"暂时无法连接，请稍后重试。"_s << u"messageBanner"_s;
        QTest::newRow("sign-in notice") << false << u"账号或密码不正确"_s << u"authNoticeCredentials"_s;
    }
    void messagesAreAnnounced()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, message);
        QFETCH(QString, source);
        orvtest::AppWindow app;
        QVERIFY(app.start(signedIn));
        // Created after start() and before the message, so that alerts from the start do not get
        // into the list compared below.
        const accessible::Client reader;
        app.model().setMessage(message);
        // An alert is recorded as the source, a colon and the text. Comparing the whole list also
        // fails if the same message is announced twice.
        QTRY_COMPARE_WITH_TIMEOUT(reader.alerts(), QStringList{source + u": "_s + message}, orvtest::patienceMs);
        // The second message is tried only in the signed-in rows.
        if (!signedIn)
            return;
        // Another message is announced in its turn.
        app.model().setMessage(u"已同步"_s);
        // The size has to reach 2, so the new text must raise an alert of its own and not just
        // replace what the banner shows.
        QTRY_COMPARE_WITH_TIMEOUT(reader.alerts().size(), 2, orvtest::patienceMs);
        QCOMPARE(reader.alerts().last(), source + u": 已同步"_s);
    }

    // The desktop widget's delete-mode switch keeps its name as it turns; its check tells the
    // mode (its tooltip still says what pressing it does).
    void widgetDeleteModeKeepsItsName()
    {
        orvtest::AppWindow app;
        // A task for today, put in before start() so that the widget has a row to delete when it
        // loads.
        app.alice().tasks.append(orvtest::taskJson(u"d1"_s, QDate::currentDate().toString(Qt::ISODate)));
        QVERIFY(app.start());
        QAbstractButton *mode = nullptr;
        // Waits for an enabled button, since a click on a disabled one would change nothing and
        // the checks after it would fail for the wrong reason.
        QVERIFY(orvtest::waitUntil([&] {
            const auto buttons = app.widget()->findChildren<QAbstractButton *>(u"deleteModeButton"_s);
            for (QAbstractButton *button : buttons) {
                if (button->isEnabled())
                    mode = button;
            }
            return mode != nullptr;
        }));
        // The name and state before the click are the baseline. The same name has to come back
        // below, with only the check changed.
        QAccessibleInterface *before = QAccessible::queryAccessibleInterface(mode);
        QCOMPARE(before->text(QAccessible::Name), u"删除事项"_s);
        QVERIFY(!before->state().checked);
        mode->click();
        // The tooltip changes with the mode, so waiting for its new text makes sure the turn is
        // complete before the name is read again.
        QTRY_COMPARE_WITH_TIMEOUT(mode->toolTip(), u"退出删除模式"_s, orvtest::patienceMs);
        QAccessibleInterface *after = QAccessible::queryAccessibleInterface(mode);
        QCOMPARE(after->text(QAccessible::Name), u"删除事项"_s);
        // With the name fixed, the checked state is what tells a screen reader user that delete
        // mode is on. If the name changed too, the two together could be heard as the opposite.
        QVERIFY(after->state().checked);
    }
};

// Makes the application object that the windows and the accessibility tree depend on, then runs
// the slots of the class.
QTEST_MAIN(TestAccessibilityTree)
#include "tst_accessibility_tree.moc"
