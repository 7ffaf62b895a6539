#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "message/public_header.h"
#include "net/local_addrs.h"
#include "net/udp_binding.h"
#include "node/error.h"
#include "node/opts.h"
#include "node/send_handle_registry.h"
#include "peer/peer.h"
#include "peer/short_id_index.h"
#include "runtime/cancellation.h"

namespace kelmora {

using SuperPeers = std::vector<std::shared_ptr<SuperPeer>>;

/// The state that a node's tasks and its host's threads share. Only `send_handles` has a lock.
class NodeInner {
public:
    /// There is at least one super peer, and no two have the same key.
    NodeInner(NodeOpts options, std::optional<AgreementKeyPair> agreement_keys,
              SuperPeers all_super_peers, UdpBindings bound, std::uint16_t port,
              CancellationToken token);

    /// Reads the wall clock, and sets the node's clock to it.
    NodeTime now_us();

    /// The last reading, which is all that payloads need.
    NodeTime clock_us() const { return clock_us_.load(std::memory_order_acquire); }

    /// From this node to `peer`, armed if there are keys.
    Envelope envelope_to(const Keyring& peer) const {
        return envelope_to(peer.key(), peer.tx_key());
    }
    Envelope envelope_to(const PublicKey& recipient, const SessionKey* tx_key) const {
        return {network_id, opts.id.public_key, opts.id.pow, recipient, tx_key};
    }

    /// The entry for `key`, which is made a node peer if there is none. `pow` is what a packet of
    /// its claims, and none for a recipient not yet heard from. A failure enters nothing.
    NodeResult<Peer> find_or_enter(const PublicKey& key, std::optional<ProofOfWork> pow);

    const NodeOpts opts;
    const NetworkId network_id;
    const std::uint16_t udp_port;
    const CancellationToken root_token;

    /// These are in `peers` too. They are never removed, so plain pointers to them are safe.
    const SuperPeers super_peers;

    /// The relay for a node peer that has no better one.
    std::atomic<const SuperPeer*> default_route;

    PeerMap peers;
    ShortIdIndex rx_short_ids;
    AtomicCell<const UdpBindings> bindings;
    SendHandleRegistry send_handles;

    /// The last listing that succeeded: the bind's if it made one, and from then on housekeeping's.
    std::vector<LocalAddr> local_addrs;

private:
    const std::optional<AgreementKeyPair> agreement_;  // Present exactly when arming is on.
    std::atomic<NodeTime> clock_us_{NodeTime::wall_clock()};
};

using NodePtr = std::shared_ptr<NodeInner>;

}  // namespace kelmora
