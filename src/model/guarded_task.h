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

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <concepts>
#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace orv {

// Thrown at a GuardedTask's wait whose object was destroyed meanwhile.
class ObjectGone : public std::exception
{
public:
    const char *what() const noexcept override { return "the coroutine's object was destroyed while it waited"; }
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

// Resumes the awaiting coroutine, if any; the frame is freed by whichever comes last of its end and
// the task object's destruction.
struct FinalSuspend
{
    bool await_ready() const noexcept { return false; }

    template <typename Promise>
    void await_suspend(std::coroutine_handle<Promise> finished) noexcept
    {
        auto &promise = finished.promise();
        if (std::coroutine_handle<> awaiting = std::exchange(promise.awaiting, nullptr))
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

    std::coroutine_handle<> awaiting;

private:
    QPointer<QObject> m_owner;
    std::atomic<bool> m_released{false};
};

// What the coroutine returned or threw.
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

    T takeResult()
    {
        if (auto *error = std::get_if<std::exception_ptr>(&m_result))
            std::rethrow_exception(*error);
        return std::move(std::get<T>(m_result));
    }

private:
    std::variant<std::monostate, T, std::exception_ptr> m_result;
};

template <>
class Result<void>
{
public:
    void unhandled_exception() noexcept { m_error = std::current_exception(); }
    void return_void() noexcept {}

    void takeResult()
    {
        if (m_error)
            std::rethrow_exception(m_error);
    }

private:
    std::exception_ptr m_error;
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

    GuardedTask<T> get_return_object() noexcept
    {
        return GuardedTask<T>(std::coroutine_handle<Promise>::from_promise(*this));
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

    auto operator co_await() const noexcept
    {
        struct Awaiter
        {
            std::coroutine_handle<promise_type> coroutine;

            bool await_ready() const noexcept { return !coroutine || coroutine.done(); }
            void await_suspend(std::coroutine_handle<> awaiting) noexcept { coroutine.promise().awaiting = awaiting; }
            T await_resume() { return coroutine.promise().takeResult(); }
        };
        return Awaiter{m_coroutine};
    }

private:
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
        co_return co_await task;
    } catch (const ObjectGone &) {
        co_return std::nullopt;
    }
}

} // namespace orv
