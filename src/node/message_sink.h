#pragma once

#include "base/bytes.h"
#include "identity/public_key.h"

namespace kelmora {

/// Takes the payloads that a node receives.
class MessageSink {
public:
    virtual ~MessageSink() = default;

    /// Is called on the node's workers, on several at once, and must not block.
    virtual void deliver(const PublicKey& sender, Bytes payload) = 0;
};

}  // namespace kelmora
