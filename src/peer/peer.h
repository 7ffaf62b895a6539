#pragma once

#include <memory>
#include <variant>

#include "base/concurrent_map.h"
#include "peer/node_peer.h"
#include "peer/super_peer.h"

namespace kelmora {

/// A peer of either kind, which it keeps alive. Its kind never changes.
class Peer {
public:
    explicit Peer(std::shared_ptr<NodePeer> peer) : peer_(std::move(peer)) {}
    explicit Peer(std::shared_ptr<SuperPeer> peer) : peer_(std::move(peer)) {}

    /// Null for the other kind.
    NodePeer* node_peer() const { return get<NodePeer>(); }
    SuperPeer* super_peer() const { return get<SuperPeer>(); }

private:
    template <class Kind>
    Kind* get() const {
        const auto* peer = std::get_if<std::shared_ptr<Kind>>(&peer_);
        return peer != nullptr ? peer->get() : nullptr;
    }

    std::variant<std::shared_ptr<NodePeer>, std::shared_ptr<SuperPeer>> peer_;
};

using PeerMap = ConcurrentMap<PublicKey, Peer, PublicKeyHash>;

}  // namespace kelmora
