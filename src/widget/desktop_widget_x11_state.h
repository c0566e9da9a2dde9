#pragma once

// The desktop widget's window state under an X11 window manager, which Qt does not offer: on every
// workspace (sticky, _NET_WM_DESKTOP all), out of the taskbar and the pager. Qt itself sets
// _NET_WM_STATE_BELOW for Qt::WindowStaysOnBottomHint; keepBelow() lifts the window out of that
// layer and puts it back. Does nothing on other platforms.

class QWidget;

class DesktopWidgetX11State
{
public:
    // True when the application runs on the xcb platform.
    static bool isAvailable();

    // Before the window is mapped: writes the states into the window's own properties, as a
    // client does for a window the manager does not manage yet (Qt keeps them when it maps).
    // Creates the native window.
    static void prepare(QWidget *window);

    // After the window is mapped: asks the window manager for the states through _NET_WM_STATE
    // and _NET_WM_DESKTOP client messages to the root window.
    static void announce(QWidget *window);

    // After the window is mapped: asks the window manager to keep the window below every other
    // window, or to let it stand among them.
    static void keepBelow(QWidget *window, bool below);
};
