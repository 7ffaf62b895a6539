#include "node/housekeeping/super_peer.h"

#include "message/hello.h"
#include "node/tcp_connector.h"

namespace kelmora {
namespace {

constexpr Logger logger{"kelmora_p2p::node::housekeeping"};

void connect_if_needed(Runtime& runtime, const NodePtr& node, SuperPeer& peer, NodeTime now) {
    if (peer.tcp_connection_needed(now, node->opts.hello_timeout, node->opts.enforce_tcp)) {
        logger.trace("Establish TCP connection");
        spawn_tcp_connector(runtime, node, peer, now);
    } else {
        logger.trace("No TCP connection establishment condition met (it might exist already)");
    }
}

void disconnect_if_udp_works(const NodeOpts& opts, const SuperPeer& peer, NodeTime now) {
    const auto tcp = peer.tcp_path();
    if (opts.enforce_tcp || !tcp) return;
    if (any_reachable(peer.paths, now, opts.hello_timeout)) {
        logger.trace(
            "TCP connection not longer required as a reachable UDP path has become available.");
        tcp->cancel();
    } else {
        logger.trace(
            "TCP connection still required as no reachable UDP path has become available.");
    }
}

Task<> resolve_again(BlockingPool& pool, SuperPeer& peer) {
    auto addrs = co_await SuperPeer::resolve_hostname(pool, peer.addr());
    if (addrs) {
        peer.set_resolved_addrs(std::move(*addrs));
    } else {
        logger.warn("Failed to update resolved super peer addresses for super peer {}: {}",
                    peer.addr(), addrs.error());
    }
}

Task<> send_over_udp(const NodeInner& node, const SuperPeer& peer, ByteView hello, NodeTime now) {
    logger.trace("Try to reach super peer via UDP");
    const auto paths = peer.paths.snapshot();
    for (const auto& [key, path] : paths) {
        logger.trace("Send via path", field("path", key));
        const auto socket = udp_socket_for(*node.bindings.load(), key.local);
        if (!socket) {
            logger.warn("No UDP socket found", field("path", key));
            continue;
        }
        path->hello_tx(now);
        const auto sent = co_await socket->send_to(hello, key.remote);
        if (sent) {
            logger.trace("UDP send successful", field("path", key));
        } else {
            logger.trace("UDP send error: {}", sent.error(), field("path", key));
        }
    }
}

void send_over_tcp(const SuperPeer& peer, ByteView hello) {
    if (const auto stream = peer.tcp_stream()) {
        logger.trace("TCP path present. Send HELLO via TCP");
        send_via_tcp(hello, *stream);
    } else {
        logger.trace("No TCP path present. Do not send HELLO via TCP");
    }
}

}  // namespace

Task<NodeResult<>> super_peer_housekeeping(Runtime& runtime, const NodePtr& node, SuperPeer& peer,
                                           NodeTime now, const Whereabouts& here) {
    connect_if_needed(runtime, node, peer, now);

    now = node->now_us();
    remove_unbound_paths(peer.paths, *node->bindings.load());
    peer.remove_stale_paths(now, node->opts.hello_timeout, here.local_ips);
    disconnect_if_udp_works(node->opts, peer, now);

    co_await resolve_again(runtime.blocking_pool(), peer);
    peer.add_paths(*node->bindings.load());

    logger.trace("Send HELLO to super peer");
    const auto hello =
        HelloSuperPeerMessage::build(node->envelope_to(peer), now, here.endpoint_candidates);
    if (!hello) co_return fail(NodeError::Message, hello.error());
    co_await send_over_udp(*node, peer, *hello, now);
    send_over_tcp(peer, *hello);
    co_return NodeResult<>();
}

}  // namespace kelmora
