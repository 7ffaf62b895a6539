#include "identity/pow.h"

#include <bit>

#include "crypto/sodium_init.h"

namespace kelmora {
namespace {

int leading_zero_bits(ByteView digest) {
    int bits = 0;
    for (const std::uint8_t byte : digest) {
        bits += std::countl_zero(byte);
        if (byte != 0) break;
    }
    return bits;
}

}  // namespace

bool verify_pow(const PublicKey& key, ProofOfWork pow, std::uint8_t difficulty) {
    init_sodium();
    const std::string text = to_string(key) + to_string(pow);
    std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const std::uint8_t*>(text.data()),
                       text.size());
    return leading_zero_bits(digest) >= difficulty;
}

}  // namespace kelmora
