#pragma once

#include <array>
#include <cstdint>

namespace kelmora::cipher {

/// Two AES blocks for a processor with neither AES nor byte-shuffle instructions. They are held
/// bit-sliced, so that the S-box is computed with AND and XOR and never looked up.
struct SlicedWord {
    /// Bit `i` of plane `p` is bit `p` of byte `i`.
    using Planes = std::array<std::uint32_t, 8>;

    static SlicedWord load(const std::uint8_t* bytes);
    static SlicedWord load_twice(const std::uint8_t* lane);
    void store(std::uint8_t* bytes) const;
    void store_folded(std::uint8_t* lane) const;

    SlicedWord operator^(const SlicedWord& other) const;
    SlicedWord operator&(const SlicedWord& other) const;
    SlicedWord aes_round(const SlicedWord& round_key) const;

    Planes planes{};
};

}  // namespace kelmora::cipher
