/*
 * Builds and splits APP packets that put only a 4-byte id ahead of the payload; with a key, that
 * id is also the associated data.
 */
#include "message/short_header.h"

namespace kelmora {

MessageResult<Bytes> ShortHeader::build(ShortId id, const SessionKey* tx_key, ByteView payload) {
    Bytes packet(packet_size(payload.size(), tx_key));
    const MutableBytes whole(packet);
    std::ranges::copy(id.bytes(), whole.begin());
    // Placing the payload at the very end leaves the arming overhead as a gap behind the id.
    std::ranges::copy(payload, whole.last(payload.size()).begin());

    if (tx_key != nullptr) {
        auto armed = arm(whole.subspan(kSize), whole.first(kSize), *tx_key);
        if (!armed) return propagate(armed);
    }
    return packet;
}

MessageResult<ByteView> ShortHeader::parse(MutableBytes packet, const SessionKey* rx_key) {
    if (packet.size() < kSize) return fail(MessageError::ShortHeaderConversion, kSizeError);
    if (rx_key == nullptr) return packet.subspan(kSize);
    return disarm(packet.subspan(kSize), packet.first(kSize), *rx_key);
}

}  // namespace kelmora
