#include "runtime/interval.h"

namespace kelmora {
namespace {

Deadline saturating_add(Deadline start, Micros period) {
    const auto room = std::chrono::duration_cast<Micros>(Deadline::max() - start);
    if (period >= room) return Deadline::max();
    return start + std::chrono::duration_cast<Deadline::duration>(period);
}

}  // namespace

Interval::Interval(Millis period, const CancellationToken& token)
    : period_(period.micros()),
      token_(token),
      interruption_(Worker::current()),
      subscription_(token, [sender = interruption_.sender()] { sender.send({}); }) {}

Task<bool> Interval::tick() {
    if (!token_.cancelled()) co_await interruption_.receive_until(next_);
    next_ = saturating_add(next_, period_);
    co_return !token_.cancelled();
}

}  // namespace kelmora
