// The desktop widget's window under a real window manager (openbox on a private Xvfb display):
// the states the manager applied, read back with xprop, and the position with xwininfo; shown and
// released with the switch and with signing in and out; F6 pressed through the X server takes the
// keyboard into it and back to the main window.

#include "controls/native_keyboard_focus.h"
#include "shell/native_mac_text_focus_delegate.h"
#include "support/keyboard.h"
#include "support/test_support.h"
#include "support/x11_keyboard.h"
#include "widget/desktop_widget_board_view.h"
#include "widget/desktop_widget_window.h"
#include "widget/native_desktop_widget.h"
#include "widget/native_desktop_widget_controller.h"

#include <QAccessible>
#include <QApplication>
#include <QLayout>
#include <QDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(orvtest::patienceMs))
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError());
}

QString windowId(const QWidget *window)
{
    return u"0x"_s + QString::number(window->winId(), 16);
}

// The atoms the window manager has put into the window's _NET_WM_STATE.
QStringList netWmState(const QWidget *window)
{
    const QString out = run(u"xprop"_s, {u"-id"_s, windowId(window), u"_NET_WM_STATE"_s});
    const qsizetype equals = out.indexOf(u'=');
    if (equals < 0)
        return {};
    QStringList states = out.mid(equals + 1).split(u',', Qt::SkipEmptyParts);
    for (QString &state : states)
        state = state.trimmed();
    return states;
}

// The managed windows, bottom to top, as ids in xprop's spelling.
QStringList stackingOrder()
{
    const QString out = run(u"xprop"_s, {u"-root"_s, u"_NET_CLIENT_LIST_STACKING"_s});
    QStringList ids;
    for (const QRegularExpressionMatch &match : QRegularExpression(u"0x[0-9a-f]+"_s).globalMatch(out))
        ids.append(match.captured(0));
    return ids;
}

// True when the window manager stacks `upper` above `lower`.
bool above(const QWidget *upper, const QWidget *lower)
{
    const QStringList order = stackingOrder();
    const qsizetype up = order.indexOf(windowId(upper));
    return up >= 0 && order.indexOf(windowId(lower)) >= 0 && up > order.indexOf(windowId(lower));
}

bool windowManagerSupports(const QString &atom)
{
    return run(u"xprop"_s, {u"-root"_s, u"_NET_SUPPORTED"_s}).contains(QRegularExpression(u"\\b"_s + atom + u"\\b"_s));
}

// Dock windows of another client: each reserves a strip of the screen's edge (a strut).
class XcbDock
{
public:
    XcbDock() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~XcbDock() { xcb_disconnect(m_connection); }

    bool connected() const { return !xcb_connection_has_error(m_connection); }

    // `strut`: left, right, top, bottom.
    void add(const QRect &frame, std::array<uint32_t, 4> strut)
    {
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(frame.x()),
                          int16_t(frame.y()), uint16_t(frame.width()), uint16_t(frame.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const xcb_atom_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                            32, 1, &dock);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL,
                            32, 4, strut.data());
        xcb_map_window(m_connection, window);
        xcb_flush(m_connection);
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return result;
    }

    xcb_connection_t *m_connection;
};

// Absolute position, size and map state of the window as xwininfo reports them.
struct WindowInfo
{
    int x = -1, y = -1, width = -1, height = -1;
    bool viewable = false;
};

WindowInfo windowInfo(const QString &id)
{
    const QString out = run(u"xwininfo"_s, {u"-id"_s, id});
    auto number = [&out](const QString &label) {
        const QRegularExpressionMatch match =
            QRegularExpression(QRegularExpression::escape(label) + u":\\s*(-?\\d+)"_s).match(out);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    WindowInfo info;
    info.x = number(u"Absolute upper-left X"_s);
    info.y = number(u"Absolute upper-left Y"_s);
    info.width = number(u"Width"_s);
    info.height = number(u"Height"_s);
    info.viewable = out.contains(u"IsViewable"_s);
    return info;
}

// The app's main window beside the widget, with two buttons.
struct MainWindow
{
    MainWindow()
    {
        window.setObjectName(NativeMacTextFocusDelegate::mainWindowIdentifier);
        window.setGeometry(500, 100, 400, 300);
        auto *column = new QVBoxLayout(&window);
        first = new QPushButton(u"first"_s, &window);
        second = new QPushButton(u"second"_s, &window);
        column->addWidget(first);
        column->addWidget(second);
        window.show();
    }

    // Shown in front, the keyboard on its second button; false when it does not get there.
    bool inFront()
    {
        if (!QTest::qWaitForWindowExposed(&window, orvtest::patienceMs))
            return false;
        window.activateWindow();
        if (!orvtest::waitUntil([this] { return window.isActiveWindow(); }))
            return false;
        second->setFocus(Qt::TabFocusReason);
        return true;
    }

    QWidget window;
    QPushButton *first = nullptr;
    QPushButton *second = nullptr;
};

} // namespace

