#pragma once

#include <optional>

#include "base/node_time.h"
#include "identity/identity.h"
#include "message/endpoints.h"
#include "message/packet.h"
#include "message/short_header.h"

namespace kelmora::test {

/// A peer that a test drives by hand: it makes the packets that such a peer would send to one node.
class HandPeer {
public:
    HandPeer(Identity own, const PublicKey& node, bool armed = true)
        : id(std::move(own)), recipient(node) {
        if (armed) keys = session_keys_with(id.agreement_keys().value(), node).value();
    }

    const PublicKey& key() const { return id.public_key; }
    const SessionKey* tx_key() const { return keys ? &keys->tx : nullptr; }
    const SessionKey* rx_key() const { return keys ? &keys->rx : nullptr; }

    Bytes packet(MessageType type, BodyFields body) const {
        return build_packet({network_id, key(), id.pow, recipient, tx_key()}, type, body).value();
    }

    Bytes app(ByteView payload) const { return packet(MessageType::APP, {payload}); }
    Bytes ack(NodeTime time) const { return packet(MessageType::ACK, {to_be(time.us)}); }
    Bytes hello(NodeTime time, ShortId short_id = {}) const {
        return packet(MessageType::HELLO, {to_be(time.us), short_id.bytes()});
    }
    Bytes unite(const PublicKey& about, const Endpoints& endpoints) const {
        return packet(MessageType::UNITE, {about.bytes, endpoints_to_bytes(endpoints)});
    }
    Bytes short_app(ShortId short_id, ByteView payload) const {
        return ShortHeader::build(short_id, tx_key(), payload).value();
    }

    Identity id;
    PublicKey recipient;
    NetworkId network_id{1};
    std::optional<SessionKeys> keys;
};

/// The packet as it is after one relay.
inline Bytes relayed(Bytes packet) {
    ++packet.at(PublicHeader::kHopCountOffset);
    return packet;
}

inline Bytes bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

}  // namespace kelmora::test
