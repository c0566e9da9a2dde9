#pragma once

// Keys as a person's keyboard sends them: through the window system to the window that has the
// keyboard, so that Qt's shortcuts, popups and event filters see them as they see real keys
// (a key sent straight to a widget skips what the window system does first).

#include "test_support.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QString>
#include <QTest>
#include <QWindow>

namespace orvtest::keyboard {

// Counts the times `window` becomes the active window from now on: a window the keyboard passes
// through on its way elsewhere.
class ActivationCount final : public QObject
{
public:
    explicit ActivationCount(QObject *window) { window->installEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate)
            ++m_count;
        return false;
    }

private:
    int m_count = 0;
};

// Brings `window` in front with the keyboard, as a window manager does for the window a person
// clicks or switches to. A window that does not become the active one within the patience fails
// the test there: keys sent afterwards would go nowhere, and nothing they do could be checked.
inline void bringToFront(QWidget *window)
{
    window->activateWindow();
    QVERIFY2(QTest::qWaitForWindowActive(window, orvtest::patienceMs),
             qPrintable(QStringLiteral("the window %1 did not become active").arg(window->objectName())));
}

// The window the next key goes to: the focus window, else the active popup's.
inline QWindow *target()
{
    if (QWindow *window = QGuiApplication::focusWindow())
        return window;
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup->windowHandle();
    return nullptr;
}

// One key. Keys come at least an event-loop turn apart, as a person's do: what the screen put
// off to the next turn is done before the next key.
inline bool press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QCoreApplication::processEvents();
    QWindow *window = target();
    if (!window)
        return false;
    QTest::keyClick(window, key, modifiers);
    return true;
}

// Printable ASCII text, one key per character.
inline bool type(const QString &text)
{
    for (const QChar c : text) {
        QCoreApplication::processEvents();
        QWindow *window = target();
        if (!window)
            return false;
        QTest::keyClick(window, c.toLatin1());
    }
    return true;
}

// Tab until the keyboard is on the widget named `name`, at most `limit` times: whether it got there.
inline bool tabTo(const QString &name, int limit = 60)
{
    for (int i = 0; i <= limit; ++i) {
        if (QApplication::focusWidget() && QApplication::focusWidget()->objectName() == name)
            return true;
        if (i == limit || !press(Qt::Key_Tab))
            return false;
    }
    return false;
}

// The Menu key: its key press, then the context menu request that the platform (xcb) makes of
// it, which the window hands to its focus widget.
inline bool menuKey()
{
    if (!press(Qt::Key_Menu))
        return false;
    QWindow *window = target();
    if (!window)
        return false;
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QCoreApplication::sendEvent(window, &request);
    return true;
}

} // namespace orvtest::keyboard
