#pragma once

#include "base/bytes.h"
#include "crypto/agreement.h"
#include "crypto/cipher.h"
#include "message/error.h"

namespace kelmora {

/// An armed body is 32 fresh random bytes, the tag, and the ciphertext. The random bytes travel in
/// the clear as the cipher's key; the secret is the session key, which is the cipher's nonce.
struct ArmedBody {
    static constexpr std::size_t kOverhead = cipher::kKeySize + cipher::kTagSize;

    /// What arming adds to a body when there is a key to arm with.
    static constexpr std::size_t overhead(const SessionKey* key) {
        return key != nullptr ? kOverhead : 0;
    }
};

/// Turns `region`, whose plain body starts at `ArmedBody::kOverhead`, into an armed body in place.
MessageResult<void> arm(MutableBytes region, ByteView associated_data, const SessionKey& tx_key);

/// Decrypts an armed body in place and returns the plain body within it.
MessageResult<ByteView> disarm(MutableBytes region, ByteView associated_data,
                               const SessionKey& rx_key);

}  // namespace kelmora
