#include "runtime/worker.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

#include "base/unique_fd.h"
#include "runtime/completion.h"
#include "runtime/thread.h"

namespace kelmora {
namespace {

thread_local Worker* current_worker = nullptr;

constexpr int kOneThread = 1;

/// Asio's loop watches two descriptors of its own, and takes no notice if it is refused. Nothing
/// could wake such a loop, not even to stop it. So we try the same first.
void require_two_watches() {
    const auto checked = [](int result) {
        if (result < 0) throw std::system_error(errno, std::system_category());
        return result;
    };
    const UniqueFd loop(checked(::epoll_create1(EPOLL_CLOEXEC)));
    std::array<UniqueFd, 2> watched;
    for (UniqueFd& fd : watched) {
        fd = UniqueFd(checked(::eventfd(0, EFD_CLOEXEC)));
        epoll_event nothing{};
        checked(::epoll_ctl(loop.get(), EPOLL_CTL_ADD, fd.get(), &nothing));
    }
}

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

std::size_t Worker::load() const {
    const std::scoped_lock lock(mutex_);
    return tasks_.size() + watch_count_;
}

void Worker::open() {
    if (open_) return;
    require_two_watches();
    const asio::steady_timer needs_the_loop(*context_);
    open_ = true;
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
