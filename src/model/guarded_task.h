#pragma once

// The coroutine type of an object that can be destroyed while one of its coroutines waits: a view,
// an editor, a panel, the notification delivery. A coroutine that returns GuardedTask<T> belongs to
// the QObject it is a member of (a free function's coroutine, to the QObject its first parameter
// points to), and every co_await in it resumes only while that object lives: when the object went
// during the wait, the coroutine ends right there by throwing ObjectGone, so its locals are
// destroyed and no member is touched. A caller that awaits such a task sees ObjectGone too; a
// caller of the same object ends with it, as its own wait finds the object gone.
//
// ObjectGone must leave the coroutine: a catch (...) around a wait would stop it there and run on
// into the gone object. Catch the exceptions the wait may really throw, or rethrow ObjectGone; to
// await another object's task that may go first, use unlessGone below.
//
// Like QCoro::Task, the coroutine starts at once; dropping the task leaves it running to its end.
// Either kind of task can await the other. A coroutine of an object that outlives every wait by
// construction (the model, which lives as long as the app) keeps QCoro::Task.
//
// Several coroutines may await one task: each resumes when it ends, and each gets its result (a
// copy, or the value itself when the task is awaited as an rvalue). A task that holds no coroutine
// (default-made, or moved from) is ready at once: awaiting it gives nothing, or, when it should
// give a value, throws EmptyTask.
//
// A task nobody awaits (a detached one) has no one to tell of its failure: an exception other than
// ObjectGone that no awaiter took is reported once, when the task ends or its last holder lets it
// go, with the coroutine's name (reportTaskFailure below). A detached coroutine that marks state
// of its object while it runs (a "running" flag) undoes the mark with an UndoOnExit, so that a
// failure does not leave the mark standing.
//
// Calling a member std::function inside a co_await (`co_await m_sleep(...)`) is wrong: the object
// may go during the wait and take the function with it, while the coroutine it started still runs
// on the function's captures. Copy the callable into a local first (`const auto sleep = m_sleep;`),
// so that it lives as long as the wait.

#include <QCoroTask>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <concepts>
#include <coroutine>
#include <exception>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace orv {

// Thrown at a GuardedTask's wait whose object was destroyed meanwhile.
class ObjectGone : public std::exception
{
public:
    const char *what() const noexcept override { return "the coroutine's object was destroyed while it waited"; }
};

// Thrown by awaiting a GuardedTask<T> that holds no coroutine, for a T that is not void.
class EmptyTask : public std::logic_error
{
public:
    EmptyTask() : std::logic_error("awaited a task that holds no coroutine") {}
};

namespace guarded_detail {

inline const QLoggingCategory &taskFailures()
{
    static const QLoggingCategory category("orv.tasks");
    return category;
}

inline std::atomic<int> &reportedFailures()
{
    static std::atomic<int> count{0};
    return count;
}

} // namespace guarded_detail

// The policy for a failure nobody awaited: an ObjectGone is no failure and is dropped; anything
// else is logged (category "orv.tasks", critical) with `task`, the name of what failed, and
// counted. GuardedTask calls it for its unread exceptions; code that ends a detached run of its
// own (a program's main task) calls it with what it caught.
inline void reportTaskFailure(const char *task, std::exception_ptr error) noexcept
{
    if (!error)
        return;
    const char *what = "an exception of an unknown type";
    try {
        std::rethrow_exception(error);
    } catch (const ObjectGone &) {
        return; // its object went: nothing failed
    } catch (const std::exception &exception) {
        what = exception.what();
    } catch (...) {
    }
    guarded_detail::reportedFailures().fetch_add(1, std::memory_order_relaxed);
    qCCritical(guarded_detail::taskFailures, "%s ended with an exception nobody handled: %s", task, what);
}

// How many failures were reported in this process, for a program that ends with a status.
inline int reportedTaskFailures() noexcept
{
    return guarded_detail::reportedFailures().load(std::memory_order_relaxed);
}

// Undoes, when the scope ends however it ends (its end, a co_return, an exception), what a
// coroutine marked on its object, unless the object went meanwhile: then there is nothing left to
// undo, nor to touch.
template <typename Undo>
class UndoOnExit
{
public:
    UndoOnExit(const QObject *owner, Undo undo) : m_owner(const_cast<QObject *>(owner)), m_undo(std::move(undo)) {}
    UndoOnExit(const UndoOnExit &) = delete;
    UndoOnExit &operator=(const UndoOnExit &) = delete;
    ~UndoOnExit()
    {
        if (m_owner)
            m_undo();
    }

private:
    QPointer<QObject> m_owner;
    Undo m_undo;
};

