#pragma once

#include <exception>
#include <functional>
#include <utility>  // Before Asio 1.22, which uses it without including it.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/this_coro.hpp>

namespace kelmora {

/// A coroutine. It starts when it is spawned or awaited, and stays on one worker all its life.
/// When the runtime shuts down it is destroyed where it waits, and its destructors run.
template <class T = void>
using Task = asio::awaitable<T>;

using Executor = asio::any_io_executor;

/// Is told how a task ended, on the task's worker: with null, or with what it threw.
using OnTaskEnd = std::function<void(const std::exception_ptr&)>;

/// From any thread.
void spawn_on(const Executor& executor, Task<> task, OnTaskEnd on_end);

/// Lets the worker's other tasks and sockets have a turn.
Task<> yield();

}  // namespace kelmora
