#pragma once

#include "base/bytes.h"
#include "crypto/cipher.h"

namespace kelmora::cipher {

inline constexpr std::size_t kLaneSize = 16;
inline constexpr std::size_t kWordSize = 2 * kLaneSize;

/// Bytes as whole words where they lie, and a copy of the rest, filled up with zeros.
template <class Byte>
struct Padded {
    explicit Padded(std::span<Byte> bytes)
        : whole(bytes.first(bytes.size() / kWordSize * kWordSize)),
          rest(bytes.subspan(whole.size())) {
        std::ranges::copy(rest, last_word.begin());
    }

    std::uint64_t bit_count() const { return std::uint64_t{whole.size() + rest.size()} * 8; }

    std::span<Byte> whole;
    std::span<Byte> rest;
    std::array<std::uint8_t, kWordSize> last_word{};
};

enum class Direction : std::uint8_t { Encrypt, Decrypt };

/// One run of the cipher over a text. The odd bytes are copied before and after it: a call to
/// memcpy on the way would push the secret state out of the registers and onto the stack.
struct Pass {
    Direction direction;
    Padded<std::uint8_t> text;
    Padded<const std::uint8_t> associated_data;
    Key key;
    Nonce nonce;
};

/// Turns the whole words and the last word of the text, and computes the tag.
void run_aegis256x2(Pass& pass, std::span<std::uint8_t, kTagSize> tag);

}  // namespace kelmora::cipher
