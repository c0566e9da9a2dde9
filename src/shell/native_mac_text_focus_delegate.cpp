// The application delegate: life cycle, screens, the main window and the desktop widget
// controller.

#include "shell/native_mac_text_focus_delegate.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void NativeMacTextFocusDelegate::applicationDidFinishLaunching()
{
    install();
    connect(qApp, &QCoreApplication::aboutToQuit, this, &NativeMacTextFocusDelegate::applicationWillTerminate,
            Qt::UniqueConnection);

    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        watchScreen(screen);
        applicationDidChangeScreenParameters();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this,
            &NativeMacTextFocusDelegate::applicationDidChangeScreenParameters);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this,
            &NativeMacTextFocusDelegate::applicationDidChangeScreenParameters);
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens)
        watchScreen(screen);
}

void NativeMacTextFocusDelegate::watchScreen(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this,
            &NativeMacTextFocusDelegate::applicationDidChangeScreenParameters, Qt::UniqueConnection);
    connect(screen, &QScreen::availableGeometryChanged, this,
            &NativeMacTextFocusDelegate::applicationDidChangeScreenParameters, Qt::UniqueConnection);
    connect(screen, &QScreen::logicalDotsPerInchChanged, this,
            &NativeMacTextFocusDelegate::applicationDidChangeScreenParameters, Qt::UniqueConnection);
}

void NativeMacTextFocusDelegate::applicationWillTerminate()
{
    if (isInstalled())
        remove();
}

void NativeMacTextFocusDelegate::applicationDidChangeScreenParameters()
{
    m_desktopWidget->fitToScreen();
}

bool NativeMacTextFocusDelegate::applicationShouldHandleReopen()
{
    QWidget *window = mainWindow();
    if (window && window->isVisible() && !window->isMinimized()) {
        window->raise();
        window->activateWindow();
        return false;
    }
    if (reopenMainWindow) {
        // The action may replace itself while it runs (the root view hands over a new one each
        // time it is shown).
        const std::function<void()> reopen = reopenMainWindow;
        reopen();
        return false;
    }
    return true;
}
