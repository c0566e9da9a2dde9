// The root view's life with its window: the showing hook, the restore on every activation of
// the scene and the background reload loop.

#include "shell/orv_root.h"

#include "model/cancellable_sleep.h"
#include "model/orv_model.h"
#include "shell/native_mac_text_focus_delegate.h"
#include "widget/native_desktop_widget_controller.h"

#include <QShowEvent>

void OrvRoot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    m_shown = true;
    showingHook();
    if (m_followsWindow)
        m_scene->follow(window()); // may report a new phase at once
    restoreIfActive();
    updateRefreshLoop();
}

void OrvRoot::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    m_shown = false;
    m_restoredThisActivation = false;
    updateRefreshLoop();
}

void OrvRoot::showingHook()
{
    // Each showing replaces the action the delegate held.
    QPointer<QWidget> window = this->window();
    m_desktopDelegate->reopenMainWindow = [window] {
        // Showing the window runs this hook again, which replaces this very action: work on a
        // copy of the capture.
        const QPointer<QWidget> target = window;
        if (!target)
            return;
        if (target->isMinimized())
            target->showNormal();
        else
            target->show();
        if (!target)
            return;
        target->raise();
        target->activateWindow();
    };
    m_desktopWidget->connect(m_model);
}

void OrvRoot::scenePhaseChanged()
{
    if (!m_scene->isActive())
        m_restoredThisActivation = false;
    restoreIfActive();
    updateRefreshLoop();
}

void OrvRoot::restoreIfActive()
{
    if (!m_shown || !m_scene->isActive() || m_restoredThisActivation)
        return;
    m_restoredThisActivation = true;
    // The model does nothing while signed in or busy, and joins a restore that already runs.
    m_model->restoreSavedSession();
}

bool OrvRoot::refreshLoopKey() const
{
    return m_shown && m_model->profile().has_value() && m_scene->isActive();
}

void OrvRoot::updateRefreshLoop()
{
    const bool key = refreshLoopKey();
    if (key == m_loopStop.has_value())
        return;
    if (m_loopStop) {
        m_loopStop->request_stop();
        m_loopStop.reset();
    }
    if (key) {
        m_loopStop.emplace();
        refreshLoop(m_loopStop->get_token());
    }
}

QCoro::Task<> OrvRoot::refreshLoop(std::stop_token stop)
{
    // A QCoro::Task, not a GuardedTask: the root view lives as long as the app (closing the window
    // hides it). A test may still end it, so every member read after a suspension waits behind a
    // check of `stop`, which the view requests as it goes and which outlives it.
    QPointer<OrvModel> model = m_model;
    const std::chrono::milliseconds interval = m_refreshInterval;
    while (true) {
        // Stored first: GCC 12 miscompiles a co_await inside an if condition.
        const bool slept = co_await orv::sleepFor(interval, stop);
        if (!slept)
            co_return;
        if (!model)
            co_return;
        co_await model->refresh(true);
        if (stop.stop_requested() || !model)
            co_return;
        // The month in view, as the schedule header shows it.
        const QString month = key(monthStart(headerMonth()));
        co_await model->prepareMonth(month, stop);
        if (stop.stop_requested())
            co_return;
    }
}
