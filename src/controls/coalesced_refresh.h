#pragma once

// One refresh per turn of the event loop for a view, however many changes ask for it: the first
// request queues the refresh, later ones in the same turn join it, and a refresh run directly in
// between (which calls clear()) satisfies the queued one.

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <utility>

class CoalescedRefresh
{
public:
    // `owner` holds this object as a member; the queued refresh is dropped with it.
    CoalescedRefresh(QObject *owner, std::function<void()> refresh) : m_owner(owner), m_refresh(std::move(refresh)) {}
    CoalescedRefresh(const CoalescedRefresh &) = delete;
    CoalescedRefresh &operator=(const CoalescedRefresh &) = delete;

    void schedule()
    {
        if (m_pending)
            return;
        m_pending = true;
        QMetaObject::invokeMethod(
            m_owner,
            [this] {
                if (!m_pending)
                    return;
                m_pending = false;
                m_refresh();
            },
            Qt::QueuedConnection);
    }

    // The refresh ran directly: the queued one has nothing left to do.
    void clear() { m_pending = false; }
    bool pending() const { return m_pending; }

private:
    QObject *const m_owner;
    const std::function<void()> m_refresh;
    bool m_pending = false;
};
