#pragma once

// The phase of the main window's scene: active while the application is active and the window is
// shown and not minimised; inactive while the window is shown but another application has the
// focus; background while the window is hidden or minimised.
//
// A phase that follows no window stays where setPhase() puts it, which is how tests drive it.

#include <QObject>
#include <QPointer>

class QWidget;

class ScenePhase final : public QObject
{
    Q_OBJECT
public:
    enum class Phase { background, inactive, active };
    Q_ENUM(Phase)

    explicit ScenePhase(QObject *parent = nullptr);

    Phase phase() const { return m_phase; }
    bool isActive() const { return m_phase == Phase::active; }

    // Sets the phase; emits phaseChanged when it moves.
    void setPhase(Phase phase);

    // From now on the phase follows the application's state and `window`'s visibility and
    // window state (main thread).
    void follow(QWidget *window);

    // The phase of a window given the application's state.
    static Phase phaseOf(const QWidget *window, bool applicationActive);

Q_SIGNALS:
    void phaseChanged(ScenePhase::Phase phase);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reevaluate();

    Phase m_phase = Phase::background;
    QPointer<QWidget> m_window;
};
