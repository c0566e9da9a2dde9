#include "shell/desktop_widget_start.h"

#include "widget/native_desktop_widget_controller.h"

#include <QEvent>
#include <QWidget>

DesktopWidgetStart::DesktopWidgetStart(NativeDesktopWidgetController *controller, QWidget *mainWindow,
                                       std::function<bool()> showsSignedInScreen)
    : QObject(mainWindow)
    , m_controller(controller)
    , m_window(mainWindow)
    , m_showsSignedInScreen(std::move(showsSignedInScreen))
{
    m_controller->setWindowHeld(true);
    m_window->installEventFilter(this);
}

bool DesktopWidgetStart::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || m_releasing)
        return false;
    // A hidden main window paints nothing to wait for. A paint runs while its request is
    // delivered; the call queued now runs once it is done.
    if (event->type() == QEvent::Hide || (event->type() == QEvent::UpdateRequest && m_showsSignedInScreen())) {
        m_releasing = true;
        QMetaObject::invokeMethod(this, &DesktopWidgetStart::release, Qt::QueuedConnection);
    }
    return false;
}

void DesktopWidgetStart::release()
{
    m_window->removeEventFilter(this);
    m_controller->setWindowHeld(false);
    deleteLater();
}
