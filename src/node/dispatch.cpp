#include "node/dispatch.h"

#include "node/node_peer_handlers.h"
#include "node/super_peer_handlers.h"

namespace kelmora {
namespace {

constexpr Logger logger{"kelmora_p2p::node::inner"};

using Packet = PublicHeader::Parsed;

/// The flag is the sender's word, so it only has to agree with what we expect: otherwise a forger
/// could switch authentication off, or have ciphertext taken for a payload.
template <class Message>
NodeResult<Message> read_body(const Packet& packet, const Keyring& sender) {
    const SessionKey* rx_key = sender.rx_key();
    if (packet.header.armed() != (rx_key != nullptr)) {
        return fail(rx_key != nullptr ? NodeError::UnarmedWhereArmedExpected
                                      : NodeError::ArmedWhereUnarmedExpected);
    }
    const auto message = Message::parse(packet.body, packet.header, rx_key);
    if (!message) return fail(NodeError::Message, message.error());
    return *message;
}

NodeResult<Replies> from_node_peer(NodeInner& node, const Packet& packet, const Arrival& arrival,
                                   NodePeer& peer) {
    const PublicHeader& header = packet.header;
    if (peer.check_pow(header.pow(), node.opts.min_pow_difficulty) != PowState::Valid) {
        return fail(NodeError::InvalidPow);
    }

    switch (header.type()) {
        case MessageType::APP: {
            auto app = read_body<AppMessage>(packet, peer);
            if (!app) return propagate(app);
            on_app(node, peer, header, *app);
            return {};
        }
        case MessageType::HELLO: {
            auto hello = read_body<HelloNodePeerMessage>(packet, peer);
            if (!hello) return propagate(hello);
            return on_node_peer_hello(node, arrival, peer, header, *hello, node.now_us());
        }
        case MessageType::ACK: {
            auto ack = read_body<AckMessage>(packet, peer);
            if (!ack) return propagate(ack);
            auto handled = on_node_peer_ack(node, arrival, peer, header, *ack, node.now_us());
            if (!handled) return propagate(handled);
            return {};
        }
        case MessageType::UNITE: return fail(NodeError::UnexpectedMessageType, header.type());
    }
    return fail(NodeError::InvalidMessageType);
}

NodeResult<Replies> from_super_peer(NodeInner& node, const Packet& packet, const Arrival& arrival,
                                    SuperPeer& peer) {
    const PublicHeader& header = packet.header;
    switch (header.type()) {
        case MessageType::ACK: {
            auto ack = read_body<AckMessage>(packet, peer);
            if (!ack) return propagate(ack);
            on_super_peer_ack(node, arrival, peer, header, *ack, node.now_us());
            return {};
        }
        case MessageType::UNITE: {
            if (!node.opts.process_unites) {
                logger.trace("Ignoring unite message");
                return {};
            }
            auto unite = read_body<UniteMessage>(packet, peer);
            if (!unite) return propagate(unite);
            return on_unite(node, header, *unite, node.now_us());
        }
        case MessageType::APP:
        case MessageType::HELLO: return fail(NodeError::UnexpectedMessageType, header.type());
    }
    return fail(NodeError::InvalidMessageType);
}

NodeResult<Replies> process_public(NodeInner& node, MutableBytes bytes, const Arrival& arrival) {
    const auto packet = PublicHeader::parse(bytes);
    if (!packet) return fail(NodeError::Message, packet.error());

    const PublicHeader& header = packet->header;
    if (header.network_id() != node.network_id) {
        return fail(NodeError::OtherNetwork, header.network_id());
    }
    if (header.recipient() != node.opts.id.public_key) return fail(NodeError::InvalidRecipient);

    auto sender = node.find_or_enter(header.sender(), header.pow());
    if (!sender) return propagate(sender);
    if (NodePeer* peer = sender->node_peer()) return from_node_peer(node, *packet, arrival, *peer);
    return from_super_peer(node, *packet, arrival, *sender->super_peer());
}

NodeResult<Replies> process_short(const NodeInner& node, MutableBytes packet,
                                  const PublicKey& sender) {
    const auto entry = node.peers.find(sender);
    NodePeer* peer = entry ? entry->node_peer() : nullptr;
    if (peer == nullptr) {
        logger.warn("Drop package with short header we no longer can match to a peer");
        return fail(NodeError::ShortIdAfterPeerRemoval);
    }

    const auto payload = ShortHeader::parse(packet, peer->rx_key());
    if (!payload) return fail(NodeError::Message, payload.error());
    peer->app_rx(node.clock_us());
    deliver_app(node, sender, *payload);
    return {};
}

}  // namespace

NodeResult<Replies> process_packet(NodeInner& node, MutableBytes packet, const Arrival& arrival) {
    if (packet.size() >= ShortHeader::kSize) {
        const ShortId id = ShortId::from(packet.first<ShortHeader::kSize>());
        if (const auto sender = node.rx_short_ids.find(id)) {
            return process_short(node, packet, *sender);
        }
    }
    return process_public(node, packet, arrival);
}

}  // namespace kelmora
