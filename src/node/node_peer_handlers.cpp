#include "node/node_peer_handlers.h"

#include "node/hello.h"

namespace kelmora {
namespace {

constexpr Logger logger{"kelmora_p2p::node::inner"};
constexpr Logger peer_logger{"kelmora_p2p::peer::node_peer"};

std::uint64_t whole_millis(Micros age) {
    return age.count() / 1000;
}

Replies answer_relayed_hello(const Arrival& arrival, const PublicHeader& header, Bytes ack) {
    logger.trace("Received relayed HELLO from super peer, not creating new path",
                 field("src", arrival.src), field("hop_count", header.hop_count()));
    Replies replies;
    if (arrival.binding != nullptr) {
        replies.udp.push_back({std::move(ack), arrival.src, arrival.binding->socket});
    } else if (arrival.relay_peer == nullptr) {
        logger.warn("Got relayed HELLO, but neither via UDP nor TCP. Should not happen.");
    } else if (auto stream = arrival.relay_peer->tcp_stream()) {
        replies.tcp.push_back({std::move(ack), std::move(stream), arrival.relay_peer->key()});
    } else {
        logger.trace("No TCP connection/stream available to super peer {}",
                     arrival.relay_peer->key());
    }
    return replies;
}

NodeResult<Replies> answer_direct_hello(const NodeInner& node, const Arrival& arrival,
                                        NodePeer& peer, Bytes ack, NodeTime now) {
    Replies replies;
    if (arrival.binding == nullptr) {
        logger.warn("Got unrelayed HELLO from unknown peer. Should not happen.");
        return replies;
    }
    replies.udp.push_back({std::move(ack), arrival.src, arrival.binding->socket});

    const PathKey key{arrival.binding->local_addr, arrival.src};
    if (!has_room(peer.paths) || peer.paths.find(key)) return replies;

    const auto path = std::make_shared<PathCell>();
    path->hello_tx(now);
    peer.paths.try_insert(key, path);
    logger.trace("Try to reach peer via new endpoint observed from received HELLO",
                 field("src", arrival.src));
    auto hello = build_hello(node, peer, now);
    if (!hello) return propagate(hello);
    replies.udp.push_back({std::move(*hello), arrival.src, arrival.binding->socket});
    return replies;
}

/// The super peer that a packet came through, as far as we can tell.
const SuperPeer* relay_of(const NodeInner& node, const Arrival& arrival,
                          const PublicHeader& header) {
    if (header.hop_count() == 0) return nullptr;
    if (arrival.relay_peer != nullptr) return arrival.relay_peer;
    for (const auto& super_peer : node.super_peers) {
        if (super_peer->has_path_to(arrival.src)) return super_peer.get();
    }
    return nullptr;
}

}  // namespace

NodeResult<Replies> on_node_peer_hello(const NodeInner& node, const Arrival& arrival,
                                       NodePeer& peer, const PublicHeader& header,
                                       const HelloNodePeerMessage& hello, NodeTime now) {
    const Span span =
        logger.span("on_node_peer_hello", field("peer", peer.key()), field("src", arrival.src));
    hello.trace(header);

    if (const Micros age = now.since(hello.time); age > node.opts.hello_max_age.micros()) {
        logger.warn("Got too old HELLO");
        return fail(NodeError::HelloTooOld, whole_millis(age));
    }
    if (hello.short_id) peer.set_tx_short_id(hello.short_id);

    logger.trace("Got HELLO. Reply with ACK");
    const auto size = AckMessage::build(arrival.scratch, node.envelope_to(peer), hello.time);
    if (!size) return fail(NodeError::Message, size.error());
    Bytes ack(arrival.scratch.data(), arrival.scratch.data() + *size);

    if (header.hop_count() != 0) return answer_relayed_hello(arrival, header, std::move(ack));
    return answer_direct_hello(node, arrival, peer, std::move(ack), now);
}

NodeResult<> on_node_peer_ack(const NodeInner& node, const Arrival& arrival, NodePeer& peer,
                              const PublicHeader& header, const AckMessage& ack, NodeTime now) {
    const auto src = field("src", arrival.src);
    const Span span = logger.span("on_node_peer_ack", field("peer", peer.key()), src);
    ack.trace(header);

    if (const Micros age = now.since(ack.time); age > node.opts.hello_max_age.micros()) {
        logger.warn("Got too old ACK");
        return fail(NodeError::AckTooOld, whole_millis(age));
    }

    if (const SuperPeer* relay = relay_of(node, arrival, header)) {
        if (const auto path = peer.relay_paths.find(relay)) {
            (*path)->ack_rx(now, ack.time);
            peer_logger.trace("Updated relay path ACK from super peer", src,
                              field("super_peer", relay->key()));
        } else {
            peer_logger.warn("Received relayed ACK from non-super peer {}", relay->key(), src);
        }
    } else if (arrival.binding == nullptr) {
        peer_logger.warn(
            "Received UDP ACK without socket and without relay_peer - this should not happen", src);
    } else if (const auto path = peer.paths.find({arrival.binding->local_addr, arrival.src})) {
        (*path)->ack_rx(now, ack.time);
        peer.update_best_path();
    }
    return {};
}

void on_app(const NodeInner& node, NodePeer& peer, const PublicHeader& header,
            const AppMessage& app) {
    const Span span = logger.span("on_app", field("peer", peer.key()));
    app.trace(header);
    peer.app_rx(node.clock_us());
    deliver_app(node, peer.key(), app.payload);
}

void deliver_app(const NodeInner& node, const PublicKey& sender, ByteView payload) {
    logger.debug("Received APP from {}", sender);
    node.opts.message_sink->deliver(sender, Bytes(payload.begin(), payload.end()));
}

}  // namespace kelmora
