#pragma once

#include <memory>

#include "base/os_error.h"
#include "runtime/cancellation.h"
#include "runtime/worker.h"

namespace kelmora {

class Watched;

/// Lets one task wait for input on a descriptor, which must outlive the watch, or for a token.
class ReadWatch {
public:
    /// Throws `std::system_error` when the event loop will not take the descriptor.
    ReadWatch(Worker& worker, int fd, const CancellationToken& token);

    /// False once the token is cancelled, even when there is input. Always passes through the
    /// event loop, so a task that calls this between bounded bits of work starves nobody.
    Task<bool> readable();

private:
    std::shared_ptr<Watched> watched_;
    CancellationToken token_;
    CancellationToken::Subscription subscription_;
};

/// Waits until the descriptor takes output or has failed. Any number of tasks may, on any worker.
Task<OsResult<void>> writable(int fd);

/// The same for a host's thread.
OsResult<void> block_until_writable(int fd);

}  // namespace kelmora
