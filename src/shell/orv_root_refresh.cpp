// The root view's life with its window: the showing hook, the restore on every activation of
// the scene and the background reload loop.

#include "shell/orv_root.h"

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

orv::GuardedTask<> OrvRoot::refreshLoop(std::stop_token stop)
{
    // The view may go during any of the waits (the app's lives as long as the app, a test ends
    // it): the loop then ends there. `stop` ends it when its key changes.
    const auto sleep = m_sleep; // lives as long as the wait
    while (true) {
        // Stored first: GCC 12 miscompiles a co_await inside an if condition.
        const bool slept = co_await sleep(m_refreshInterval, stop);
        if (!slept)
            co_return;
        co_await m_model->refresh(true);
        // The month in view, as the schedule header shows it. After a stop nothing is fetched, and
        // the next sleep ends the loop.
        co_await m_model->prepareMonth(key(monthStart(headerMonth())), stop);
    }
}
