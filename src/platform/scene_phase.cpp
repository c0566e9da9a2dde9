/*
 * Derives a phase from one window's visibility and the application's state. Window events and
 * application state changes both lead to reevaluate(), which passes the result of phaseOf() to
 * setPhase(), where a repeated value ends without a signal. With no window followed, or once it is
 * destroyed, reevaluate() leaves the phase alone.
 */
#include "platform/scene_phase.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

ScenePhase::ScenePhase(QObject *parent) : QObject(parent) {}

void ScenePhase::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged(phase);
}

ScenePhase::Phase ScenePhase::phaseOf(const QWidget *window, bool applicationActive)
{
    // Visibility comes before the application's state: a minimised window is in the background
    // even while the application is active.
    if (!window || !window->isVisible() || window->isMinimized())
        return Phase::background;
    return applicationActive ? Phase::active : Phase::inactive;
}

void ScenePhase::follow(QWidget *window)
{
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window) {
        // A filter stays on one window at a time, since the previous window's was removed above.
        window->installEventFilter(this);
        // Connected once; a later follow() only changes the window it looks at.
        static_cast<void>(connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                                  &ScenePhase::reevaluate, Qt::UniqueConnection));
    }
    reevaluate();
}

bool ScenePhase::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            // The window's visibility flags are final only once the event has been handled.
            QMetaObject::invokeMethod(this, &ScenePhase::reevaluate, Qt::QueuedConnection);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ScenePhase::reevaluate()
{
    if (!m_window)
        return;
    setPhase(phaseOf(m_window, QGuiApplication::applicationState() == Qt::ApplicationActive));
}
