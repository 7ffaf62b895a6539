#pragma once

#include <initializer_list>

#include "message/arming.h"
#include "message/public_header.h"

/// What the builders of all public-header messages share.
namespace kelmora {

/// A plain body, as the pieces that follow each other in it.
using BodyFields = std::initializer_list<ByteView>;

constexpr std::size_t packet_size(std::size_t plain_body_size, const SessionKey* tx_key) {
    return PublicHeader::kSize + ArmedBody::overhead(tx_key) + plain_body_size;
}

/// Writes the header and the body, and arms. `packet` is exactly `packet_size` long.
MessageResult<void> write_packet(MutableBytes packet, const Envelope& envelope, MessageType type,
                                 BodyFields body);

MessageResult<Bytes> build_packet(const Envelope& envelope, MessageType type, BodyFields body);

}  // namespace kelmora
