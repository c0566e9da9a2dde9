// The "更多" popover under a real window manager (openbox on a private Xvfb display): another
// application taking the keyboard closes it, as a click on the desktop or in that application
// does; it stays while one of its own dialogs is open; opened from the keyboard it takes the
// keyboard, and Escape gives it back to the main window's "更多".

#include "main/header/orv_more_menu.h"
#include "main/state/header_state.h"
#include "main_screen_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace Qt::StringLiterals;
using namespace orvtest;

namespace {

// A window of another client on the same display, which can take the keyboard from the app.
class OtherApplication
{
public:
    OtherApplication() : m_connection(xcb_connect(nullptr, nullptr))
    {
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 900, 500, 200, 150, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(m_connection, m_window);
        xcb_flush(m_connection);
    }
    ~OtherApplication() { xcb_disconnect(m_connection); }

    bool connected() const { return !xcb_connection_has_error(m_connection); }

    // Takes the keyboard once the window is on screen.
    bool takeFocus()
    {
        const bool viewable = waitUntil([this] {
            xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, m_window), nullptr);
            const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            free(attributes);
            return shown;
        });
        if (!viewable)
            return false;
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        return true;
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_window = 0;
};

// Puts the keyboard on `window` through the X server, as a user's click on it would.
void giveKeyboardThroughTheServer(QWidget *window)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, xcb_window_t(window->winId()), XCB_CURRENT_TIME);
    xcb_flush(connection);
    xcb_disconnect(connection);
}

struct More : MainScreenFixture
{
    More()
    {
        signIn();
        anchor = new QPushButton(u"更多"_s, window.get());
        anchor->setGeometry(700, 10, 60, 30);
        anchor->show();
        popover = new OrvMorePopover(context, anchor);
    }

    bool open() { return context.header->desktopMoreOpen(); }

    // Opens the popover over the active main window, and waits until it has the keyboard it asks
    // for on opening (granted later, that would take the keyboard back from another client).
    void show()
    {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        context.header->setDesktopMoreOpen(true);
        QVERIFY(popover->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(popover->isActiveWindow(), orvtest::patienceMs);
    }

    QPushButton *anchor = nullptr;
    OrvMorePopover *popover = nullptr;
};

} // namespace

class TestX11MoreMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb"_s)
            QSKIP("needs the xcb platform (scripts/with-xserver)");
    }

    void closesWhenTheApplicationLosesTheKeyboard()
    {
        More f;
        f.show();
        OtherApplication other;
        QVERIFY(other.connected());
        QVERIFY(other.takeFocus());
        QTRY_COMPARE(QGuiApplication::applicationState(), Qt::ApplicationInactive);
        QTRY_VERIFY(!f.open());
        QVERIFY(!f.popover->isVisible());
    }

    void keyboardGoesInAndComesBack()
    {
        More f;
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        f.anchor->setFocus(Qt::TabFocusReason);
        f.context.header->setDesktopMoreOpen(true);
        QTRY_VERIFY_WITH_TIMEOUT(f.popover->isActiveWindow(), orvtest::patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), f.popover->menuItem(u"截图"_s), orvtest::patienceMs);
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), f.popover->menuItem(u"纪念日"_s));
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
        QVERIFY(!f.open());
        QTRY_VERIFY(!f.popover->isVisible());
        // A key sent by QTest carries no X time, so the window manager may refuse the activation
        // the app asks for, which a real key press would have had granted; then the keyboard goes
        // to the main window as a user's key would have taken it, and "更多" must take it there.
        if (!QTest::qWaitFor([&f] { return f.window->isActiveWindow(); }, 1000))
            giveKeyboardThroughTheServer(f.window.get());
        QTRY_VERIFY_WITH_TIMEOUT(f.window->isActiveWindow(), orvtest::patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget *>(f.anchor), orvtest::patienceMs);
    }

    void staysWhileOneOfItsDialogsIsOpen()
    {
        More f;
        f.show();
        f.context.header->setManagingInformation(true);
        QCoreApplication::processEvents();
        auto *dialog = new QDialog(f.popover->content());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isActiveWindow(), orvtest::patienceMs);
        OtherApplication other;
        QVERIFY(other.takeFocus());
        QTRY_COMPARE(QGuiApplication::applicationState(), Qt::ApplicationInactive);
        QTest::qWait(50);
        QVERIFY(f.open());
        QVERIFY(f.context.header->managingInformation());
        dialog->close();
    }
};

QTEST_MAIN(TestX11MoreMenu)
#include "tst_x11_more_menu.moc"
