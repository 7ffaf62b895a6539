#include "runtime/readiness.h"

#include <fcntl.h>
#include <poll.h>

#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>

#include "base/unique_fd.h"
#include "runtime/completion.h"

namespace kelmora {

/// A descriptor's place in an event loop. It does not own the descriptor.
class Watched {
public:
    Watched(Worker& worker, int fd) : worker_(worker), descriptor_(worker.context(), fd) {
        ++worker_.watch_count_;
    }
    Watched(const Watched&) = delete;
    Watched& operator=(const Watched&) = delete;
    ~Watched() {
        descriptor_.release();
        --worker_.watch_count_;
    }

    Worker& worker() const { return worker_; }

    /// Also ends when the descriptor has failed, which the next read or write will tell.
    auto until(asio::posix::descriptor_base::wait_type ready) {
        return Completion(
            [=, this](auto resume) { descriptor_.async_wait(ready, std::move(resume)); });
    }

    void interrupt() { descriptor_.cancel(); }

private:
    Worker& worker_;
    asio::posix::stream_descriptor descriptor_;
};

ReadWatch::ReadWatch(Worker& worker, int fd, CancellationToken token)
    : watched_(std::make_shared<Watched>(worker, fd)), token_(std::move(token)) {}

Worker& ReadWatch::worker() const {
    return watched_->worker();
}

void ReadWatch::Readable::await_suspend(std::coroutine_handle<> task) const {
    if (!watch.subscription_) {
        watch.subscription_.emplace(
            watch.token_, [&worker = watch.worker(), weak = std::weak_ptr(watch.watched_)] {
                worker.post([weak] {
                    if (const auto watched = weak.lock()) watched->interrupt();
                });
            });
    }
    watch.watched_->until(asio::posix::descriptor_base::wait_read).await_suspend(task);
}

Task<OsResult<void>> writable(int fd) {
    // The wait is on a copy. A descriptor that was once watched for output stays so, and would
    // wake its reader after every later send.
    const UniqueFd copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!copy) co_return os_failure();

    try {
        Watched watched(Worker::current(), copy.get());
        co_await watched.until(asio::posix::descriptor_base::wait_write);
    } catch (const std::system_error& refused) {
        co_return os_failure(refused.code().value());
    }
    co_return OsResult<void>();
}

OsResult<void> block_until_writable(int fd) {
    pollfd wanted{fd, POLLOUT, 0};
    if (retry_interrupted([&] { return ::poll(&wanted, 1, -1); }) < 0) return os_failure();
    return {};
}

}  // namespace kelmora
