#include "node/super_peer_handlers.h"

#include "message/endpoints.h"
#include "node/hello.h"

namespace kelmora {
namespace {

constexpr Logger logger{"kelmora_p2p::node::inner"};
constexpr Logger peer_logger{"kelmora_p2p::peer::super_peer"};

NodeResult<> probe(const NodeInner& node, NodePeer& peer, const SocketAddr& remote, NodeTime now,
                   Replies& replies) {
    const auto bindings = node.bindings.load();
    for (const auto& binding : *bindings) {
        if (binding->local_addr.family() != remote.family()) {
            logger.trace(
                "Skipping endpoint candidate {} because it's not in the same ip family as {}",
                remote, binding->local_addr, field("peer", peer.key()));
            continue;
        }
        logger.trace("Try to reach peer via new endpoint retrieved from UNITE: {}", remote);
        auto hello = build_hello(node, peer, now);
        if (!hello) return propagate(hello);
        replies.udp.push_back({std::move(*hello), remote, binding->socket});

        const auto path = std::make_shared<PathCell>();
        path->hello_tx(now);
        peer.paths.try_insert({binding->local_addr, remote}, path);
    }
    return {};
}

}  // namespace

void on_super_peer_ack(const NodeInner& node, const Arrival& arrival, SuperPeer& peer,
                       const PublicHeader& header, const AckMessage& ack, NodeTime now) {
    const Span span = logger.span("on_super_peer_ack", field("peer", peer.key()));
    ack.trace(header);

    if (arrival.binding == nullptr) {
        peer_logger.trace("Got ACK via TCP");
        if (const auto tcp = peer.tcp_path()) tcp->path.ack_rx(now, ack.time);
        return;
    }

    peer_logger.trace("Got ACK via UDP");
    const PathKey key{arrival.binding->local_addr, arrival.src};
    if (!has_room(peer.paths) && !peer.paths.find(key)) return;
    const auto [path, is_new] = peer.paths.try_insert(key, std::make_shared<PathCell>());
    if (is_new) {
        peer_logger.trace("ACK received via unknown path {}. Create new path", key);
    } else {
        peer_logger.trace("ACK received via know path {}", key);
    }
    path->ack_rx(now, ack.time);
    peer.update_best_path(now, node.opts.hello_timeout);
}

NodeResult<Replies> on_unite(const NodeInner& node, const PublicHeader& header,
                             const UniteMessage& unite, NodeTime now) {
    const Span span = logger.span("on_unite", field("peer", unite.address));
    unite.trace(header);

    Replies replies;
    const auto entry = node.peers.find(unite.address);
    NodePeer* peer = entry ? entry->node_peer() : nullptr;
    if (peer == nullptr) return replies;

    logger.trace("Clearing all existing UDP paths due to UNITE message",
                 field("peer", peer->key()));
    peer->clear_paths();
    for (const Endpoint& endpoint : endpoints_from_bytes(unite.endpoints)) {
        auto probed = probe(node, *peer, {endpoint.ip(), endpoint.port}, now, replies);
        if (!probed) return propagate(probed);
    }
    return replies;
}

}  // namespace kelmora
