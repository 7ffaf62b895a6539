#pragma once

#include <string>

#include "base/bytes.h"
#include "base/format.h"
#include "base/hex.h"
#include "crypto/siphash.h"

namespace kelmora {

/// A compressed Ed25519 point: a node's name and its address.
using PublicKey = FixedBytes<32, struct PublicKeyTag>;

inline std::string to_string(const PublicKey& key) {
    return hex_encode(key.bytes);
}

struct PublicKeyHash {
    std::size_t operator()(const PublicKey& key) const { return keyed_hash(key.bytes); }
};

}  // namespace kelmora
