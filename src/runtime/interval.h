#pragma once

#include <chrono>
#include <variant>

#include "base/node_time.h"
#include "runtime/cancellation.h"
#include "runtime/mailbox.h"

namespace kelmora {

/// Ticks at once, and then at whole multiples of its period. Overdue ticks are not dropped: they
/// come back to back until the schedule has caught up.
class Interval {
public:
    Interval(Millis period, const CancellationToken& token);

    /// False once the token is cancelled, even when a tick is due.
    Task<bool> tick();

private:
    Micros period_;
    Deadline next_ = std::chrono::steady_clock::now();
    CancellationToken token_;
    Mailbox<std::monostate> interruption_;
    CancellationToken::Subscription subscription_;
};

}  // namespace kelmora
