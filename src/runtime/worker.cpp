#include "runtime/worker.h"

#include <asio/steady_timer.hpp>

#include "runtime/thread.h"

namespace kelmora {

Worker::Worker(std::string name)
    : keep_running_(
          asio::require(context_.get_executor(), asio::execution::outstanding_work_t::tracked)),
      thread_(start_thread(std::move(name), [this] { run(); })) {}

Worker::~Worker() {
    stop();
}

void Worker::open() {
    const asio::steady_timer needs_the_loop(context_);
}

void Worker::spawn(Task<> task, OnTaskEnd on_end) {
    ++tasks_;
    spawn_on(executor(), std::move(task), [this, on_end = std::move(on_end)](const auto& failure) {
        --tasks_;
        if (on_end) on_end(failure);
    });
}

void Worker::stop() {
    context_.stop();
    if (thread_.joinable()) thread_.join();
}

void Worker::run() {
    while (!context_.stopped()) {
        try {
            context_.run();
        } catch (...) {
            // A handler ran out of memory. That is its loss, and must not be the process's end.
            continue;
        }
    }
}

}  // namespace kelmora
