#include "model/deferred_release.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <deque>

namespace orv::detail {

namespace {

// What one turn of the event loop spends freeing, and how many elements it frees between looks
// at the clock.
constexpr qint64 turnBudgetNs = 2'000'000;
constexpr qsizetype piece = 512;

// The application thread's queue of lists being freed; a child of the application, so that what
// is left goes with it.
class ReleaseQueue final : public QObject
{
public:
    explicit ReleaseQueue(QObject *application) : QObject(application)
    {
        m_turn.setSingleShot(true);
        m_turn.setInterval(0);
        connect(&m_turn, &QTimer::timeout, this, &ReleaseQueue::releaseForATurn);
    }

    void add(std::unique_ptr<PiecewiseRelease> release)
    {
        m_pending.push_back(std::move(release));
        if (!m_turn.isActive())
            m_turn.start();
    }

private:
    void releaseForATurn()
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_pending.empty() && clock.nsecsElapsed() < turnBudgetNs) {
            if (m_pending.front()->releaseSome(piece))
                m_pending.pop_front();
        }
        if (!m_pending.empty())
            m_turn.start();
    }

    std::deque<std::unique_ptr<PiecewiseRelease>> m_pending;
    QTimer m_turn;
};

} // namespace

void queueRelease(std::unique_ptr<PiecewiseRelease> release)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread() || QCoreApplication::closingDown())
        return;
    static QPointer<ReleaseQueue> queue;
    if (!queue)
        queue = new ReleaseQueue(application);
    queue->add(std::move(release));
}

} // namespace orv::detail
