/*
 * Splits the body of a UNITE into an address and a view of the endpoint records behind it, and
 * traces the result.
 */
#include "message/unite.h"

#include "message/endpoints.h"

namespace kelmora {
namespace {

constexpr Logger logger{"kelmora_p2p::message::unite"};

}  // namespace

MessageResult<UniteMessage> UniteMessage::parse(MutableBytes body, const PublicHeader& header,
                                                const SessionKey* rx_key) {
    auto plain = header.open(body, rx_key);
    if (!plain) return propagate(plain);
    if (plain->size() < PublicKey::kSize) return fail(MessageError::UniteTooShort, kSizeError);

    // A longer list is cut to 16 records, not refused, and an empty one is accepted. The view
    // points into the body, which must outlive the message.
    const ByteView records = plain->subspan(PublicKey::kSize);
    return UniteMessage{PublicKey::from(plain->first<PublicKey::kSize>()),
                        records.first(std::min(records.size(), kMaxEndpoints * Endpoint::kSize))};
}

void UniteMessage::trace(const Parties& parties) const {
    trace_message(logger, MessageType::UNITE, parties, field("address", address),
                  field("endpoints", EndpointRecords{endpoints}));
}

}  // namespace kelmora
