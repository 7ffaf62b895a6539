#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "runtime/task.h"

#include <asio/io_context.hpp>

namespace kelmora {

/// One thread with an event loop of its own. In a loop that threads share, whoever takes an event
/// first wakes another thread to watch in its place, and that wake-up costs more than the packet.
class Worker {
public:
    explicit Worker(std::string name);
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker();

    Executor executor() { return context_.get_executor(); }
    std::size_t task_count() const { return tasks_.load(std::memory_order_relaxed); }

    /// Opens the loop's descriptors, which a worker that was never needed does without.
    /// Throws `std::system_error` when there are none to be had.
    void open();

    void spawn(Task<> task, OnTaskEnd on_end = {});

    /// Ends the thread. Tasks stay where they wait.
    void stop();

    /// After `stop`: destroys the tasks.
    void drop_tasks() { context_.shutdown(); }

private:
    struct Context : asio::io_context {
        using asio::io_context::io_context;
        using asio::io_context::shutdown;
    };

    void run();

    std::atomic<std::size_t> tasks_{0};
    Context context_{1};
    Executor keep_running_;
    std::thread thread_;
};

}  // namespace kelmora
