#pragma once

#include <coroutine>
#include <utility>

namespace kelmora {

/// Awaits the end of one of Asio's waits, which `start(handler)` begins.
/// The handler owns nothing: a stopped worker drops it unrun, and destroys the task by itself.
template <class Start>
class Completion : public std::suspend_always {
public:
    explicit Completion(Start start) : start_(std::move(start)) {}

    void await_suspend(std::coroutine_handle<> task) {
        start_([task](const auto&... /*error*/) { task.resume(); });
    }

private:
    Start start_;
};

}  // namespace kelmora
