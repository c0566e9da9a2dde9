#pragma once

// The keyboard (and pointer) of the X server for the X11 suites (they link xcb and xcb-xtest):
// keys pressed and clicks made through XTest, as a keyboard's and a mouse's are. They reach the
// window that has the keyboard there and carry the server's time, which the window manager weighs
// before it hands the keyboard to a window that asks for it.
//
// Qt counts a window active as soon as it has asked the window manager for it, before the manager
// has given it the keyboard: a key pressed in between goes to the window that still has it in the
// server, or to none, and a manager slow under load may hand the keyboard to a window asked for
// earlier after a later key has come. Before a key meant for a window, wait until it `holds` the
// keyboard.

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QWidget>

#include <cstdlib>

namespace orvtest::x11 {

constexpr xcb_keysym_t spaceKey = 0x0020;
constexpr xcb_keysym_t tabKey = 0xff09;
constexpr xcb_keysym_t escapeKey = 0xff1b;
constexpr xcb_keysym_t f2Key = 0xffbf;
constexpr xcb_keysym_t f4Key = 0xffc1;
constexpr xcb_keysym_t f6Key = 0xffc3;
constexpr xcb_keysym_t endKey = 0xff57;
constexpr xcb_keysym_t deleteKey = 0xffff;
constexpr xcb_keysym_t homeKey = 0xff50;
constexpr xcb_keysym_t downKey = 0xff54;

class RealKeyboard
{
public:
    RealKeyboard() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~RealKeyboard() { xcb_disconnect(m_connection); }
    RealKeyboard(const RealKeyboard &) = delete;
    RealKeyboard &operator=(const RealKeyboard &) = delete;

    // Presses and releases the key that types `keysym` in the server's keymap.
    bool press(xcb_keysym_t keysym)
    {
        const xcb_keycode_t code = keycode(keysym);
        if (code == 0)
            return false;
        xcb_test_fake_input(m_connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_connection);
        return true;
    }

    // The window that has the keyboard in the server.
    xcb_window_t keyboardWindow()
    {
        xcb_get_input_focus_reply_t *reply =
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
        const xcb_window_t window = reply ? reply->focus : xcb_window_t(XCB_NONE);
        free(reply);
        return window;
    }

    // True once `window` is the active window and has the keyboard in the server too.
    bool holds(const QWidget *window)
    {
        return window->isActiveWindow() && keyboardWindow() == xcb_window_t(window->winId());
    }

    // Moves the pointer to `x`, `y` on the screen and clicks its left button there, as a mouse does.
    void click(int x, int y)
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(x), int16_t(y), 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_connection);
    }

private:
    xcb_keycode_t keycode(xcb_keysym_t keysym)
    {
        const xcb_setup_t *setup = xcb_get_setup(m_connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t *mapping = xcb_get_keyboard_mapping_reply(
            m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, count), nullptr);
        if (!mapping)
            return 0;
        const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
        xcb_keycode_t found = 0;
        for (int i = 0; i < count * mapping->keysyms_per_keycode && found == 0; ++i) {
            if (keysyms[i] == keysym)
                found = xcb_keycode_t(setup->min_keycode + i / mapping->keysyms_per_keycode);
        }
        free(mapping);
        return found;
    }

    xcb_connection_t *m_connection;
};

} // namespace orvtest::x11
