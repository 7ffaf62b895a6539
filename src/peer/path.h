#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "base/atomic_cell.h"
#include "base/node_time.h"
#include "net/socket_addr.h"

namespace kelmora {

/// What is known of one way to a peer, at one instant.
struct Path {
    static constexpr std::size_t kMaxSamples = 5;

    std::optional<Micros> median_latency() const;

    /// A HELLO has gone unanswered for longer than the timeout.
    bool is_stale(NodeTime now, Millis hello_timeout) const;

    /// An ACK came no longer than the timeout ago.
    bool is_reachable(NodeTime now, Millis hello_timeout) const;

    std::optional<NodeTime> unanswered_hello_since;
    std::optional<NodeTime> last_ack_rx;
    std::array<Micros, kMaxSamples> latencies{};  ///< Newest first.
    std::size_t sample_count = 0;
};

/// The current `Path` of one way. Any thread may read it or record on it.
class PathCell {
public:
    Path load() const { return *current_.load(); }

    /// Records an ACK that echoes `hello_time`. It answers every HELLO that was pending.
    void ack_rx(NodeTime now, NodeTime hello_time);

    /// Records a HELLO, unless an older one is still unanswered.
    void hello_tx(NodeTime now);

private:
    AtomicCell<const Path> current_{std::make_shared<const Path>()};
};

struct PathKey {
    friend bool operator==(const PathKey&, const PathKey&) = default;

    SocketAddr local;
    SocketAddr remote;
};

std::string to_string(const PathKey& key);

using PathPtr = std::shared_ptr<PathCell>;

}  // namespace kelmora
