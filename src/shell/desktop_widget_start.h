#pragma once

// Holds the desktop widget's window back at the app's start until the main window has painted
// the signed-in screen, so that building the widget's board does not delay the main window's
// first frame with the user's plans. Released, and gone, once a paint of the main window is
// asked while that screen shows, or when the main window is hidden.

#include <QObject>

#include <functional>

class NativeDesktopWidgetController;
class QWidget;

class DesktopWidgetStart final : public QObject
{
public:
    // `mainWindow` is the top-level window; `showsSignedInScreen` tells whether it shows the
    // signed-in screen now. The hold lives as long as the window at most.
    DesktopWidgetStart(NativeDesktopWidgetController *controller, QWidget *mainWindow,
                       std::function<bool()> showsSignedInScreen);

private:
    void release();

    NativeDesktopWidgetController *const m_controller;
};
