#pragma once

#include <cstdint>
#include <string_view>

#include "base/error.h"

namespace kelmora {

enum class CryptoError : std::uint8_t {
    SessionKeysIdentical,
    Curve,
    Aegis,
    AegisConversion,
    InvalidHex,
    InvalidHmac,
};

enum class HexError : std::uint8_t { InvalidLength, InvalidCharacter };

std::string_view error_text(CryptoError error);
std::string_view error_text(HexError error);

}  // namespace kelmora
