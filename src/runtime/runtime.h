#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "base/latch.h"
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

    /// The worker with the least load, ready for a task or a watch.
    Worker& idlest_worker();

    void spawn(Task<> task) { idlest_worker().spawn(std::move(task)); }

    BlockingPool& blocking_pool() { return blocking_pool_; }

    /// Runs a task and waits for it. Not for the runtime's own threads.
    template <class T>
    T block_on(Task<T> task) {
        std::optional<T> value;
        std::exception_ptr failure;
        Latch ended;
        workers_.front()->spawn(store(std::move(task), value), [&](const auto& thrown) {
            failure = thrown;
            ended.open();
        });
        ended.wait();
        if (failure) std::rethrow_exception(failure);
        return std::move(*value);
    }

private:
    template <class T>
    static Task<> store(Task<T> task, std::optional<T>& value) {
        value.emplace(co_await task);
    }

    std::vector<std::unique_ptr<Worker>> workers_;
    BlockingPool blocking_pool_;
};

}  // namespace kelmora
