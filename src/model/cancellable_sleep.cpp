#include "model/cancellable_sleep.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoroSignal>

#include <optional>

namespace orv {
namespace {

// Emits woken() once, either when its timer fires or when a stop is requested.
class Waker final : public QObject
{
    Q_OBJECT
public:
    explicit Waker(std::chrono::milliseconds duration)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(duration);
        connect(&m_timer, &QTimer::timeout, this, &Waker::woken);
    }
    void start() { m_timer.start(); }
    void wakeNow()
    {
        if (m_timer.isActive()) {
            m_timer.stop();
            Q_EMIT woken();
        }
    }

Q_SIGNALS:
    void woken();

private:
    QTimer m_timer;
};

} // namespace

QCoro::Task<bool> sleepFor(std::chrono::milliseconds duration, std::stop_token stop)
{
    if (stop.stop_requested())
        co_return false;
    Waker waker(duration);
    std::optional<std::stop_callback<std::function<void()>>> onStop;
    if (stop.stop_possible()) {
        QPointer<Waker> target(&waker);
        // The stop may be requested from any thread, and from inside the requester's own call:
        // wake the sleeper through the event loop, never from the callback itself.
        onStop.emplace(stop, std::function<void()>([target] {
                           QMetaObject::invokeMethod(target, &Waker::wakeNow, Qt::QueuedConnection);
                       }));
    }
    waker.start();
    co_await qCoro(&waker, &Waker::woken);
    co_return !stop.stop_requested();
}

} // namespace orv

#include "cancellable_sleep.moc"
