#include "runtime/worker.h"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

#include "runtime/completion.h"
#include "runtime/thread.h"

namespace kelmora {
namespace {

thread_local Worker* current_worker = nullptr;

constexpr int kOneThread = 1;

}  // namespace

/// The coroutine at the root of a spawned task. It frees itself when it is done.
struct Worker::Supervisor {
    struct promise_type {
        template <class... Arguments>
        explicit promise_type(Worker& owner, const Arguments&... /*unused*/) : worker(owner) {}
        promise_type(const promise_type&) = delete;
        promise_type& operator=(const promise_type&) = delete;
        ~promise_type() {
            const std::scoped_lock lock(worker.mutex_);
            worker.tasks_.erase(get_return_object().handle);
        }

        Supervisor get_return_object() {
            return {std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}  // From `on_end`, and nobody is left to tell.

        Worker& worker;
    };

    std::coroutine_handle<> handle;
};

Worker::Worker(const std::string& name)
    : context_(std::make_unique<asio::io_context>(kOneThread)),
      thread_(start_thread(name, [this] { run(); })) {}

Worker::~Worker() {
    stop();
    drop_tasks();
}

Worker& Worker::current() {
    return *current_worker;
}

bool Worker::is_current() const {
    return this == current_worker;
}

std::size_t Worker::task_count() const {
    const std::scoped_lock lock(mutex_);
    return tasks_.size();
}

void Worker::open() {
    const asio::steady_timer needs_the_loop(*context_);
}

Worker::Supervisor Worker::supervise(Task<> task, OnTaskEnd on_end) {
    std::exception_ptr failure;
    try {
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (on_end) on_end(failure);
}

void Worker::spawn(Task<> task, OnTaskEnd on_end) {
    const std::coroutine_handle<> root = supervise(std::move(task), std::move(on_end)).handle;
    try {
        const std::scoped_lock lock(mutex_);
        tasks_.insert(root);
        post(root);
    } catch (...) {
        root.destroy();
        throw;
    }
}

void Worker::post(std::move_only_function<void()> action) {
    asio::post(*context_, std::move(action));
}

void Worker::stop() {
    context_->stop();
    if (thread_.joinable()) thread_.join();
}

void Worker::drop_tasks() {
    std::unique_lock lock(mutex_);
    const auto tasks = std::exchange(tasks_, {});
    lock.unlock();
    for (const std::coroutine_handle<> task : tasks) task.destroy();
}

void Worker::run() {
    current_worker = this;
    const auto even_when_idle = asio::make_work_guard(*context_);
    while (!context_->stopped()) {
        try {
            context_->run();
        } catch (...) {
            // An action ran out of memory. That is its loss, and must not be the process's end.
            continue;
        }
    }
}

Task<> yield() {
    co_await Completion([](auto resume) { Worker::current().post(std::move(resume)); });
}

}  // namespace kelmora
