#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace kelmora {

/// Two lowercase digits a byte.
std::string hex_encode(ByteView bytes);

/// Takes digits of either case. Empty for an odd length or any other character.
std::optional<Bytes> hex_decode(std::string_view text);

}  // namespace kelmora
