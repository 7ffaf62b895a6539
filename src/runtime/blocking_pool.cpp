#include "runtime/blocking_pool.h"

#include <system_error>
#include <utility>

#include "runtime/thread.h"

namespace kelmora {
namespace {

/// False, after a pause, when memory has run out.
bool attempt(const BlockingPool::Job& job) {
    try {
        if (!job.abandoned()) job.run();
        return true;
    } catch (const std::bad_alloc&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return false;
    }
}

}  // namespace

bool BlockingPool::submit(Job job) {
    const std::scoped_lock lock(mutex_);
    if (stopped_) return false;

    // This bounds the queue by the number of waiting tasks, however long the threads hang.
    std::erase_if(queue_, [](const Job& queued) { return queued.abandoned(); });

    if (busy_ + queue_.size() >= threads_.size() && threads_.size() < kMaxThreads) {
        threads_.reserve(kMaxThreads);
        try {
            threads_.push_back(start_thread("kelmora-lookup", [this] { work(); }));
        } catch (const std::system_error&) {
            if (threads_.empty()) return false;
        }
    }
    queue_.push_back(std::move(job));
    changed_.notify_one();
    return true;
}

void BlockingPool::stop() {
    {
        const std::scoped_lock lock(mutex_);
        stopped_ = true;
        queue_.clear();
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
}

void BlockingPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
        if (stopped_) return;
        const Job job = std::move(queue_.front());
        queue_.pop_front();
        ++busy_;
        for (bool done = false; !done && !stopped_;) {
            lock.unlock();
            done = attempt(job);
            lock.lock();
        }
        --busy_;
    }
}

}  // namespace kelmora
