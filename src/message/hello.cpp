#include "message/hello.h"

#include "message/endpoints.h"

namespace kelmora {
namespace {

constexpr Logger logger{"kelmora_p2p::message::hello"};

constexpr std::uint64_t kChildTime = 1;

}  // namespace

MessageResult<Bytes> HelloNodePeerMessage::build(const Envelope& envelope, NodeTime time,
                                                 ShortId short_id) {
    const Span span = logger.span("HelloNodePeerMessage::build");
    HelloNodePeerMessage{time, short_id}.trace(envelope);
    return build_packet(envelope, MessageType::HELLO, {to_be(time.us), short_id.bytes()});
}

MessageResult<HelloNodePeerMessage> HelloNodePeerMessage::parse(MutableBytes body,
                                                                const PublicHeader& header,
                                                                const SessionKey* rx_key) {
    auto plain = header.open(body, rx_key);
    if (!plain) return propagate(plain);
    if (plain->size() < kSize) return fail(MessageError::HelloConversion, kSizeError);
    return HelloNodePeerMessage{{load_be<std::uint64_t>(plain->first<8>())},
                                ShortId::from(plain->subspan<8, 4>())};
}

void HelloNodePeerMessage::trace(const Parties& parties) const {
    trace_message(logger, MessageType::HELLO, parties, field("time", time),
                  field("short_id", short_id));
}

MessageResult<Bytes> HelloSuperPeerMessage::build(const Envelope& envelope, NodeTime time,
                                                  ByteView endpoints) {
    const Span span = logger.span("HelloSuperPeerMessage::build");
    trace_message(logger, MessageType::HELLO, envelope, field("time", time),
                  field("child_time", kChildTime), field("endpoints", EndpointRecords{endpoints}));
    return build_packet(envelope, MessageType::HELLO,
                        {to_be(time.us), to_be(kChildTime), endpoints});
}

}  // namespace kelmora
