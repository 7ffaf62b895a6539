#pragma once

#include <algorithm>

#include "base/bytes.h"

namespace kelmora {

/// Overwrites with zeros, in a way that the compiler cannot leave out.
void wipe(MutableBytes bytes);

/// N bytes of which every copy is wiped when it goes. It has no text form, so it cannot be logged.
template <std::size_t N, class Tag = void>
struct Secret {
    Secret() = default;
    explicit Secret(std::span<const std::uint8_t, N> source) {
        std::ranges::copy(source, bytes.begin());
    }
    Secret(const Secret&) = default;
    Secret& operator=(const Secret&) = default;
    ~Secret() { wipe(bytes); }

    std::array<std::uint8_t, N> bytes{};
};

}  // namespace kelmora
