#pragma once

#include <coroutine>
#include <memory>
#include <optional>

#include "base/os_error.h"
#include "runtime/cancellation.h"
#include "runtime/worker.h"

namespace kelmora {

class Watched;

/// Lets one task wait for input on a descriptor, or for a token. The descriptor and the worker must
/// outlive the watch.
class ReadWatch {
public:
    /// No `Task`, whose frame would be an allocation for every wake-up.
    struct Readable {
        bool await_ready() const { return watch.token_.cancelled(); }
        void await_suspend(std::coroutine_handle<> task) const;
        bool await_resume() const { return !watch.token_.cancelled(); }

        ReadWatch& watch;
    };

    /// Throws `std::system_error` when the event loop will not take the descriptor.
    ReadWatch(Worker& worker, int fd, CancellationToken token);

    /// Where the task has to run.
    Worker& worker() const;

    /// False once the token is cancelled, even when there is input. Always passes through the
    /// event loop, so a task that awaits this between bounded bits of work starves nobody.
    Readable readable() { return {*this}; }

private:
    std::shared_ptr<Watched> watched_;
    CancellationToken token_;
    // Made at the first wait. Until then the worker has no part in the watch, so any thread may
    // destroy it.
    std::optional<CancellationToken::Subscription> subscription_;
};

/// Waits until the descriptor takes output or has failed. Any number of tasks may, on any worker.
Task<OsResult<void>> writable(int fd);

/// The same for a host's thread.
OsResult<void> block_until_writable(int fd);

}  // namespace kelmora
