#include "peer/path.h"

#include <algorithm>
#include <numeric>

#include "base/log.h"

namespace kelmora {
namespace {

constexpr Logger logger{"kelmora_p2p::peer::path"};

}  // namespace

std::optional<Micros> Path::median_latency() const {
    if (sample_count == 0) return std::nullopt;
    auto sorted = latencies;
    std::fill(sorted.begin() + sample_count, sorted.end(), Micros::max());
    std::ranges::sort(sorted);
    const Micros lower = sorted[(sample_count - 1) / 2];
    const Micros upper = sorted[sample_count / 2];
    return Micros(std::midpoint(lower.count(), upper.count()));
}

bool Path::is_stale(NodeTime now, Millis hello_timeout) const {
    return unanswered_hello_since && now.since(*unanswered_hello_since) > hello_timeout.micros();
}

bool Path::is_reachable(NodeTime now, Millis hello_timeout) const {
    return last_ack_rx && now.since(*last_ack_rx) <= hello_timeout.micros();
}

void PathCell::ack_rx(NodeTime now, NodeTime hello_time) {
    const Micros sample = now.since(hello_time);
    logger.trace("ack_rx: update path", field("unanswered_hello_since", 0),
                 field("new_lat", sample.count()));

    Path next = load();
    std::ranges::rotate(next.latencies, next.latencies.end() - 1);
    next.latencies.front() = sample;
    next.sample_count = std::min(next.sample_count + 1, Path::kMaxSamples);
    next.unanswered_hello_since.reset();
    next.last_ack_rx = now;
    current_.store(std::make_shared<const Path>(next));
}

void PathCell::hello_tx(NodeTime now) {
    for (;;) {
        const auto before = current_.load();
        if (before->unanswered_hello_since) return logger.trace("hello_tx: do not update path");

        // Not a plain store, which would undo an ACK that came in just now.
        Path next = *before;
        next.unanswered_hello_since = now;
        if (current_.replace(before, std::make_shared<const Path>(next))) break;
    }
    logger.trace("hello_tx: update path", field("unanswered_hello_since", now));
}

std::string to_string(const PathKey& key) {
    return fmt::format("{} -> {}", key.local, key.remote);
}

}  // namespace kelmora
