#pragma once

#include "message/public_header.h"
#include "message/trace.h"

namespace kelmora {

/// A super peer's word on where another node may be reached. A node never sends one.
struct UniteMessage {
    static constexpr std::size_t kMaxEndpoints = 16;

    static MessageResult<UniteMessage> parse(MutableBytes body, const PublicHeader& header,
                                             const SessionKey* rx_key);

    void trace(const Parties& parties) const;

    PublicKey address;
    ByteView endpoints;  ///< The first `kMaxEndpoints` records at most, still encoded.
};

}  // namespace kelmora
