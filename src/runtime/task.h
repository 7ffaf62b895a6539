#pragma once

#include <concepts>
#include <coroutine>
#include <exception>
#include <optional>
#include <utility>

namespace kelmora {

namespace task_detail {

template <class T>
struct Returned {
    template <std::convertible_to<T> Value = T>
    void return_value(Value&& returned) {
        value.emplace(std::forward<Value>(returned));
    }
    T take() { return std::move(*value); }

    std::optional<T> value;
};

template <>
struct Returned<void> {
    void return_void() {}
    void take() {}
};

}  // namespace task_detail

/// A coroutine. It starts when it is spawned or awaited, and stays on one worker all its life.
/// When the runtime shuts down it is destroyed where it waits, and its destructors run.
///
/// Asio has such a type too, but that one allocates as it unwinds, and so ends the process when
/// memory runs out. Here a failed allocation is an exception in the task that it struck.
template <class T = void>
class [[nodiscard]] Task {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct ResumeAwaiter : std::suspend_always {
        std::coroutine_handle<> await_suspend(Handle done) noexcept {
            return done.promise().awaiter;
        }
    };

    struct promise_type : task_detail::Returned<T> {
        Task get_return_object() { return Task(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() { return {}; }
        ResumeAwaiter final_suspend() noexcept { return {}; }
        void unhandled_exception() { failure = std::current_exception(); }

        std::coroutine_handle<> awaiter = std::noop_coroutine();
        std::exception_ptr failure;
    };

    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Task& operator=(Task&&) = delete;
    ~Task() {
        if (handle_) handle_.destroy();
    }

    // Most tasks never have to wait, and then this is a plain call. One that does wait cannot go
    // on before its awaiter is recorded, because only this thread will resume it.
    bool await_ready() {
        handle_.resume();
        return handle_.done();
    }
    void await_suspend(std::coroutine_handle<> awaiter) { handle_.promise().awaiter = awaiter; }
    T await_resume() {
        if (const auto& failure = handle_.promise().failure) std::rethrow_exception(failure);
        return handle_.promise().take();
    }

private:
    explicit Task(Handle handle) : handle_(handle) {}

    Handle handle_;
};

}  // namespace kelmora
