#include "controls/native_keyboard_focus.h"

#include "controls/native_text_focus_filter.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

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

// Hands the focus to a widget once its window has been activated.
class PendingFocus final : public QObject
{
public:
    PendingFocus(QWidget *window, QWidget *target, Qt::FocusReason reason)
        : QObject(window), m_window(window), m_target(target), m_reason(reason)
    {
        setObjectName(pendingName);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::WindowActivate) {
            // The window gives the focus to its own focus widget right after this event.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_target && m_target->isVisible() && m_target->isActiveWindow())
                        m_target->setFocus(m_reason);
                    deleteLater();
                },
                Qt::QueuedConnection);
            m_window->removeEventFilter(this);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_target;
    Qt::FocusReason m_reason;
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
    QWidget *window = target->window();
    // A later request replaces one still waiting.
    qDeleteAll(window->findChildren<QObject *>(pendingName, Qt::FindDirectChildrenOnly));
    if (auto *line = qobject_cast<QLineEdit *>(target))
        line->selectAll();
    if (window->isActiveWindow()) {
        target->setFocus(reason);
        return;
    }
    // The window's sink takes the focus with the activation, and the target takes it from there
    // for its own reason (taken with the activation, it would show no sign of the keyboard).
    NativeTextFocusFilter::focusSink(target)->setFocus(Qt::OtherFocusReason);
    new PendingFocus(window, target, reason);
    window->activateWindow();
}

} // namespace NativeKeyboardFocus
