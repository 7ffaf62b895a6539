#pragma once

#include "base/bytes.h"

namespace kelmora {

/// Fills `seed` from the operating system's random source, or says why not and stops the process.
void fill_from_os(MutableBytes seed);

/// Fills `out` from the calling thread's own ChaCha20 generator, which the operating system seeds
/// at the first draw, and again in a forked child. Without a seed the process is stopped.
void random_bytes(MutableBytes out);

template <std::size_t N>
std::array<std::uint8_t, N> random_array() {
    std::array<std::uint8_t, N> bytes{};
    random_bytes(bytes);
    return bytes;
}

}  // namespace kelmora
