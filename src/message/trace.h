#pragma once

#include "base/log.h"
#include "message/public_header.h"

namespace kelmora {

/// The two ends of a message, whether it is being built or has been received.
struct Parties {
    // NOLINTBEGIN(google-explicit-constructor): either one is simply passed
    Parties(const Envelope& envelope) : recipient(envelope.recipient), sender(envelope.sender) {}
    Parties(const PublicHeader& header) : recipient(header.recipient()), sender(header.sender()) {}
    // NOLINTEND(google-explicit-constructor)

    PublicKey recipient;
    PublicKey sender;
};

template <class... Values>
void trace_message(const Logger& logger, MessageType type, const Parties& parties,
                   const Field<Values>&... fields) {
    logger.trace("", field("r#type", type), field("recipient", parties.recipient),
                 field("sender", parties.sender), fields...);
}

}  // namespace kelmora
