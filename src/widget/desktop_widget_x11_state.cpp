/*
 * Talks to the X server over Qt's own xcb connection to set window manager states on a widget's
 * window. Until the window is mapped, prepare() writes the properties directly; afterwards
 * announce() and keepBelow() send requests to the root window, because the window manager then
 * looks after those properties. No X11 data is kept between calls: connection, atoms and root
 * window are looked up again, and a null connection ends the call early.
 */
#include "widget/desktop_widget_x11_state.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// The _NET_WM_DESKTOP value that stands for every desktop instead of a desktop number.
constexpr uint32_t allDesktops = 0xFFFFFFFF;
constexpr uint32_t netWmStateRemove = 0;
constexpr uint32_t netWmStateAdd = 1;
// The requests come from an application (not a pager).
constexpr uint32_t sourceApplication = 1;

xcb_connection_t *connection()
{
    if (!DesktopWidgetX11State::isAvailable())
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Waits for the server's reply. The 0 asks for the atom to be created when the name is new, so
// XCB_ATOM_NONE comes back only when the request itself fails.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t result = reply->atom;
    std::free(reply);
    return result;
}

// Asks the server which root the window belongs to; a window that no longer exists gives
// XCB_WINDOW_NONE.
xcb_window_t rootOf(xcb_connection_t *c, xcb_window_t window)
{
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!tree)
        return XCB_WINDOW_NONE;
    const xcb_window_t root = tree->root;
    std::free(tree);
    return root;
}

void sendToRoot(xcb_connection_t *c, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                std::array<uint32_t, 5> data)
{
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::memcpy(event.data.data32, data.data(), sizeof(uint32_t) * data.size());
    // The window manager selects these event masks on the root window, so the message reaches it
    // there; the event's window field says which window is meant.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
}

struct States
{
    xcb_atom_t state, sticky, skipTaskbar, skipPager, below, desktop;

    explicit States(xcb_connection_t *c)
        : state(atom(c, "_NET_WM_STATE"))
        , sticky(atom(c, "_NET_WM_STATE_STICKY"))
        , skipTaskbar(atom(c, "_NET_WM_STATE_SKIP_TASKBAR"))
        , skipPager(atom(c, "_NET_WM_STATE_SKIP_PAGER"))
        , below(atom(c, "_NET_WM_STATE_BELOW"))
        , desktop(atom(c, "_NET_WM_DESKTOP"))
    {
    }
};

// A window the window manager takes requests for: its connection, its id and its root window.
struct Mapped
{
    xcb_connection_t *connection;
    xcb_window_t window;
    xcb_window_t root;
};

std::optional<Mapped> mappedWindow(const QWidget *window)
{
    xcb_connection_t *c = connection();
    // internalWinId() is 0 for a widget without a native window and, unlike winId(), does not
    // create one.
    if (!c || !window || !window->internalWinId())
        return std::nullopt;
    const auto id = xcb_window_t(window->internalWinId());
    const xcb_window_t root = rootOf(c, id);
    if (root == XCB_WINDOW_NONE)
        return std::nullopt;
    return Mapped{c, id, root};
}

} // namespace

bool DesktopWidgetX11State::isAvailable()
{
    return qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb");
}

void DesktopWidgetX11State::prepare(QWidget *window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return;
    const auto id = xcb_window_t(window->winId());
    const States atoms(c);
    const std::array<xcb_atom_t, 3> states{atoms.sticky, atoms.skipTaskbar, atoms.skipPager};
    // Appending keeps states already in the list, such as the below state from the window flag;
    // replacing would drop them.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, id, atoms.state, XCB_ATOM_ATOM, 32, uint32_t(states.size()),
                        states.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atoms.desktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    // xcb only queues requests; without the flush they could stay in its buffer.
    xcb_flush(c);
}

void DesktopWidgetX11State::announce(QWidget *window)
{
    const std::optional<Mapped> mapped = mappedWindow(window);
    if (!mapped)
        return;
    const auto [c, id, root] = *mapped;
    const States atoms(c);
    // One message names at most two properties.
    sendToRoot(c, root, id, atoms.state, {netWmStateAdd, atoms.skipTaskbar, atoms.skipPager, sourceApplication, 0});
    sendToRoot(c, root, id, atoms.state, {netWmStateAdd, atoms.sticky, XCB_ATOM_NONE, sourceApplication, 0});
    sendToRoot(c, root, id, atoms.desktop, {allDesktops, sourceApplication, 0, 0, 0});
    xcb_flush(c);
}

void DesktopWidgetX11State::keepBelow(QWidget *window, bool below)
{
    const std::optional<Mapped> mapped = mappedWindow(window);
    if (!mapped)
        return;
    const auto [c, id, root] = *mapped;
    const States atoms(c);
    // With below false the data is {0, below atom, 0, 1, 0}: remove one state, no second one, sent
    // by an application.
    sendToRoot(c, root, id, atoms.state,
               {below ? netWmStateAdd : netWmStateRemove, atoms.below, XCB_ATOM_NONE, sourceApplication, 0});
    xcb_flush(c);
}