template <typename T = void>
class GuardedTask;

namespace guarded_detail {

template <typename T>
concept Owner = std::derived_from<std::remove_cvref_t<T>, QObject>;

// The awaiter that co_await finds for `value`, in the order the language and QCoro::Task look:
// a member or free operator co_await, an awaiter itself, then QCoro's awaiter for a Qt type
// (QNetworkReply *, QFuture, QDBusPendingCall, QTimer).
template <typename A>
decltype(auto) awaiterOf(A &&value)
{
    if constexpr (requires { std::forward<A>(value).operator co_await(); })
        return std::forward<A>(value).operator co_await();
    else if constexpr (requires { operator co_await(std::forward<A>(value)); })
        return operator co_await(std::forward<A>(value));
    else if constexpr (QCoro::detail::has_await_methods<std::remove_cvref_t<A>>)
        return std::forward<A>(value); // lives in the co_await expression, which outlasts the wait
    else
        return QCoro::detail::awaiter_type_t<std::remove_cvref_t<A>>{value};
}

// Passes every step to the awaiter it wraps and, on resuming, ends the coroutine if its object went.
template <typename Inner>
class CheckedAwaiter
{
public:
    CheckedAwaiter(Inner &&inner, const QPointer<QObject> &owner)
        : m_inner(std::forward<Inner>(inner)), m_owner(owner)
    {
    }

    bool await_ready() { return m_inner.await_ready(); }

    template <typename Promise>
    auto await_suspend(std::coroutine_handle<Promise> awaiting)
    {
        return m_inner.await_suspend(awaiting);
    }

    decltype(auto) await_resume()
    {
        if (!m_owner)
            throw ObjectGone();
        return m_inner.await_resume();
    }

private:
    Inner m_inner; // a reference when the awaited value was an awaiter itself
    const QPointer<QObject> &m_owner;
};

// Resumes the awaiting coroutines, in the order they began to wait; the frame is freed by
// whichever comes last of its end and the task object's destruction.
struct FinalSuspend
{
    bool await_ready() const noexcept { return false; }

    template <typename Promise>
    void await_suspend(std::coroutine_handle<Promise> finished) noexcept
    {
        auto &promise = finished.promise();
        for (std::coroutine_handle<> awaiting : std::exchange(promise.awaiting, {}))
            awaiting.resume();
        if (promise.releaseFrame())
            finished.destroy();
    }

    void await_resume() const noexcept {}
};

class PromiseBase
{
public:
    explicit PromiseBase(const QObject *owner) : m_owner(const_cast<QObject *>(owner)) {}

    std::suspend_never initial_suspend() const noexcept { return {}; }
    FinalSuspend final_suspend() const noexcept { return {}; }

    template <typename A>
    auto await_transform(A &&value)
    {
        using Inner = decltype(awaiterOf(std::forward<A>(value)));
        return CheckedAwaiter<Inner>(awaiterOf(std::forward<A>(value)), m_owner);
    }

    // True for the second of the two that may free the frame: the coroutine's end, the task's end.
    bool releaseFrame() noexcept { return m_released.exchange(true, std::memory_order_acq_rel); }

    // The coroutines waiting for this one to end.
    std::vector<std::coroutine_handle<>> awaiting;
    // The coroutine's name, for the report of a failure nobody read.
    const char *name = "a guarded task";

private:
    QPointer<QObject> m_owner;
    std::atomic<bool> m_released{false};
};

// What the coroutine returned or threw, and whether an awaiter read it.
template <typename T>
class Result
{
public:
    void unhandled_exception() noexcept { m_result.template emplace<std::exception_ptr>(std::current_exception()); }
    template <typename U>
        requires std::constructible_from<T, U &&>
    void return_value(U &&value)
    {
        m_result.template emplace<T>(std::forward<U>(value));
    }

    // A copy for an awaiter of an lvalue task, which others may await too; the value itself for
    // an awaiter of an rvalue.
    T copyResult()
    {
        read();
        return std::get<T>(m_result);
    }
    T takeResult()
    {
        read();
        return std::move(std::get<T>(m_result));
    }

