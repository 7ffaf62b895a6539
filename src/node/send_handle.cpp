#include "node/send_handle.h"

#include "base/log.h"
#include "message/app.h"

namespace kelmora {
namespace {

constexpr Logger logger{"kelmora_p2p::node::send_handle"};

NodeResult<Bytes> build_app(const NodeInner& node, const PublicKey& recipient,
                            const SendRoute& route, ByteView payload) {
    const SessionKey* tx_key = route.tx_key ? &*route.tx_key : nullptr;
    // No route is made without its key. This is the last door, and worth a lock of its own.
    if (node.opts.arm_messages && tx_key == nullptr) {
        return fail(NodeError::Message, Error(MessageError::TxKeyNotPresent));
    }

    // A relay has to read the recipient, so only a direct packet can do without it.
    const bool is_short = route.is_direct() && route.tx_short_id;
    const std::size_t size = is_short ? ShortHeader::packet_size(payload.size(), tx_key)
                                      : packet_size(payload.size(), tx_key);
    if (size > node.opts.mtu) return fail(NodeError::AppLargerThanMtu, size, node.opts.mtu);

    auto packet = is_short ? ShortHeader::build(route.tx_short_id, tx_key, payload)
                           : AppMessage::build(node.envelope_to(recipient, tx_key), payload);
    if (!packet) return fail(NodeError::Message, packet.error());
    return std::move(*packet);
}

NodeResult<> send_direct(const UdpSocket& socket, const SocketAddr& dst, ByteView packet) {
    const auto sent = socket.blocking_send_to(packet, dst);
    if (!sent) return fail(NodeError::SendDirect, dst, sent.error());
    logger.debug("Sent APP via udp://{}", dst);
    return {};
}

bool send_relayed(const SendRoute& route, ByteView packet) {
    // A route can outlast its connection by a moment, just as the sends that waited on it resume.
    if (route.relay_stream && !route.relay_stream->token().cancelled()) {
        return blocking_send_via_tcp(packet, *route.relay_stream);
    }

    for (const auto& [remote, socket] : route.relay_udp_paths) {
        const auto sent = socket->blocking_send_to(packet, remote);
        if (sent) {
            logger.trace("Relayed APP via super peer {} -> {}", socket->local_addr(), remote);
            return true;
        }
        logger.warn("Failed to relay APP via super peer {} -> {}: {}", socket->local_addr(), remote,
                    sent.error());
    }
    logger.warn("Failed to relay APP via super peer.");
    return false;
}

}  // namespace

NodeResult<SendHandlePtr> SendHandle::create(const NodePtr& node, const PublicKey& recipient) {
    const Span span = logger.span("new", field("peer", recipient));
    logger.trace("Create SendHandle");
    if (recipient == node->opts.id.public_key) return fail(NodeError::SendToSelf);

    auto entry = node->find_or_enter(recipient, std::nullopt);
    if (!entry) return propagate(entry);
    const NodePeer* peer = entry->node_peer();
    if (peer == nullptr) return fail(NodeError::SendHandleForSuperPeer, recipient);

    SendRoute route = node->bindings.read(
        [&](const UdpBindings* all) { return peer->send_route(*all, *node->default_route); });
    return std::make_shared<SendHandle>(node, recipient, std::move(route));
}

NodeResult<> SendHandle::send(ByteView payload) const {
    logger.trace("Send message", field("bytes_len", payload.size()));
    const NodePtr node = node_.load();
    if (!node) return fail(NodeError::SendHandleClosed);
    const auto route = route_.load();

    auto packet = build_app(*node, recipient_, *route, payload);
    if (!packet) return propagate(packet);

    // Even a send that fails shows that the host wants this peer, which gets it probed.
    route->last_app_tx->store(node->clock_us(), std::memory_order_release);

    if (route->is_direct()) return send_direct(*route->direct_socket, *route->direct_addr, *packet);
    if (send_relayed(*route, *packet)) return {};
    return fail(NodeError::RelayFailed, recipient_, route->relay);
}

}  // namespace kelmora
