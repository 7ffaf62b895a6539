#pragma once

#include "message/packet.h"
#include "message/trace.h"

namespace kelmora {

struct AppMessage {
    static MessageResult<Bytes> build(const Envelope& envelope, ByteView payload);

    static MessageResult<AppMessage> parse(MutableBytes body, const PublicHeader& header,
                                           const SessionKey* rx_key);

    void trace(const Parties& parties) const;

    ByteView payload;
};

}  // namespace kelmora
