#pragma once

// The thread that decodes the service's replies, off the main thread. It keeps its decode
// buffers from one reply to the next, so that the snapshots of a busy session are read into
// memory that is already in place, and lets them go, together with the thread, once it has
// decoded nothing for a while: an idle app holds no buffers sized for its largest reply.

#include "model/orv_json.h"

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <utility>

class ReplyDecoder
{
public:
    // How long the buffers outlive the last decode: longer than the background reload's
    // period, so that a session whose data changes between reloads keeps them.
    static constexpr std::chrono::milliseconds keepBuffersFor{30000};

    explicit ReplyDecoder(std::chrono::milliseconds keepFor = keepBuffersFor);
    // Waits for a decode under way.
    ~ReplyDecoder();
    ReplyDecoder(const ReplyDecoder &) = delete;
    ReplyDecoder &operator=(const ReplyDecoder &) = delete;

    // The app's decoder.
    static ReplyDecoder &shared();

    // Runs job(buffers) on the decoder's thread, one job at a time.
    template <typename Job>
    auto run(Job job)
    {
        return QtConcurrent::run(&m_pool, [job = std::move(job)]() mutable { return job(threadBuffers()); });
    }

private:
    // The buffers of the calling thread; they go when the thread ends.
    static orv::DecodeBuffers &threadBuffers();

    QThreadPool m_pool;
};
