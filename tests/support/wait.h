#pragma once

#include <chrono>
#include <thread>

namespace kelmora::test {

/// Long enough for a loaded machine under a sanitizer. Only a failing test waits it out.
inline constexpr std::chrono::seconds kPatience{30};

/// Polls until `condition` holds. False if it has not within `limit`.
template <class Condition>
[[nodiscard]] bool eventually(Condition condition, std::chrono::milliseconds limit = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace kelmora::test
