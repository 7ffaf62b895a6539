#include "node/housekeeping/node_peer.h"

#include "node/hello.h"

namespace kelmora {
namespace {

constexpr Logger logger{"kelmora_p2p::node::housekeeping"};

Task<> send_direct(const NodeInner& node, const PathKey& key, ByteView hello) {
    const auto socket = udp_socket_for(*node.bindings.load(), key.local);
    if (!socket) {
        logger.warn("No udp socket found for path {}", key);
        co_return;
    }
    const auto sent = co_await socket->send_to(hello, key.remote);
    if (sent) {
        logger.trace("Sent HELLO to node peer via {}.", key);
    } else {
        logger.warn("Failed to send HELLO to node peer via {}: {}", key, sent.error());
    }
}

Task<> send_relayed_over_udp(const NodeInner& node, const SuperPeer& relay, ByteView hello) {
    const auto best = relay.best_path();
    if (!best) {
        logger.warn("No UDP path available to super peer {}", relay.key());
        co_return;
    }
    const PathKey& path = best->first;
    const auto socket = udp_socket_for(*node.bindings.load(), path.local);
    if (!socket) {
        logger.warn("No UDP socket found for path local_addr={} for super peer {}", path.local,
                    relay.key());
        co_return;
    }
    const auto sent = co_await socket->send_to(hello, path.remote);
    if (sent) {
        logger.trace("Sent relayed HELLO to node peer via super peer {} UDP local_addr={}",
                     relay.key(), path.local);
    } else {
        logger.warn("Failed to send relayed HELLO via super peer {} UDP local_addr={}: {}",
                    relay.key(), path.local, sent.error());
    }
}

Task<> send_relayed(const NodeInner& node, const SuperPeer& relay, ByteView hello) {
    if (const auto stream = relay.tcp_stream()) {
        if (send_via_tcp(hello, *stream)) {
            logger.trace("Sent relayed HELLO to node peer via super peer TCP {}", relay.key());
        }
    } else {
        logger.trace("No TCP connection/stream available to super peer {}", relay.key());
        co_await send_relayed_over_udp(node, relay, hello);
    }
}

Task<NodeResult<>> probe_directly(const NodeInner& node, NodePeer& peer, NodeTime now) {
    const auto paths = peer.paths.snapshot();
    for (const auto& [key, path] : paths) {
        logger.trace("Contact peer via endpoint to test reachability/maintain link: {}", key);
        auto hello = build_hello(node, peer, now);
        if (!hello) co_return propagate(hello);
        path->hello_tx(now);
        co_await send_direct(node, key, *hello);
    }
    co_return NodeResult<>();
}

Task<NodeResult<>> probe_through_relays(const NodeInner& node, NodePeer& peer, NodeTime now) {
    for (const auto& relay : node.super_peers) {
        auto hello = build_hello(node, peer, now);
        if (!hello) co_return propagate(hello);
        peer.relay_paths.try_insert(relay.get(), std::make_shared<PathCell>()).value->hello_tx(now);
        co_await send_relayed(node, *relay, *hello);
    }
    co_return NodeResult<>();
}

Task<NodeResult<>> probe(NodeInner& node, NodePeer& peer) {
    const NodeTime now = node.now_us();
    peer.remove_stale_paths(now, node.opts.hello_timeout);
    auto probed = co_await probe_directly(node, peer, now);
    if (!probed) co_return probed;

    if (peer.reachable(now, node.opts.hello_timeout)) {
        logger.trace("Reachable direct paths available, cleared relay paths.");
        peer.relay_paths.clear();
        co_return NodeResult<>();
    }
    logger.trace(
        "No reachable path to peer, attempting to establish relay path through super peers");
    co_return co_await probe_through_relays(node, peer, now);
}

}  // namespace

Task<NodeResult<>> node_peer_housekeeping(NodeInner& node, NodePeer& peer, NodeTime now) {
    const SuperPeer& default_route = *node.default_route;
    if (!peer.rx_short_id()) peer.set_rx_short_id(node.rx_short_ids.claim(peer.key()).id());

    for (const auto& [key, path] : remove_unbound_paths(peer.paths, *node.bindings.load())) {
        logger.trace("Remove UDP path without corresponding binding", field("path", key));
    }

    if (peer.is_idle(now)) {
        logger.trace("No app traffic");
        peer.clear_paths();
        peer.clear_app_counters();
    } else {
        logger.trace("We have app traffic");
        auto probed = co_await probe(node, peer);
        if (!probed) co_return probed;
    }

    peer.update_best_relay(now, node.opts.hello_timeout, default_route);
    if (!peer.reachable(now, node.opts.hello_timeout)) {
        // It may have forgotten us, and with us the id. The public header always works.
        logger.trace("Node is not directly reachable.");
        if (peer.tx_short_id()) peer.set_tx_short_id({});
    }
    co_return NodeResult<>();
}

}  // namespace kelmora
