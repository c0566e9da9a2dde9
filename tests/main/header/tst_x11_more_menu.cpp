// The header's popups under a real window manager (openbox on a private Xvfb display). The "更多"
// popover: another application taking the keyboard closes it, as a click on the desktop or in
// that application does; it stays while one of its own dialogs is open; opened from the keyboard
// it takes the keyboard, and Escape gives it back to the main window's "更多". The month picker:
// Escape with its year list open (by F4 or a click) closes the list alone, the next one the picker.
//
// Keys go through the X server (XTest), as a keyboard's do.

#include "main/header/orv_month_picker.h"
#include "main/header/orv_more_menu.h"
#include "main/state/header_state.h"
#include "main_screen_fixture.h"
#include "support/keyboard.h"
#include "support/x11_keyboard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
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

using x11::RealKeyboard;
using x11::escapeKey;
using x11::spaceKey;
constexpr xcb_keysym_t downKey = 0xff54;

struct More : MainScreenFixture
{
    More()
    {
        signIn();
        anchor = new QPushButton(u"更多"_s, window.get());
        anchor->setGeometry(700, 10, 60, 30);
        anchor->show();
        popover = new OrvMorePopover(context, anchor);
        QObject::connect(anchor, &QPushButton::clicked, anchor,
                         [this] { context.header->setDesktopMoreOpen(!context.header->desktopMoreOpen()); });
    }

    bool open() { return context.header->desktopMoreOpen(); }

    // Opens the popover with Space on "更多" in the active main window, and waits until it has the
    // keyboard it takes on opening.
    void show()
    {
        window->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(keyboard.holds(window.get()), orvtest::patienceMs);
        anchor->setFocus(Qt::TabFocusReason);
        QVERIFY(keyboard.press(spaceKey));
        QTRY_VERIFY_WITH_TIMEOUT(popover->isVisible(), orvtest::patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(keyboard.holds(popover), orvtest::patienceMs);
    }

    RealKeyboard keyboard;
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
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::applicationState(), Qt::ApplicationInactive, orvtest::patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!f.open(), orvtest::patienceMs);
        QVERIFY(!f.popover->isVisible());
    }

    void keyboardGoesInAndComesBack()
    {
        More f;
        f.show();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), f.popover->menuItem(u"截图"_s), orvtest::patienceMs);
        QVERIFY(f.keyboard.press(downKey));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), f.popover->menuItem(u"纪念日"_s), orvtest::patienceMs);
        QVERIFY(f.keyboard.press(escapeKey));
        QTRY_VERIFY_WITH_TIMEOUT(!f.popover->isVisible(), orvtest::patienceMs);
        QVERIFY(!f.open());
        QTRY_VERIFY_WITH_TIMEOUT(f.keyboard.holds(f.window.get()), orvtest::patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget *>(f.anchor), orvtest::patienceMs);
    }

    void monthPickerEscapeClosesTheYearListFirst_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("F4") << true;
        QTest::newRow("click") << false;
    }
    void monthPickerEscapeClosesTheYearListFirst()
    {
        QFETCH(bool, byKey);
        // The whole app, with its keyboard rules (Escape ends editing app-wide).
        RootShell shell(QSize(1000, 760));
        shell.delegate.install();
        shell.showSignedIn();
        keyboard::bringToFront(shell.root.get());
        auto *title = shell.root->findChild<QWidget *>(u"monthTitleButton"_s);
        QVERIFY(title);
        title->setFocus(Qt::TabFocusReason);
        RealKeyboard keys;
        QTRY_VERIFY_WITH_TIMEOUT(keys.holds(shell.root.get()), orvtest::patienceMs);
        if (byKey)
            QVERIFY(keys.press(spaceKey));
        else
            keys.click(title->mapToGlobal(title->rect().center()).x(), title->mapToGlobal(title->rect().center()).y());
        QTRY_VERIFY_WITH_TIMEOUT(shell.root->findChild<OrvMonthPicker *>(), orvtest::patienceMs);
        QPointer<OrvMonthPicker> picker = shell.root->findChild<OrvMonthPicker *>();
        QTRY_VERIFY_WITH_TIMEOUT(picker->isVisible() && QApplication::focusWidget()
                                     && picker->isAncestorOf(QApplication::focusWidget()),
                                 orvtest::patienceMs);
        QComboBox *years = picker->yearMenu();
        if (byKey) {
            for (int presses = 0; presses < 20 && QApplication::focusWidget() != years; ++presses) {
                QWidget *before = QApplication::focusWidget();
                QVERIFY(keys.press(x11::tabKey));
                QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() != before, orvtest::patienceMs);
            }
            QCOMPARE(QApplication::focusWidget(), years);
        }
        if (byKey)
            QVERIFY(keys.press(x11::f4Key));
        else
            keys.click(years->mapToGlobal(years->rect().center()).x(), years->mapToGlobal(years->rect().center()).y());
        QTRY_VERIFY_WITH_TIMEOUT(years->view()->isVisible(), orvtest::patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activePopupWidget(), years->view()->window(), orvtest::patienceMs);

        QVERIFY(keys.press(escapeKey));
        QTRY_VERIFY_WITH_TIMEOUT(!years->view()->isVisible(), orvtest::patienceMs);
        // The next key, a marker that comes after anything the first Escape could still do.
        QVERIFY(keys.press(x11::tabKey));
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() != years, orvtest::patienceMs);
        QVERIFY(picker && picker->isVisible());
        QCOMPARE(QApplication::activePopupWidget(), static_cast<QWidget *>(picker));

        QVERIFY(keys.press(escapeKey));
        QTRY_VERIFY_WITH_TIMEOUT(!picker, orvtest::patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), title, orvtest::patienceMs);
        shell.delegate.remove();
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
        QVERIFY(QTest::qWaitForWindowExposed(dialog, orvtest::patienceMs));
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), dialog->windowHandle(), orvtest::patienceMs);
        OtherApplication other;
        QVERIFY(other.takeFocus());
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::applicationState(), Qt::ApplicationInactive, orvtest::patienceMs);
        QTest::qWait(50);
        QVERIFY(f.open());
        QVERIFY(f.context.header->managingInformation());
        dialog->close();
    }
};

QTEST_MAIN(TestX11MoreMenu)
#include "tst_x11_more_menu.moc"
