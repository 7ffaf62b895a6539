#pragma once

#include <condition_variable>
#include <mutex>

namespace kelmora {

/// Lets one thread wait until another says so. Unlike a `std::promise` it never allocates, and the
/// waiter may destroy it as soon as it has woken.
class Latch {
public:
    void open() {
        const std::scoped_lock lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }

    void wait() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

}  // namespace kelmora
