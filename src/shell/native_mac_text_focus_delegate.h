#pragma once

#include "controls/native_text_focus_filter.h"
#include "widget/native_desktop_widget_controller.h"

#include <functional>

class QKeyEvent;
class QScreen;

// The application delegate: app-wide behaviour that belongs to no single window. It ends text
// editing as NativeTextFocusFilter does, follows the application's life cycle and the screens,
// brings the main window back and owns the one desktop widget controller.
//
// F6 moves the keyboard between the app's windows: from the main window to the desktop widget's
// first control, and from the widget back to the main window, where the keyboard was (its first
// control when it was nowhere). Escape that nothing in the widget used also goes back. Not while
// a popup is open (its keys are its own), nor from a dialog.
class NativeMacTextFocusDelegate : public NativeTextFocusFilter
{
    Q_OBJECT

public:
    using NativeTextFocusFilter::NativeTextFocusFilter;

    // The one desktop widget controller, made with the delegate (which reads its setting).
    NativeDesktopWidgetController *desktopWidget() const { return m_desktopWidget; }

    // Set by the root view each time it is shown: opens, or brings forward, the main window.
    std::function<void()> reopenMainWindow;

    // Launch finished: installs the event filter, follows the screens and removes the filter
    // when the application is about to quit.
    void applicationDidFinishLaunching();
    void applicationWillTerminate();
    // Any change of the screens: refits the desktop widget.
    void applicationDidChangeScreenParameters();
    // A later launch asked for the app (Linux's counterpart of a click on the Dock icon). False
    // when the main window was brought back here; true when nothing here could, so that the
    // caller's default applies.
    bool applicationShouldHandleReopen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchScreen(QScreen *screen);
    // F6, and Escape in the widget: whether the key moved the keyboard to the other window.
    bool switchWindows(QWidget *watched, const QKeyEvent *event);

    NativeDesktopWidgetController *const m_desktopWidget = new NativeDesktopWidgetController(this);
};
