#pragma once

#include "base/bytes.h"

/// AEGIS-256X2, in place and with a detached tag. The build puts libaegis behind this where it
/// finds it, and our own code otherwise.
namespace kelmora::cipher {

inline constexpr std::size_t kKeySize = 32;
inline constexpr std::size_t kNonceSize = 32;
inline constexpr std::size_t kTagSize = 16;

using Key = std::span<const std::uint8_t, kKeySize>;
using Nonce = std::span<const std::uint8_t, kNonceSize>;

void encrypt(MutableBytes text, std::span<std::uint8_t, kTagSize> tag, ByteView associated_data,
             Key key, Nonce nonce);

/// False, with `text` wiped, when the tag does not match.
[[nodiscard]] bool decrypt(MutableBytes text, std::span<const std::uint8_t, kTagSize> tag,
                           ByteView associated_data, Key key, Nonce nonce);

}  // namespace kelmora::cipher
