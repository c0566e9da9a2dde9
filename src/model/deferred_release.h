#pragma once

// Letting go of a large list of records without holding up the event loop. Freeing a snapshot of
// 100,000 tasks takes tens of ms, nearly all of it giving their texts back to the allocator: a
// list that this thread's event loop can take apart is freed from its end, a few ms a turn, over
// the turns that follow. A small list, one still shared with another holder, or one let go of
// where no event loop of the application runs, goes at once.

#include <QList>

#include <algorithm>
#include <memory>

namespace orv {

namespace detail {

// A list being freed in pieces.
class PiecewiseRelease
{
public:
    virtual ~PiecewiseRelease() = default;
    // Frees up to `count` of the elements left; true once none is left.
    virtual bool releaseSome(qsizetype count) = 0;
};

template <typename T>
class ListRelease final : public PiecewiseRelease
{
public:
    explicit ListRelease(QList<T> &&list) : m_list(std::move(list)) {}
    bool releaseSome(qsizetype count) override
    {
        m_list.resize(std::max<qsizetype>(0, m_list.size() - count));
        if (!m_list.isEmpty())
            return false;
        m_list = QList<T>();
        return true;
    }

private:
    QList<T> m_list;
};

// Lists of at least this many elements are freed in pieces.
inline constexpr qsizetype piecewiseFrom = 4096;

// Queues the release on this thread's event loop when it is the application's; frees the list at
// once otherwise.
void queueRelease(std::unique_ptr<PiecewiseRelease> release);

} // namespace detail

// Lets go of `list`: at once, or in pieces over the next turns of the event loop (see above).
template <typename T>
void releaseInPieces(QList<T> list)
{
    if (list.size() < detail::piecewiseFrom || !list.isDetached())
        return;
    detail::queueRelease(std::make_unique<detail::ListRelease<T>>(std::move(list)));
}

} // namespace orv