    std::exception_ptr unreadError() const noexcept
    {
        const auto *error = std::get_if<std::exception_ptr>(&m_result);
        return error && !m_read ? *error : nullptr;
    }

private:
    void read()
    {
        m_read = true;
        if (auto *error = std::get_if<std::exception_ptr>(&m_result))
            std::rethrow_exception(*error);
    }

    std::variant<std::monostate, T, std::exception_ptr> m_result;
    bool m_read = false;
};

template <>
class Result<void>
{
public:
    void unhandled_exception() noexcept { m_error = std::current_exception(); }
    void return_void() noexcept {}

    void copyResult() { takeResult(); }
    void takeResult()
    {
        m_read = true;
        if (m_error)
            std::rethrow_exception(m_error);
    }

    std::exception_ptr unreadError() const noexcept { return m_read ? nullptr : m_error; }

private:
    std::exception_ptr m_error;
    bool m_read = false;
};

template <typename T>
class Promise : public PromiseBase, public Result<T>
{
public:
    // A member function's coroutine: the promise receives the object first (GCC 12 deduces O as
    // a reference to it, and finds no inherited constructor here).
    template <Owner O, typename... Args>
    explicit Promise(O &owner, Args &&...) : PromiseBase(&owner)
    {
    }
    // A free function's coroutine whose first parameter points to its object.
    template <Owner O, typename... Args>
    explicit Promise(O *owner, Args &&...) : PromiseBase(owner)
    {
    }

    // Called by the coroutine itself, so the default argument names it.
    GuardedTask<T> get_return_object(std::source_location where = std::source_location::current()) noexcept
    {
        name = where.function_name();
        return GuardedTask<T>(std::coroutine_handle<Promise>::from_promise(*this));
    }

    // The frame goes after the coroutine ended and its last holder let it go: what it threw and no
    // awaiter read is reported now, once.
    ~Promise()
    {
        if (std::exception_ptr error = this->unreadError())
            reportTaskFailure(name, error);
    }
};

} // namespace guarded_detail

template <typename T>
class GuardedTask
{
public:
    using promise_type = guarded_detail::Promise<T>;
    using value_type = T;

    GuardedTask() noexcept = default;
    explicit GuardedTask(std::coroutine_handle<promise_type> coroutine) noexcept : m_coroutine(coroutine) {}
    GuardedTask(const GuardedTask &) = delete;
    GuardedTask &operator=(const GuardedTask &) = delete;
    GuardedTask(GuardedTask &&other) noexcept : m_coroutine(std::exchange(other.m_coroutine, nullptr)) {}
    GuardedTask &operator=(GuardedTask &&other) noexcept
    {
        if (this != &other) {
            release();
            m_coroutine = std::exchange(other.m_coroutine, nullptr);
        }
        return *this;
    }
    ~GuardedTask() { release(); }

    bool isReady() const noexcept { return !m_coroutine || m_coroutine.done(); }

    auto operator co_await() const & noexcept { return Awaiter<false>{m_coroutine}; }
    auto operator co_await() && noexcept { return Awaiter<true>{m_coroutine}; }

private:
    template <bool Take>
    struct Awaiter
    {
        std::coroutine_handle<promise_type> coroutine;

        bool await_ready() const noexcept { return !coroutine || coroutine.done(); }
        void await_suspend(std::coroutine_handle<> awaiting) { coroutine.promise().awaiting.push_back(awaiting); }
        T await_resume()
        {
            if (!coroutine) {
                if constexpr (std::is_void_v<T>)
                    return;
                else
                    throw EmptyTask();
            }
            if constexpr (Take)
                return coroutine.promise().takeResult();
            else
                return coroutine.promise().copyResult();
        }
    };

    void release() noexcept
    {
        if (m_coroutine && m_coroutine.promise().releaseFrame())
            m_coroutine.destroy();
        m_coroutine = nullptr;
    }

    std::coroutine_handle<promise_type> m_coroutine;
};

// Awaits the task of ANOTHER object, one that may go first: its result, or none when that object
// went during the wait. A try/catch of ObjectGone around the co_await would not tell the two apart:
// inside a GuardedTask it also catches the ObjectGone of the caller's own object, after which
// nothing of it may be touched. Here the caller's own guard still checks its object when the wait
// ends.
template <typename T>
QCoro::Task<std::optional<T>> unlessGone(GuardedTask<T> task)
{
    try {
        co_return co_await std::move(task);
    } catch (const ObjectGone &) {
        co_return std::nullopt;
    }
}

} // namespace orv
