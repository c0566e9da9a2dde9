#pragma once

// The desktop widget's window: frameless and translucent, kept below normal windows, on every
// workspace and out of the taskbar and the pager (under X11), shown without taking the focus, yet
// able to take the keyboard when the board opens an editor. While it holds the keyboard it stands
// among the other windows, raised, so that the control with the keyboard and its ring are in view;
// it goes back below them when the keyboard leaves. The controller makes it through factory() and
// places it.

#include "widget/desktop_widget_board.h"
#include "widget/native_desktop_widget_controller.h"

#include <QWidget>

class NativeDesktopWidget;

class DesktopWidgetWindow final : public QWidget
{
    Q_OBJECT
public:
    static const QString windowTitle; // "岚序手账桌面挂件"

    DesktopWidgetWindow(NativeDesktopWidgetController &controller, OrvModel &model,
                        DesktopWidgetBoard::Options boardOptions = {});

    // The factory the app installs in the controller. Without board options of its own the
    // board's loop skips its syncs while the main window is in use.
    static NativeDesktopWidgetController::WindowFactory factory(DesktopWidgetBoard::Options boardOptions = {});

    // True while the application is active and its main window is visible and not minimised.
    static bool mainWindowInUse();

    NativeDesktopWidget *rootView() const { return m_root; }

    // Makes the widget the active window, so that keystrokes reach its editors.
    void activateEditor();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    NativeDesktopWidget *m_root = nullptr;
};
