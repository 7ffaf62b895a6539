#include "message/ack.h"

namespace kelmora {
namespace {

constexpr Logger logger{"kelmora_p2p::message::ack"};

}  // namespace

MessageResult<std::size_t> AckMessage::build(MutableBytes out, const Envelope& envelope,
                                             NodeTime time) {
    const Span span = logger.span("AckMessage::build");
    const std::size_t size = packet_size(kSize, envelope.tx_key);
    if (out.size() < size) return fail(MessageError::BuildAck, kSizeError);

    AckMessage{time}.trace(envelope);
    auto written = write_packet(out.first(size), envelope, MessageType::ACK, {to_be(time.us)});
    if (!written) return propagate(written);
    return size;
}

MessageResult<AckMessage> AckMessage::parse(MutableBytes body, const PublicHeader& header,
                                            const SessionKey* rx_key) {
    auto plain = header.open(body, rx_key);
    if (!plain) return propagate(plain);
    if (plain->size() < kSize) return fail(MessageError::AckConversion, kSizeError);
    return AckMessage{{load_be<std::uint64_t>(plain->first<8>())}};
}

void AckMessage::trace(const Parties& parties) const {
    trace_message(logger, MessageType::ACK, parties, field("time", time));
}

}  // namespace kelmora
