// The application delegate: life cycle, screens, the main window and the desktop widget
// controller.

#include "shell/native_mac_text_focus_delegate.h"

#include "controls/native_keyboard_focus.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>

// Needs the QApplication to exist and is meant to run once: the screen connections below would
// double on a second call.
void NativeMacTextFocusDelegate::applicationDidFinishLaunching()
{
    install();
    connect(qApp, &QCoreApplication::aboutToQuit, this, &NativeMacTextFocusDelegate::applicationWillTerminate,
            Qt::UniqueConnection);

    // A screen plugged in later needs its own change signals followed, and its arrival alone can
    // already alter where the widget fits.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        watchScreen(screen);
        applicationDidChangeScreenParameters();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this,
            &NativeMacTextFocusDelegate::applicationDidChangeScreenParameters);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this,
            &NativeMacTextFocusDelegate::applicationDidChangeScreenParameters);
    // Screens present at launch send no screenAdded, so they are followed here.
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens)
        watchScreen(screen);
}

void NativeMacTextFocusDelegate::watchScreen(QScreen *screen)
{
    // Unique connections keep one refit per change even if the same screen is watched twice.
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

bool NativeMacTextFocusDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // The isWidgetType() test comes first because it makes the cast to QWidget valid. A key that
    // switched windows stops here, so the focused control does not act on it too; everything else
    // goes on to the base filter.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && switchWindows(static_cast<QWidget *>(watched), static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return NativeTextFocusFilter::eventFilter(watched, event);
}

bool NativeMacTextFocusDelegate::switchWindows(QWidget *watched, const QKeyEvent *event)
{
    // The keypad flag is ignored, but Shift, Ctrl, Alt or Meta leaves the key alone: Shift+F6 does
    // not switch.
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || QApplication::activePopupWidget())
        return false;
    QWidget *main = mainWindow();
    QWidget *widget = m_desktopWidget->window();
    if (!main || !widget || !main->isVisible() || !widget->isVisible())
        return false;
    // A key on a nested control counts for its top-level window. A dialog is a window of its own,
    // so it matches neither and falls through to false.
    QWidget *window = watched->window();
    // Escape counts once it has reached the widget's window unused; F6 where it arrives.
    const bool back = window == widget
                      && (event->key() == Qt::Key_F6 || (event->key() == Qt::Key_Escape && watched == widget));
    if (event->key() == Qt::Key_F6 && window == main) {
        NativeKeyboardFocus::give(NativeKeyboardFocus::firstStop(widget), Qt::TabFocusReason);
        return true;
    }
    if (!back)
        return false;
    // Where the keyboard was in the main window; the focus sink is where it rests on nothing.
    QWidget *last = main->focusWidget();
    // The root view takes focus by click only, so it fails the TabFocus test and the first stop is
    // used instead; so does a control that has since been hidden or disabled.
    const bool stop = last && (last->focusPolicy() & Qt::TabFocus) && last->isVisible() && last->isEnabled();
    NativeKeyboardFocus::give(stop ? last : NativeKeyboardFocus::firstStop(main), Qt::TabFocusReason);
    return true;
}

bool NativeMacTextFocusDelegate::applicationShouldHandleReopen()
{
    QWidget *window = mainWindow();
    // Qt still reports a minimized window as visible, hence the second test; a minimized, hidden
    // or absent window goes on to the reopen action.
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
    // No action is set yet, so the caller shows the window itself, as main() does with
    // showMainWindow().
    return true;
}
