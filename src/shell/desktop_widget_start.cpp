/*
 * Puts the hold on when constructed and hands release() to AfterPaint as its callback; release()
 * lifts the hold, then deletes the object through the event loop.
 */
#include "shell/desktop_widget_start.h"

#include "shell/after_paint.h"
#include "widget/native_desktop_widget_controller.h"

#include <QWidget>

DesktopWidgetStart::DesktopWidgetStart(NativeDesktopWidgetController *controller, QWidget *mainWindow,
                                       std::function<bool()> showsSignedInScreen)
    : QObject(mainWindow), m_controller(controller)
{
    // Set before AfterPaint exists, so release() can't come first.
    m_controller->setWindowHeld(true);
    new AfterPaint(mainWindow, std::move(showsSignedInScreen), [this] { release(); }, AfterPaint::WhenHidden::run,
                   this);
}

void DesktopWidgetStart::release()
{
    m_controller->setWindowHeld(false);
    deleteLater();
}
