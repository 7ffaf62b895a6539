/*
 * Reads and writes the fixed header at the front of a packet. Builders fill it through write;
 * receivers call parse, which splits a packet into a header view and the body, and then open,
 * which disarms that body with the header's own bytes as associated data.
 */
#include "message/public_header.h"

#include "message/arming.h"

namespace kelmora {

std::string to_string(const MagicNumber& magic) {
    return fmt::format("MagicNumber({})", Listed(magic.bytes));
}

std::string_view to_string(MessageType type) {
    switch (type) {
        case MessageType::ACK: return "ACK";
        case MessageType::APP: return "APP";
        case MessageType::HELLO: return "HELLO";
        case MessageType::UNITE: return "UNITE";
    }
    return "ERROR";
}

MessageResult<PublicHeader::Parsed> PublicHeader::parse(MutableBytes packet) {
    if (packet.size() < kSize) return fail(MessageError::PublicHeaderConversion, kSizeError);
    if (const auto magic = MagicNumber::from(packet.first<4>()); magic != kMagicNumber) {
        return fail(MessageError::InvalidMagicNumber, magic);
    }
    // The header and the body are views into the packet, so its memory must outlive both.
    const PublicHeader header(packet.first<kSize>());
    // The enumerators run from 0 to 3 without a gap, so one comparison rejects every unknown type
    // byte.
    if (header.type() > MessageType::UNITE) {
        return fail(MessageError::InvalidMessageType, packet[kType]);
    }
    return Parsed{header, packet.subspan(kSize)};
}

PublicHeader PublicHeader::write(std::span<std::uint8_t, kSize> out, const Envelope& envelope,
                                 MessageType type) {
    std::ranges::copy(kMagicNumber.bytes, out.begin());
    // The associated data starts at the next byte, so a later change of this count does not break
    // the arming.
    out[kHopCountOffset] = 0;
    out[kFlags] = envelope.tx_key != nullptr ? FLAG_ARMED : 0;
    std::ranges::copy(to_be(envelope.network_id.value), &out[kNetwork]);
    std::ranges::copy(envelope.recipient.bytes, &out[kRecipient]);
    std::ranges::copy(envelope.sender.bytes, &out[kSender]);
    std::ranges::copy(to_be(envelope.pow.value), &out[kPow]);
    out[kType] = static_cast<std::uint8_t>(type);
    return PublicHeader(out);
}

MessageResult<ByteView> PublicHeader::open(MutableBytes body, const SessionKey* rx_key) const {
    if (rx_key == nullptr || !armed()) return body;
    return disarm(body, associated_data(), *rx_key);
}

}  // namespace kelmora
