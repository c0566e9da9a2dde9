#pragma once

// Shared pieces of the model and screen tests: the local service on 127.0.0.1, a model wired to
// it with an in-memory session store, and small waits.

#include "localservice/local_service.h"
#include "model/orv_model.h"

#include <QEventLoop>

#include <QCoroTask>

#include <exception>
#include <type_traits>

#include <functional>
#include <memory>

namespace orvtest {

// Runs the task (a QCoro::Task or an orv::GuardedTask) to its end on a nested event loop and
// passes on what it threw (QCoro::waitFor would wait forever on a task that throws).
template <typename Task, typename T = typename Task::value_type>
T await(Task &&task)
{
    QEventLoop loop;
    bool finished = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    auto run = [&](Task awaited) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await awaited;
                result.emplace(true);
            } else {
                result.emplace(co_await awaited);
            }
        } catch (...) {
            error = std::current_exception();
        }
        finished = true;
        loop.quit();
    };
    auto running = run(std::move(task));
    if (!finished)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// Scripted replies: one held until LocalService::releaseHeld() and then answered by the real
// endpoint; one error status with an `error` text; one connection closed without a reply.
LocalService::Reply heldReply();
LocalService::Reply failureReply(int status, const QString &text);
LocalService::Reply droppedReply();

// How long the waits below give the other side by default. A loaded machine running the
// sanitizer build can take seconds over what takes milliseconds alone; a wait that succeeds
// returns as soon as its condition holds, so only a failing test waits this long.
constexpr int patienceMs = 20000;

// Waits (up to `timeoutMs`) until `condition` holds; false on time-out.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = patienceMs);

// Waits until the model has no operation running and no request in flight, and still has none once
// the events that were due have run (an operation that ended may start the next one); false on
// time-out.
bool waitUntilSettled(const OrvModel &model, int timeoutMs = patienceMs);

// Waits until the service has received `count` requests matching method and path.
bool waitForRequests(const LocalService &service, const QByteArray &method, const QString &path, int count = 1,
                     int timeoutMs = patienceMs);
int countRequests(const LocalService &service, const QByteArray &method, const QString &path);
// The requests the service received on a path, oldest first.
QList<LocalService::Request> requestsTo(const LocalService &service, const QString &path);

// The model's poll intervals shortened to 5 ms.
OrvModel::Timing quickTiming();

// A local service with the account "alice" and a model talking to it.
struct ServiceFixture
{
    static const QString account;
    static const QString password;
    static const QString phone;

    explicit ServiceFixture(OrvModel::Timing timing = {});
    // With the client's time-outs and deadlines shortened.
    ServiceFixture(OrvModel::Timing timing, OrvAPI::Timeouts timeouts);

    // Signs alice in through the saved-session restore, leaving the request log empty.
    void signIn();
    // Alice's account is deleted elsewhere, and a new account registers here under her login and
    // password, with `phone` (signed in when it returns).
    void registerAnew(const QString &phone);

    LocalService service;
    MemorySessionStore *store = nullptr; // owned by the model
    std::unique_ptr<OrvModel> model;
};

} // namespace orvtest
