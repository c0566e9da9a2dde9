#pragma once

#include "widget/native_desktop_widget_controller.h"

#include <QObject>

#include <functional>

class QScreen;
class QWidget;

// The application delegate: app-wide behaviour that belongs to no single window.
class NativeMacTextFocusDelegate : public QObject
{
    Q_OBJECT

public:
    explicit NativeMacTextFocusDelegate(QObject *parent = nullptr);
    ~NativeMacTextFocusDelegate() override;

    // Installs and removes the application event filter (main thread).
    void install();
    void remove();
    bool isInstalled() const { return m_installed; }

private:
    bool m_installed = false;

    // MARK: Application life cycle, the main window and the desktop widget
    // (native_mac_text_focus_delegate_app.cpp)
public:
    // The identifier (object name) of the main window.
    static const QString mainWindowIdentifier;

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

    // The main window: the top-level widget named "schedule", if there is one.
    static QWidget *mainWindow();

private:
    void watchScreen(QScreen *screen);

    NativeDesktopWidgetController *const m_desktopWidget = new NativeDesktopWidgetController(this);
};
