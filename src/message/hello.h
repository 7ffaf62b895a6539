#pragma once

#include "base/node_time.h"
#include "message/packet.h"
#include "message/short_header.h"
#include "message/trace.h"

/// The two HELLOs share a type byte: the receiver knows which kind of peer it is.
namespace kelmora {

struct HelloNodePeerMessage {
    static constexpr std::size_t kSize = 12;

    static MessageResult<Bytes> build(const Envelope& envelope, NodeTime time, ShortId short_id);

    static MessageResult<HelloNodePeerMessage> parse(MutableBytes body, const PublicHeader& header,
                                                     const SessionKey* rx_key);

    void trace(const Parties& parties) const;

    NodeTime time;
    ShortId short_id;  ///< What the sender wants to see in the short headers that are sent to it.
};

/// A node sends these and never receives one.
struct HelloSuperPeerMessage {
    /// `endpoints` comes from `endpoints_to_bytes`.
    static MessageResult<Bytes> build(const Envelope& envelope, NodeTime time, ByteView endpoints);
};

}  // namespace kelmora
