#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kelmora {

/// Threads for calls that block, such as name lookups. They start as they are needed, so one call
/// that hangs holds up no other.
class BlockingPool {
public:
    static constexpr std::size_t kMaxThreads = 16;

    struct Job {
        /// Is run again if memory runs out, as its task would otherwise wait for ever.
        std::function<void()> run;
        std::function<bool()> abandoned;  ///< Whether nobody waits for it any more.
    };

    BlockingPool() = default;
    BlockingPool(const BlockingPool&) = delete;
    BlockingPool& operator=(const BlockingPool&) = delete;
    ~BlockingPool() { stop(); }

    /// False when the pool has no thread and cannot start one.
    [[nodiscard]] bool submit(Job job);

    /// Drops the jobs that wait, and waits for those that run: they cannot be interrupted.
    void stop();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    std::vector<std::thread> threads_;
    std::size_t busy_ = 0;
    bool stopped_ = false;
};

}  // namespace kelmora
