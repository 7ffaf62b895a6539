/*
 * Lays out a complete packet, header first and body pieces after it, and arms the body in place
 * when the envelope carries a key.
 */
#include "message/packet.h"

namespace kelmora {

MessageResult<void> write_packet(MutableBytes packet, const Envelope& envelope, MessageType type,
                                 BodyFields body) {
    const auto header = PublicHeader::write(packet.first<PublicHeader::kSize>(), envelope, type);
    const MutableBytes region = packet.subspan(PublicHeader::kSize);

    // The plain body starts behind the arming overhead, so that arm can work on the region without
    // moving it. The pieces are copied unchecked and must fill the rest exactly.
    auto out = region.subspan(ArmedBody::overhead(envelope.tx_key)).begin();
    for (const ByteView piece : body) out = std::ranges::copy(piece, out).out;

    if (envelope.tx_key == nullptr) return {};
    return arm(region, header.associated_data(), *envelope.tx_key);
}

MessageResult<Bytes> build_packet(const Envelope& envelope, MessageType type, BodyFields body) {
    std::size_t body_size = 0;
    for (const ByteView piece : body) body_size += piece.size();

    Bytes packet(packet_size(body_size, envelope.tx_key));
    if (auto written = write_packet(packet, envelope, type, body); !written) {
        return propagate(written);
    }
    return packet;
}

}  // namespace kelmora
