#include "message/app.h"

namespace kelmora {
namespace {

constexpr Logger logger{"kelmora_p2p::message::app"};

}  // namespace

MessageResult<Bytes> AppMessage::build(const Envelope& envelope, ByteView payload) {
    AppMessage{payload}.trace(envelope);
    return build_packet(envelope, MessageType::APP, {payload});
}

MessageResult<AppMessage> AppMessage::parse(MutableBytes body, const PublicHeader& header,
                                            const SessionKey* rx_key) {
    auto plain = header.open(body, rx_key);
    if (!plain) return propagate(plain);
    return AppMessage{*plain};
}

void AppMessage::trace(const Parties& parties) const {
    trace_message(logger, MessageType::APP, parties, field("payload_len", payload.size()));
}

}  // namespace kelmora
