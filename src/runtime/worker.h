#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "runtime/task.h"

namespace asio {
class io_context;
}

namespace kelmora {

/// One thread with an event loop of its own. In a loop that threads share, whoever takes an event
/// first wakes another thread to watch in its place, and that wake-up costs more than the packet.
class Worker {
public:
    /// Is told how a task ended, on its worker: with null, or with what it threw.
    using OnTaskEnd = std::function<void(const std::exception_ptr&)>;

    explicit Worker(const std::string& name);
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker();

    /// The one that the calling task runs on.
    static Worker& current();
    bool is_current() const;

    asio::io_context& context() { return *context_; }

    /// Its tasks and the descriptors that it watches, whose tasks may be yet to come.
    std::size_t load() const;

    /// Opens the loop's descriptors, which a worker that was never needed does without.
    /// Throws `std::system_error` when there are none to be had, or no watches.
    void open();

    // Any thread may call these two.
    void spawn(Task<> task, OnTaskEnd on_end = {});
    void post(std::move_only_function<void()> action);

    /// Ends the thread. Tasks stay where they wait.
    void stop();

    /// After `stop`: destroys the tasks.
    void drop_tasks();

private:
    friend class Watched;
    struct Supervisor;

    Supervisor supervise(Task<> task, OnTaskEnd on_end);
    void run();

    const std::unique_ptr<asio::io_context> context_;
    std::atomic<bool> open_{false};
    std::atomic<std::size_t> watch_count_{0};
    mutable std::mutex mutex_;
    std::set<std::coroutine_handle<>> tasks_;
    std::thread thread_;
};

/// Lets the worker's other tasks and sockets have a turn.
Task<> yield();

}  // namespace kelmora
