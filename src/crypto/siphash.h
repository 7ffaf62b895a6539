#pragma once

#include <cstdint>

#include "base/bytes.h"

namespace kelmora {

using SipKey = std::array<std::uint64_t, 2>;

/// SipHash-1-3. The one in libsodium is 2-4.
std::uint64_t siphash13(const SipKey& key, ByteView message);

/// Under a key drawn once per process, so that nobody outside can choose values that collide.
std::size_t keyed_hash(ByteView message);

}  // namespace kelmora
