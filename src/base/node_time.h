#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <string>

#include "base/format.h"

namespace kelmora {

using Micros = std::chrono::duration<std::uint64_t, std::micro>;

/// A duration as the options give it. Any value is allowed, so it is no `std::chrono` type,
/// whose conversions overflow in silence.
struct Millis {
    /// Saturates.
    constexpr Micros micros() const {
        return count > Micros::max().count() / 1000 ? Micros::max() : Micros(count * 1000);
    }

    friend bool operator==(Millis, Millis) = default;

    std::uint64_t count = 0;
};

/// Microseconds since the Unix epoch. Where a time is kept, 0 stands for "never".
struct NodeTime {
    /// 0 while the clock is set to before the epoch.
    static NodeTime wall_clock() {
        using std::chrono::microseconds;
        const auto reading = std::chrono::system_clock::now().time_since_epoch();
        const auto us = std::chrono::duration_cast<microseconds>(reading).count();
        return {us < 0 ? 0 : static_cast<std::uint64_t>(us)};
    }

    /// 0 when `earlier` lies ahead: clocks are set back, and peers' clocks differ.
    constexpr Micros since(NodeTime earlier) const {
        return Micros(us > earlier.us ? us - earlier.us : 0);
    }

    friend auto operator<=>(NodeTime, NodeTime) = default;
    friend std::string to_string(NodeTime time) { return std::to_string(time.us); }

    std::uint64_t us = 0;
};

}  // namespace kelmora
