#include "identity/pow_search.h"

#include <cstdlib>

#include "crypto/sodium_init.h"
#include "identity/pow_batch.h"

namespace kelmora {
namespace {

using HashState = std::array<std::uint32_t, 8>;

/// A key's 64 hex digits are exactly one block.
HashState hash_state_after(const PublicKey& key) {
    init_sodium();
    const std::string text = to_string(key);
    crypto_hash_sha256_state hash;
    crypto_hash_sha256_init(&hash);
    crypto_hash_sha256_update(&hash, reinterpret_cast<const std::uint8_t*>(text.data()),
                              text.size());
    return std::to_array(hash.state);
}

/// The last candidate that can share a batch with `first`.
std::int64_t batch_end(std::int64_t first) {
    const std::int64_t magnitude = std::abs(first);
    // Texts of up to four digits keep their first digit too, so that their length cannot change.
    std::int64_t unit = 1;
    while (unit < PowBatch::kMaxSize && unit * 10 <= magnitude) unit *= 10;
    const std::int64_t into_unit = magnitude % unit;
    return first < 0 ? first + into_unit : first + (unit - 1 - into_unit);
}

PowBatch batch_from(const HashState& state_after_key, std::int64_t first, std::int64_t last) {
    const std::string text = to_string(ProofOfWork{static_cast<std::int32_t>(first)});
    std::array<std::uint8_t, 12> padded{};
    padded[text.copy(reinterpret_cast<char*>(padded.data()), padded.size() - 1)] = 0x80;
    const std::span bytes(padded);
    return {
        .state_after_key = state_after_key,
        .text = {load_be<std::uint32_t>(bytes.subspan<0, 4>()),
                 load_be<std::uint32_t>(bytes.subspan<4, 4>()),
                 load_be<std::uint32_t>(bytes.subspan<8, 4>())},
        .text_length = static_cast<int>(text.size()),
        .low_digits = static_cast<std::uint32_t>(std::abs(first) % PowBatch::kMaxSize),
        .negative = first < 0,
        .size = static_cast<std::uint32_t>(std::min(batch_end(first), last) - first + 1),
    };
}

}  // namespace

std::optional<ProofOfWork> find_pow(const PublicKey& key, std::uint8_t difficulty,
                                    std::int32_t first, std::int32_t last) {
    const HashState state = hash_state_after(key);
    const std::uint32_t leading_bits = difficulty < 32 ? ~(~0U >> difficulty) : ~0U;
    for (std::int64_t next = first; next <= last;) {
        const PowBatch batch = batch_from(state, next, last);
        const auto hit = scan_batch(batch, leading_bits);
        if (!hit) {
            next += batch.size;
            continue;
        }
        // The scan sees only 32 bits of a digest.
        const ProofOfWork candidate{static_cast<std::int32_t>(next + *hit)};
        if (verify_pow(key, candidate, difficulty)) return candidate;
        next += *hit + 1;
    }
    return std::nullopt;
}

}  // namespace kelmora
