#include "runtime/readiness.h"

#include <fcntl.h>
#include <poll.h>

#include <asio/posix/stream_descriptor.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>

#include "base/scope_exit.h"
#include "base/unique_fd.h"

namespace kelmora {

using Descriptor = asio::posix::stream_descriptor;

struct ReadWatch::Registration {
    Registration(const Executor& executor, int fd) : descriptor(executor, fd) {}
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    ~Registration() { descriptor.release(); }

    Descriptor descriptor;
};

ReadWatch::ReadWatch(const Executor& executor, int fd, const CancellationToken& token)
    : registration_(std::make_shared<Registration>(executor, fd)),
      token_(token),
      subscription_(token, [executor, weak = std::weak_ptr(registration_)] {
          asio::post(executor, [weak] {
              if (const auto registration = weak.lock()) registration->descriptor.cancel();
          });
      }) {}

Task<bool> ReadWatch::readable() {
    if (token_.cancelled()) co_return false;
    asio::error_code shown_by_the_next_read;
    co_await registration_->descriptor.async_wait(
        Descriptor::wait_read, asio::redirect_error(asio::use_awaitable, shown_by_the_next_read));
    co_return !token_.cancelled();
}

Task<OsResult<void>> writable(int fd) {
    // The wait is on a copy. A descriptor that was once watched for output stays so, and would
    // wake its reader after every later send.
    const UniqueFd copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!copy) co_return os_failure();

    Descriptor descriptor(co_await asio::this_coro::executor);
    const ScopeExit unwatch([&] { descriptor.release(); });
    asio::error_code error;
    descriptor.assign(copy.get(), error);
    if (!error) {
        co_await descriptor.async_wait(Descriptor::wait_write,
                                       asio::redirect_error(asio::use_awaitable, error));
    }
    if (error) co_return os_failure(error.value());
    co_return OsResult<void>();
}

OsResult<void> block_until_writable(int fd) {
    pollfd wanted{fd, POLLOUT, 0};
    if (retry_interrupted([&] { return ::poll(&wanted, 1, -1); }) < 0) return os_failure();
    return {};
}

}  // namespace kelmora
