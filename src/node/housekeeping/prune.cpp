#include "node/housekeeping/prune.h"

#include "base/log.h"

namespace kelmora {
namespace {

constexpr Logger logger{"kelmora_p2p::node::housekeeping"};

void prune_short_ids(NodeInner& node) {
    const auto former_owners = node.rx_short_ids.sweep([&](const PublicKey& key) {
        const auto entry = node.peers.find(key);
        const NodePeer* peer = entry ? entry->node_peer() : nullptr;
        return peer != nullptr ? peer->rx_short_id() : ShortId{};
    });
    for (const PublicKey& key : former_owners) {
        logger.trace("Remove rx short id from peer {} that is not longer in my peer list", key);
    }
}

bool is_dispensable(const NodeInner& node, const NodePeer& peer, NodeTime now) {
    // Wraps when the clock was set back, so that such a peer is not shielded until it catches up.
    const Micros age(now.us - peer.created_at().us);
    return age >= node.opts.hello_timeout.micros() &&
           (!peer.reachable(now, node.opts.hello_timeout) || peer.is_idle(now)) &&
           !node.send_handles.contains_send_handle(peer.key());
}

}  // namespace

void prune_peers(NodeInner& node, NodeTime now) {
    prune_short_ids(node);
    node.peers.erase_if([&](const PublicKey&, const Peer& peer) {
        return peer.node_peer() != nullptr && is_dispensable(node, *peer.node_peer(), now);
    });
}

}  // namespace kelmora
