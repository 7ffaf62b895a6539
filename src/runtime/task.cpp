#include "runtime/task.h"

#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

namespace kelmora {

void spawn_on(const Executor& executor, Task<> task, OnTaskEnd on_end) {
    // Posted, because `co_spawn` takes its first step on the thread that calls it.
    asio::post(executor, [executor, task = std::move(task), on_end = std::move(on_end)]() mutable {
        asio::co_spawn(executor, std::move(task), std::move(on_end));
    });
}

Task<> yield() {
    const Executor executor = co_await asio::this_coro::executor;
    co_await asio::post(executor, asio::use_awaitable);
}

}  // namespace kelmora
