#include "controls/native_keyboard_focus.h"

#include "controls/native_pointer_feedback.h"
#include "controls/native_text_focus_filter.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace {

const QString pendingName = QStringLiteral("nativePendingFocus");

bool reachable(const QWidget *widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled();
}

template <typename Accept>
QWidget *first(QWidget *root, Accept accept)
{
    if (!root)
        return nullptr;
    // The chain runs round the whole window and back to `root`.
    for (QWidget *widget = root->nextInFocusChain(); widget && widget != root; widget = widget->nextInFocusChain()) {
        if (root->isAncestorOf(widget) && reachable(widget) && accept(widget))
            return widget;
    }
    return nullptr;
}

// Hands the focus to a widget once its window has been activated; the widget is looked up then,
// as what the window shows may have been rebuilt meanwhile. The widget asked for is the window's
// focus widget already, so the activation gives it the keyboard straight away: it then takes the
// reason asked for (the activation's own shows no sign of the keyboard). The window manager may
// activate the window, take the activation away and give it back before the focus could move (a
// closing dialog, a window the activation went through): the request waits for the activation
// that lasts, until the keyboard is moved elsewhere in the window or another request replaces it.
class PendingFocus final : public QObject
{
public:
    PendingFocus(QWidget *window, QWidget *now, std::function<QWidget *()> target, Qt::FocusReason reason)
        : QObject(window), m_window(window), m_now(now), m_target(std::move(target)), m_reason(reason)
    {
        setObjectName(pendingName);
        window->installEventFilter(this);
        now->installEventFilter(this);
    }

    ~PendingFocus() override
    {
        if (m_window)
            m_window->removeEventFilter(this);
        if (m_now)
            m_now->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_done)
            return QObject::eventFilter(watched, event);
        if (watched == m_now && event->type() == QEvent::FocusIn && m_now->isActiveWindow()) {
            // The activation gave it the keyboard: the reason asked for is its own at once.
            take(m_now);
            finish();
        } else if (watched == m_window && event->type() == QEvent::WindowActivate) {
            // The window gives the focus to its own focus widget right after this event.
            QMetaObject::invokeMethod(this, &PendingFocus::give, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void give()
    {
        if (m_done)
            return;
        QWidget *target = m_target();
        // The keyboard was put elsewhere meanwhile (a click, a key), or there is nothing to give
        // it to any more: that stands.
        QWidget *now = m_window ? m_window->focusWidget() : nullptr;
        if (!target || !target->isVisible() || (now && now != m_now && now != target)) {
            finish();
            return;
        }
        if (!target->isActiveWindow())
            return; // the activation did not last: the next one gives it
        if (target->hasFocus())
            take(target);
        else
            target->setFocus(m_reason);
        finish();
    }

    // The target has the focus: it counts as given for the reason asked.
    void take(QWidget *target)
    {
        if (auto *line = qobject_cast<QLineEdit *>(target))
            line->selectAll();
        if (NativePointerFeedback *feedback = NativePointerFeedback::of(target))
            feedback->takeFocusReason(m_reason);
    }

    void finish()
    {
        m_done = true;
        if (m_window)
            m_window->removeEventFilter(this);
        if (m_now)
            m_now->removeEventFilter(this);
        deleteLater();
    }

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_now;
    std::function<QWidget *()> m_target;
    Qt::FocusReason m_reason;
    bool m_done = false;
};

} // namespace

namespace NativeKeyboardFocus {

QWidget *firstStop(QWidget *root)
{
    return first(root, [](QWidget *) { return true; });
}

QWidget *firstField(QWidget *root)
{
    if (QWidget *field = first(root, [](QWidget *widget) { return isTextField(widget); }))
        return field;
    return firstStop(root);
}

bool isTextField(const QWidget *widget)
{
    return NativeTextFocusFilter::editingWidget(const_cast<QWidget *>(widget)) != nullptr;
}

void give(QWidget *target, Qt::FocusReason reason)
{
    if (!target || !target->isVisible())
        return;
    QPointer<QWidget> held(target);
    give(target->window(), [held]() -> QWidget * { return held; }, reason);
}

void give(QWidget *window, const std::function<QWidget *()> &target, Qt::FocusReason reason)
{
    // A later request replaces one still waiting.
    qDeleteAll(window->findChildren<QObject *>(pendingName, Qt::FindDirectChildrenOnly));
    QWidget *now = target();
    if (!now || !now->isVisible())
        return;
    followSystemFocus();
    if (window->isActiveWindow()) {
        if (auto *line = qobject_cast<QLineEdit *>(now))
            line->selectAll();
        now->setFocus(reason);
        return;
    }
    // The target is the window's focus widget from now on, so that the activation gives it the
    // keyboard straight away (nothing else of the window takes it on the way, for a screen reader
    // to announce); its own reason is given to it then, as the activation's shows no sign of the
    // keyboard.
    now->setFocus(reason);
    new PendingFocus(window, now, target, reason);
    requestActivation(window);
}

void requestActivation(QWidget *window)
{
    if (QWindow *handle = window->windowHandle())
        handle->requestActivate();
    else
        window->activateWindow();
}

void followSystemFocus()
{
    if (QApplication::activeWindow() || QApplication::activePopupWidget())
        return;
    QWindow *focused = QGuiApplication::focusWindow();
    if (!focused)
        return;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->windowHandle() == focused && window->isVisible()) {
            QApplication::setActiveWindow(window);
            return;
        }
    }
}

void followLayoutOrder(QLayout *layout)
{
    if (!layout)
        return;
    QWidget *previous = nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QWidget *widget = layout->itemAt(i)->widget();
        if (!widget)
            continue;
        // Raising moves a widget to the end of its parent's children, the order they are read in.
        widget->raise();
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

} // namespace NativeKeyboardFocus
