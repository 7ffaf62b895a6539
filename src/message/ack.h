#pragma once

#include "base/node_time.h"
#include "message/packet.h"
#include "message/trace.h"

namespace kelmora {

struct AckMessage {
    static constexpr std::size_t kSize = 8;

    /// Writes the packet at the start of `out` and returns its length. A buffer that is too small
    /// is left untouched.
    static MessageResult<std::size_t> build(MutableBytes out, const Envelope& envelope,
                                            NodeTime time);

    static MessageResult<AckMessage> parse(MutableBytes body, const PublicHeader& header,
                                           const SessionKey* rx_key);

    void trace(const Parties& parties) const;

    NodeTime time;  ///< That of the HELLO which this answers.
};

}  // namespace kelmora
