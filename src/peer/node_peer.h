#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "message/short_header.h"
#include "peer/keyring.h"
#include "peer/path_map.h"
#include "peer/send_route.h"
#include "peer/super_peer.h"

namespace kelmora {

/// `Invalid` is a verdict on one packet and is never kept: anyone can put a victim's key beside a
/// bad proof of work.
enum class PowState : std::uint8_t { Unchecked, Valid, Invalid };

/// Another ordinary node. Any thread may use it.
class NodePeer : public Keyring {
public:
    /// With no payload either way for this long, a peer is no longer probed.
    static constexpr Millis kIdleLimit{60'000};

    NodePeer(const Keyring& keys, PowState pow_state, ShortId rx_short_id, NodeTime created_at,
             const SuperPeer& default_route)
        : Keyring(keys),
          created_at_(created_at),
          best_relay_(&default_route),
          rx_short_id_(rx_short_id),
          pow_state_(pow_state) {}

    NodeTime created_at() const { return created_at_; }

    PowState pow_state() const { return pow_state_.load(std::memory_order_acquire); }

    /// Judges the proof that a packet carries, unless one has been found valid before.
    PowState check_pow(ProofOfWork pow, std::uint8_t difficulty);

    /// What we want to see in the peer's short headers.
    ShortId rx_short_id() const { return rx_short_id_.load(std::memory_order_acquire); }
    void set_rx_short_id(ShortId id);

    /// What the peer wants to see in ours.
    ShortId tx_short_id() const { return tx_short_id_.load(std::memory_order_acquire); }
    void set_tx_short_id(ShortId id);

    void app_rx(NodeTime now) { last_app_rx_.store(now, std::memory_order_release); }
    bool is_idle(NodeTime now) const;
    void clear_app_counters();

    /// Directly: relay paths do not count.
    bool reachable(NodeTime now, Millis timeout) const {
        return any_reachable(paths, now, timeout);
    }

    void clear_paths();
    void remove_stale_paths(NodeTime now, Millis hello_timeout);

    /// By latency alone: a path that has stopped answering stays best until it is removed.
    void update_best_path();
    std::optional<PathKey> best_path() const;

    void update_best_relay(NodeTime now, Millis hello_timeout, const SuperPeer& default_route);
    const SuperPeer& best_relay() const { return *best_relay_.load(std::memory_order_acquire); }

    SendRoute send_route(const UdpBindings& bindings, const SuperPeer& relay) const;

    PathMap paths;
    CowMap<const SuperPeer*, PathPtr> relay_paths;

private:
    const NodeTime created_at_;
    const std::shared_ptr<std::atomic<NodeTime>> last_app_tx_ =
        std::make_shared<std::atomic<NodeTime>>();
    std::atomic<NodeTime> last_app_rx_;
    AtomicCell<const PathKey> best_path_;
    std::atomic<const SuperPeer*> best_relay_;
    std::atomic<ShortId> rx_short_id_;
    std::atomic<ShortId> tx_short_id_;
    std::atomic<PowState> pow_state_;
};

}  // namespace kelmora
