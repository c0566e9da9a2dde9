/*
 * Filters a window's events until a paint request arrives while ready() holds, or a hide if so
 * chosen, then queues run() to make the call.
 */
#include "shell/after_paint.h"

#include <QEvent>
#include <QWidget>

AfterPaint::AfterPaint(QWidget *window, std::function<bool()> ready, std::function<void()> then,
                       WhenHidden whenHidden, QObject *parent)
    : QObject(parent ? parent : window)
    , m_window(window)
    , m_ready(std::move(ready))
    , m_then(std::move(then))
    , m_whenHidden(whenHidden)
{
    m_window->installEventFilter(this);
}

bool AfterPaint::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || m_running)
        return false;
    const bool hidden = event->type() == QEvent::Hide && m_whenHidden == WhenHidden::run;
    if (hidden || (event->type() == QEvent::UpdateRequest && m_ready())) {
        // Keeps later events from queuing a second run before the first has happened.
        m_running = true;
        QMetaObject::invokeMethod(this, &AfterPaint::run, Qt::QueuedConnection);
    }
    return false;
}

void AfterPaint::run()
{
    m_window->removeEventFilter(this);
    // Deletion waits for the event loop, so m_then can still be called below.
    deleteLater();
    m_then();
}