class TestX11DesktopWidget : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_settings;

    static DesktopWidgetBoard::Options quietBoard()
    {
        DesktopWidgetBoard::Options options;
        options.startLoop = false;
        return options;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
        QVERIFY(m_settings.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        QCoreApplication::setOrganizationName(u"Velnor"_s);
        QCoreApplication::setApplicationName(u"ORV-x11"_s);
    }

    void windowStateUnderTheWindowManager()
    {
        orvtest::ServiceFixture fixture;
        fixture.store->token = fixture.service.issueToken(orvtest::ServiceFixture::account);
        OrvModel &model = *fixture.model;

        NativeDesktopWidgetController controller;
        controller.setWindowFactory(DesktopWidgetWindow::factory(quietBoard()));
        controller.connect(&model);
        QVERIFY(!controller.window());

        // Signing in shows it.
        orvtest::await(model.restoreSavedSession());
        QTRY_VERIFY_WITH_TIMEOUT(controller.window(), orvtest::patienceMs);
        QWidget *window = controller.window();
        QVERIFY(qobject_cast<DesktopWidgetWindow *>(window));
        QCOMPARE(window->windowTitle(), u"岚序手账桌面挂件"_s);
        const QString id = windowId(window);

        // Below other windows, on every workspace, out of the taskbar and the pager. The manager
        // may apply them one by one: the checks below read them once it has applied them all.
        orvtest::waitUntil([&] {
            const QStringList applied = netWmState(window);
            return applied.contains(u"_NET_WM_STATE_SKIP_PAGER"_s) && applied.contains(u"_NET_WM_STATE_SKIP_TASKBAR"_s)
                && applied.contains(u"_NET_WM_STATE_BELOW"_s)
                && run(u"xprop"_s, {u"-id"_s, id, u"_NET_WM_DESKTOP"_s}).contains(u"4294967295"_s);
        });
        const QStringList states = netWmState(window);
        QVERIFY2(states.contains(u"_NET_WM_STATE_SKIP_PAGER"_s), qPrintable(states.join(u' ')));
        QVERIFY2(states.contains(u"_NET_WM_STATE_BELOW"_s), qPrintable(states.join(u' ')));
        // On every workspace: the desktop "all", and the sticky state where the manager has one
        // (openbox keeps only the former).
        if (windowManagerSupports(u"_NET_WM_STATE_STICKY"_s))
            QVERIFY2(states.contains(u"_NET_WM_STATE_STICKY"_s), qPrintable(states.join(u' ')));
        QVERIFY2(states.contains(u"_NET_WM_STATE_SKIP_TASKBAR"_s), qPrintable(states.join(u' ')));
        const QString desktop = run(u"xprop"_s, {u"-id"_s, id, u"_NET_WM_DESKTOP"_s});
        QVERIFY2(desktop.contains(u"4294967295"_s), qPrintable(desktop));
        const QString type = run(u"xprop"_s, {u"-id"_s, id, u"_NET_WM_WINDOW_TYPE"_s});
        QVERIFY2(type.contains(u"_NET_WM_WINDOW_TYPE_NORMAL"_s), qPrintable(type));

        // At the left edge, the screen's full height, 350 wide; shown without taking the focus.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QTRY_VERIFY_WITH_TIMEOUT(windowInfo(id).viewable, orvtest::patienceMs);
        orvtest::waitUntil([&] {
            const WindowInfo placed = windowInfo(id);
            return placed.x == screen.x() && placed.y == screen.y() && placed.width == 350
                && placed.height == screen.height();
        });
        const WindowInfo info = windowInfo(id);
        QCOMPARE(info.x, screen.x());
        QCOMPARE(info.y, screen.y());
        QCOMPARE(info.width, 350);
        QCOMPARE(info.height, screen.height());
        QVERIFY(!window->isActiveWindow());

        // The board opening an editor makes it the active window.
        auto *widget = qobject_cast<DesktopWidgetWindow *>(window);
        widget->activateEditor();
        QTRY_VERIFY_WITH_TIMEOUT(window->isActiveWindow(), orvtest::patienceMs);

        // The switch releases and brings back the window.
        QPointer<QWidget> first = window;
        controller.setEnabled(false);
        QVERIFY(!controller.window());
        QTRY_VERIFY_WITH_TIMEOUT(!first, orvtest::patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!windowInfo(id).viewable, orvtest::patienceMs);
        controller.setEnabled(true);
        QVERIFY(controller.window());
        const QString second = windowId(controller.window());
        QTRY_VERIFY_WITH_TIMEOUT(windowInfo(second).viewable, orvtest::patienceMs);
        orvtest::waitUntil([&] {
            const QStringList applied = netWmState(controller.window());
            return applied.contains(u"_NET_WM_STATE_SKIP_TASKBAR"_s) && applied.contains(u"_NET_WM_STATE_BELOW"_s);
        });
        QVERIFY(netWmState(controller.window()).contains(u"_NET_WM_STATE_SKIP_TASKBAR"_s));
        QVERIFY(netWmState(controller.window()).contains(u"_NET_WM_STATE_BELOW"_s));

        // Signing out releases it.
        QPointer<QWidget> shown = controller.window();
        orvtest::await(model.logOut());
        QTRY_VERIFY_WITH_TIMEOUT(!controller.window(), orvtest::patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!shown, orvtest::patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!windowInfo(second).viewable, orvtest::patienceMs);
    }

    // The widget's dialogs come above other windows although the widget stays below them.
    void dialogsAboveOtherWindows()
    {
        orvtest::ServiceFixture fixture;
        fixture.service.findAccount(orvtest::ServiceFixture::account)
            ->tasks.append(QJsonObject{{"id", "d1"},
                                       {"day", QDate::currentDate().toString(u"yyyy-MM-dd"_s)},
                                       {"title", "今天"},
                                       {"done", false},
                                       {"version", 1},
                                       {"scope", "daily"}});
        fixture.signIn();
        NativeDesktopWidgetController controller;
        controller.setWindowFactory(DesktopWidgetWindow::factory(quietBoard()));
        controller.connect(fixture.model.get());
        auto *window = qobject_cast<DesktopWidgetWindow *>(controller.window());
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(windowInfo(windowId(window)).viewable, orvtest::patienceMs);

        QWidget other;
        other.setWindowTitle(u"other"_s);
        other.setGeometry(0, 0, 600, 600);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other, orvtest::patienceMs));
        other.activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(other.isActiveWindow(), orvtest::patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(stackingOrder().indexOf(windowId(&other)) > stackingOrder().indexOf(windowId(window)),
                                 orvtest::patienceMs);

        DesktopWidgetBoard *board = window->rootView()->boardView()->board();
        QCOMPARE(board->rows(DesktopWidgetBoard::Section::today).size(), 1);
        board->setDeleting(board->rows(DesktopWidgetBoard::Section::today).constFirst());
        DesktopWidgetBoardView *view = window->rootView()->boardView();
        QTRY_VERIFY_WITH_TIMEOUT(view->confirmation(), orvtest::patienceMs);
        QDialog *dialog = view->confirmation();
        QVERIFY(QTest::qWaitForWindowExposed(dialog, orvtest::patienceMs));
        const QString dialogId = windowId(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(stackingOrder().contains(dialogId), orvtest::patienceMs);
        QTRY_VERIFY2_WITH_TIMEOUT(stackingOrder().indexOf(dialogId) > stackingOrder().indexOf(windowId(&other)),
                                  qPrintable(stackingOrder().join(u' ')), orvtest::patienceMs);
        dialog->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!board->deleting(), orvtest::patienceMs);
    }

    // F6 from the main window makes the widget the active window with the keyboard on its first
    // control, raised above the main window while it holds the keyboard (so that the control and
    // its ring are in view), although it stays out of the taskbar; Tab keeps it there; F6 and
    // Escape give it back to the main window's control that had it, and the widget goes back
    // below every window.
    void f6BetweenTheMainWindowAndTheWidget()
    {
        orvtest::ServiceFixture fixture;
        fixture.signIn();
        NativeMacTextFocusDelegate delegate;
        delegate.desktopWidget()->setWindowFactory(DesktopWidgetWindow::factory(quietBoard()));
        delegate.install();
        delegate.desktopWidget()->connect(fixture.model.get());
        QWidget *widget = delegate.desktopWidget()->window();
        QVERIFY(widget);
        QTRY_VERIFY_WITH_TIMEOUT(windowInfo(windowId(widget)).viewable, orvtest::patienceMs);

        MainWindow main;
        QVERIFY(main.inFront());

        orvtest::x11::RealKeyboard keys;
        QTRY_VERIFY_WITH_TIMEOUT(keys.holds(&main.window), orvtest::patienceMs);
        for (const xcb_keysym_t back : {orvtest::x11::f6Key, orvtest::x11::escapeKey}) {
            QVERIFY(keys.press(orvtest::x11::f6Key));
            QTRY_VERIFY_WITH_TIMEOUT(keys.holds(widget), orvtest::patienceMs);
            QWidget *stop = NativeKeyboardFocus::firstStop(widget);
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), stop, orvtest::patienceMs);
            // In view while it holds the keyboard: above the main window.
            QTRY_VERIFY2_WITH_TIMEOUT(above(widget, &main.window), qPrintable(stackingOrder().join(u' ')),
                                      orvtest::patienceMs);
            QVERIFY(keys.press(orvtest::x11::tabKey));
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() != stop, orvtest::patienceMs);
            QCOMPARE(QApplication::focusWidget()->window(), widget);
            QVERIFY(above(widget, &main.window));
            QVERIFY(keys.press(back));
            QTRY_VERIFY_WITH_TIMEOUT(keys.holds(&main.window), orvtest::patienceMs);
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), main.second, orvtest::patienceMs);
            // Below every window again once the keyboard has left.
            QTRY_VERIFY2_WITH_TIMEOUT(above(&main.window, widget) && netWmState(widget).contains(u"_NET_WM_STATE_BELOW"_s),
                                      qPrintable(stackingOrder().join(u' ')), orvtest::patienceMs);
        }
        delegate.remove();
    }

    // After the keyboard went from the widget to the main window and back with F6, a dialog of the
    // widget opened from a row's keys: F2 on an anniversary's row opens its editor, named by its
    // title (Escape leaves its field, Escape closes it); Delete on an item's row asks "删除事项？"
    // (Escape closes it). The keyboard comes straight back to the row, in the widget's window: the
    // main window is not activated on the way, and no other control takes the keyboard.
    void widgetDialogsGiveTheKeyboardStraightBack_data()
    {
        QTest::addColumn<bool>("anniversary");
        QTest::addColumn<uint>("key");
        QTest::newRow("anniversary editor") << true << uint(orvtest::x11::f2Key);
        QTest::newRow("删除事项？") << false << uint(orvtest::x11::deleteKey);
    }
    void widgetDialogsGiveTheKeyboardStraightBack()
    {
        QFETCH(bool, anniversary);
        QFETCH(uint, key);
        orvtest::ServiceFixture fixture;
        const QDate today = QDate::currentDate();
        LocalService::Account *account = fixture.service.findAccount(orvtest::ServiceFixture::account);
        account->anniversaries.append(QJsonObject{{"id", "ann-1"},
                                                  {"version", 1},
                                                  {"name", "结婚纪念日"},
                                                  {"calendar", "solar"},
                                                  {"month", today.month()},
                                                  {"day", today.day()},
                                                  {"advances", QJsonArray()},
                                                  {"visible", true}});
        account->tasks.append(QJsonObject{{"id", "t1"},
                                          {"day", today.toString(u"yyyy-MM-dd"_s)},
                                          {"title", "今天"},
                                          {"done", false},
                                          {"version", 1},
                                          {"scope", "daily"}});
        fixture.signIn();
        NativeMacTextFocusDelegate delegate;
        delegate.desktopWidget()->setWindowFactory(DesktopWidgetWindow::factory(quietBoard()));
        delegate.install();
        delegate.desktopWidget()->connect(fixture.model.get());
        auto *widget = qobject_cast<DesktopWidgetWindow *>(delegate.desktopWidget()->window());
        QVERIFY(widget);
        QTRY_VERIFY_WITH_TIMEOUT(windowInfo(windowId(widget)).viewable, orvtest::patienceMs);
        DesktopWidgetBoardView *view = widget->rootView()->boardView();
        const QList<OrvTask> rows = view->board()->rows(DesktopWidgetBoard::Section::today);
        QCOMPARE(rows.size(), 2);
        const auto row = std::find_if(rows.cbegin(), rows.cend(),
                                      [&](const OrvTask &task) { return task.isGeneratedAnniversary() == anniversary; });
        QVERIFY(row != rows.cend());
        const QString id = row->id;

        MainWindow main;
        QVERIFY(main.inFront());

        orvtest::x11::RealKeyboard keys;
        QTRY_VERIFY_WITH_TIMEOUT(keys.holds(&main.window), orvtest::patienceMs);
        // Widget, main window, widget.
        for (QWidget *next : {static_cast<QWidget *>(widget), &main.window, static_cast<QWidget *>(widget)}) {
            QVERIFY(keys.press(orvtest::x11::f6Key));
            QTRY_VERIFY_WITH_TIMEOUT(keys.holds(next), orvtest::patienceMs);
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() && QApplication::focusWidget()->window() == next,
                                     orvtest::patienceMs);
        }
        QTRY_VERIFY_WITH_TIMEOUT(view->rowWidget(DesktopWidgetBoard::Section::today, id), orvtest::patienceMs);
        QWidget *target = view->rowWidget(DesktopWidgetBoard::Section::today, id);
        // Tab to today's rows (one Tab stop), then the arrows to the row.
        const auto inToday = [&] {
            return std::any_of(rows.cbegin(), rows.cend(), [&](const OrvTask &task) {
                return QApplication::focusWidget() == view->rowWidget(DesktopWidgetBoard::Section::today, task.id);
            });
        };
        for (int presses = 0; presses < 20 && !inToday(); ++presses) {
            QWidget *before = QApplication::focusWidget();
            QVERIFY(keys.press(orvtest::x11::tabKey));
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() != before, orvtest::patienceMs);
        }
        QVERIFY(keys.press(orvtest::x11::homeKey));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(),
                                  view->rowWidget(DesktopWidgetBoard::Section::today, rows.constFirst().id),
                                  orvtest::patienceMs);
        if (target != QApplication::focusWidget()) {
            QVERIFY(keys.press(orvtest::x11::downKey));
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), target, orvtest::patienceMs);
        }

        QVERIFY(keys.press(xcb_keysym_t(key)));
        const auto opened = [&]() -> QDialog * {
            return anniversary ? view->anniversaryEditor() : view->confirmation();
        };
        QTRY_VERIFY_WITH_TIMEOUT(opened() && keys.holds(opened()), orvtest::patienceMs);
        QPointer<QDialog> dialog = opened();
        if (anniversary)
            QCOMPARE(QAccessible::queryAccessibleInterface(dialog)->text(QAccessible::Name), u"编辑纪念日"_s);

        // The editor's first Escape ends the editing of its field, within the editor.
        if (anniversary) {
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget()->objectName(), u"anniversaryNameField"_s,
                                      orvtest::patienceMs);
            QVERIFY(keys.press(orvtest::x11::escapeKey));
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget()
                                         && QApplication::focusWidget()->objectName() != u"anniversaryNameField"_s,
                                     orvtest::patienceMs);
            QVERIFY(dialog);
        }
        // From the Escape that closes it on: the main window's activations, and every control
        // that takes the keyboard (one of the closing dialog's as well). A control that takes it
        // again, as the window's activation settles, is one stop.
        const orvtest::keyboard::ActivationCount mainActivations(&main.window);
        QStringList taken;
        QObject guard;
        connect(qApp, &QApplication::focusChanged, &guard, [&](QWidget *, QWidget *now) {
            const QString name = now == target ? u"row"_s : now ? now->objectName() : QString();
            if (now && (taken.isEmpty() || taken.constLast() != name))
                taken << name;
        });
        QVERIFY(keys.press(orvtest::x11::escapeKey));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, orvtest::patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(keys.holds(widget), orvtest::patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), target, orvtest::patienceMs);
        QCOMPARE(mainActivations.count(), 0);
        QVERIFY2(taken == QStringList{u"row"_s}, qPrintable(taken.join(u", "_s)));
        delegate.remove();
    }

    // A top panel and a dock on the left, as real clients with struts: the window starts right of
    // the dock with the screen's full height, and the content keeps clear of the panel. A cut
    // text's tooltip shown with the pointer on the panel's corner lies clear of both.
    void panelAndLeftDock()
    {
        orvtest::ServiceFixture fixture;
        fixture.service.findAccount(fixture.account)->customDisplayName = QString(40, u'字');
        fixture.signIn();
        NativeDesktopWidgetController controller;
        controller.setWindowFactory(DesktopWidgetWindow::factory(quietBoard()));
        QScreen *screen = QGuiApplication::primaryScreen();
        connect(screen, &QScreen::availableGeometryChanged, &controller, &NativeDesktopWidgetController::fitToScreen);
        controller.connect(fixture.model.get());
        QVERIFY(controller.window());
        const QString id = windowId(controller.window());
        QTRY_VERIFY_WITH_TIMEOUT(windowInfo(id).viewable, orvtest::patienceMs);

        const QRect full = screen->geometry();
        XcbDock docks;
        QVERIFY(docks.connected());
        docks.add(QRect(full.x(), full.y(), full.width(), 30), {0, 0, 30, 0});
        docks.add(QRect(full.x(), full.y() + 30, 64, full.height() - 30), {64, 0, 0, 0});
        // Both struts: the screen may report them one at a time.
        QTRY_COMPARE_WITH_TIMEOUT(screen->availableGeometry(), full.adjusted(64, 30, 0, 0), orvtest::patienceMs);
        orvtest::waitUntil([&] {
            const WindowInfo placed = windowInfo(id);
            return placed.x == full.left() + 64 && placed.y == full.y() && placed.height == full.height();
        });
        const WindowInfo info = windowInfo(id);
        QCOMPARE(info.x, full.left() + 64);
        QCOMPARE(info.y, full.y());
        QCOMPARE(info.height, full.height());
        QCOMPARE(controller.insets().top, 30);
        QCOMPARE(controller.insets().bottom, 0);
        auto *window = qobject_cast<DesktopWidgetWindow *>(controller.window());
        QCOMPARE(window->rootView()->layout()->contentsMargins().top(), 30);

        auto *greeting = window->findChild<QLabel *>(u"greeting"_s);
        QVERIFY(greeting);
        QTRY_VERIFY_WITH_TIMEOUT(!greeting->toolTip().isEmpty(), orvtest::patienceMs);
        QHelpEvent hover(QEvent::ToolTip, QPoint(4, 4), full.topLeft() + QPoint(4, 4));
        QApplication::sendEvent(greeting, &hover);
        const auto shownToolTip = []() -> QWidget * {
            for (QWidget *shown : QApplication::topLevelWidgets()) {
                if (shown->isVisible() && shown->windowType() == Qt::ToolTip)
                    return shown;
            }
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(shownToolTip(), orvtest::patienceMs);
        const QRect tip = shownToolTip()->geometry();
        QVERIFY2(screen->availableGeometry().contains(tip),
                 qPrintable(u"%1,%2 %3×%4"_s.arg(tip.x()).arg(tip.y()).arg(tip.width()).arg(tip.height())));
    }
};

QTEST_MAIN(TestX11DesktopWidget)
#include "tst_x11_desktop_widget.moc"
