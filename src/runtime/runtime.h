#pragma once

#include <future>
#include <memory>
#include <vector>

#include "runtime/blocking_pool.h"
#include "runtime/task.h"
#include "runtime/thread.h"
#include "runtime/worker.h"

namespace kelmora {

/// The threads of one node. Its destructor ends every task, and returns when no thread is left.
class Runtime {
public:
    /// Throws `std::system_error` when there are no threads or descriptors to be had.
    explicit Runtime(unsigned worker_count = available_processors());
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    ~Runtime();

    /// The worker with the fewest tasks, ready for one more.
    Worker& idlest_worker();

    void spawn(Task<> task) { idlest_worker().spawn(std::move(task)); }

    BlockingPool& blocking_pool() { return blocking_pool_; }

    /// Runs a task and waits for it. Not for the runtime's own threads.
    template <class T>
    T block_on(Task<T> task) {
        auto promise = std::make_shared<std::promise<T>>();
        std::future<T> future = promise->get_future();
        workers_.front()->spawn(fulfil(promise, std::move(task)));
        // Only now: breaking a promise allocates, which must not happen when `spawn` could not.
        promise.reset();
        return future.get();
    }

private:
    template <class T>
    static Task<> fulfil(std::shared_ptr<std::promise<T>> promise, Task<T> task) {
        // If the task throws or is dropped, the broken promise throws in the waiting thread.
        T value = co_await std::move(task);
        promise->set_value(std::move(value));
    }

    std::vector<std::unique_ptr<Worker>> workers_;
    BlockingPool blocking_pool_;
};

}  // namespace kelmora
