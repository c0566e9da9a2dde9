#pragma once

// Runs a call once, just after a window has painted: the first paint of the window asked while a
// condition holds. A paint runs while its request is delivered; the call is queued then, so it
// runs once that paint is done. Optionally a hide runs it too, since a hidden window paints
// nothing to wait for. Gone once it has run.

#include <QObject>

#include <functional>

class QWidget;

class AfterPaint final : public QObject
{
public:
    enum class WhenHidden { keepWaiting, run };

    // `window` is a top-level widget; `ready` tells whether its next paint counts. The watch is a
    // child of `parent` (the window when none), so it lives as long as the window at most.
    AfterPaint(QWidget *window, std::function<bool()> ready, std::function<void()> then,
               WhenHidden whenHidden = WhenHidden::keepWaiting, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void run();

    QWidget *const m_window;
    const std::function<bool()> m_ready;
    const std::function<void()> m_then;
    const WhenHidden m_whenHidden;
    bool m_running = false;
};
