#pragma once

#include <stdexcept>

#include "base/node_time.h"
#include "message/public_header.h"
#include "message/short_header.h"
#include "support/vectors.h"

/// The packets in tests/data, and what went into them.
namespace kelmora::test {

inline constexpr NetworkId kKnownNetwork{-2};
inline constexpr NodeTime kKnownTime{1'700'000'000'123'456};
inline constexpr ShortId kKnownShortId{0xa1b2c3d4};
inline constexpr auto kKnownPayload =
    std::to_array<std::uint8_t>({'h', 'e', 'l', 'l', 'o', ',', ' ', 'b', 'o', 'b'});

/// `form` is "plain" or "armed".
inline Bytes known_packet(std::string_view message, std::string_view form) {
    for (const VectorRow& row : read_vectors("packets.txt")) {
        if (row[0] == message && row[1] == form) return unhex(row[2]);
    }
    throw std::runtime_error(fmt::format("no {} {} packet", form, message));
}

/// One direction between two known identities.
struct Link {
    Link(std::string_view sender, std::string_view recipient)
        : from(known_identity(sender)),
          to(known_identity(recipient)),
          tx_key(session_keys_with(from.agreement_keys().value(), to.public_key).value().tx),
          rx_key(session_keys_with(to.agreement_keys().value(), from.public_key).value().rx) {}

    Envelope plain() const { return {kKnownNetwork, from.public_key, from.pow, to.public_key, {}}; }
    Envelope armed() const {
        Envelope envelope = plain();
        envelope.tx_key = &tx_key;
        return envelope;
    }

    Identity from;
    Identity to;
    SessionKey tx_key;
    SessionKey rx_key;
};

}  // namespace kelmora::test
