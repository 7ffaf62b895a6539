#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace kelmora {

/// Consecutive candidates whose decimal texts are equally long and differ only in the last four
/// digits. That leaves a single SHA-256 block to hash for each, and little of it to change.
struct PowBatch {
    static constexpr std::uint32_t kMaxSize = 10'000;

    std::array<std::uint32_t, 8> state_after_key;
    /// The first candidate's text and the padding's one bit, as the block's first words.
    std::array<std::uint32_t, 3> text;
    int text_length;
    /// The first candidate's last four digits, as a number.
    std::uint32_t low_digits;
    /// Negative candidates count upward while their digits count down.
    bool negative;
    std::uint32_t size;
};

/// The position of the first candidate whose digest, in its first 32 bits, has none of `mask`.
std::optional<std::uint32_t> scan_batch(const PowBatch& batch, std::uint32_t mask);

}  // namespace kelmora
