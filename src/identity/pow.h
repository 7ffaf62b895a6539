#pragma once

#include <cstdint>
#include <string>

#include "identity/public_key.h"

namespace kelmora {

/// Shows that a public key was costly to make.
struct ProofOfWork {
    friend bool operator==(ProofOfWork, ProofOfWork) = default;
    friend std::string to_string(ProofOfWork pow) { return std::to_string(pow.value); }

    std::int32_t value = 0;
};

/// Whether SHA-256 over the key in hex and the proof in decimal starts with `difficulty` zero bits.
bool verify_pow(const PublicKey& key, ProofOfWork pow, std::uint8_t difficulty);

}  // namespace kelmora
