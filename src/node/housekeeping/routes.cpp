#include "node/housekeeping/routes.h"

#include "base/cheapest.h"
#include "base/log.h"
#include "node/send_handle.h"

namespace kelmora {
namespace {

constexpr Logger logger{"kelmora_p2p::node::housekeeping"};

SendRoute fresh_route(const NodeInner& node, const SendHandle& handle) {
    const auto bindings = node.bindings.load();
    const auto entry = node.peers.find(handle.recipient());
    if (const NodePeer* peer = entry ? entry->node_peer() : nullptr) {
        const SuperPeer& relay = peer->best_relay();
        logger.trace("Update send handle for peer {} with best super peer {}", peer->key(),
                     relay.key());
        return peer->send_route(*bindings, relay);
    }

    // The peer was pruned under its handle. The key follows from the two identities, so it holds.
    SendRoute route = node.default_route.load()->relay_route(*bindings);
    route.tx_key = handle.route()->tx_key;
    route.last_app_tx = std::make_shared<std::atomic<NodeTime>>();
    return route;
}

}  // namespace

void update_default_route(NodeInner& node, NodeTime now) {
    Cheapest<const SuperPeer*, Micros> nearest;
    node.peers.for_each([&](const PublicKey& key, const Peer& peer) {
        const Span span = logger.span<LogLevel::Trace>("peer", field("peer", key));
        if (const SuperPeer* super_peer = peer.super_peer()) {
            nearest.offer(super_peer, super_peer->relay_latency(now, node.opts.hello_timeout));
        }
    });
    if (const auto& winner = nearest.winner()) node.default_route = *winner;
}

void update_send_handles(NodeInner& node) {
    node.send_handles.erase_dead();
    node.send_handles.for_each_live(
        [&](SendHandle& handle) { handle.set_route(fresh_route(node, handle)); });
}

}  // namespace kelmora
