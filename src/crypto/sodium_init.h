#pragma once

#include <sodium.h>

#include "crypto/random.h"

namespace kelmora {

/// Lets libsodium choose its code for this processor. Every use of it starts with this.
inline void init_sodium() {
    [[maybe_unused]] static const int once = [] {
        // Without a random source libsodium aborts in silence. Asking first names the failure.
        std::array<std::uint8_t, 1> probe{};
        fill_from_os(probe);
        // Where this fails, the portable code stays chosen; we use nothing else that it sets up.
        return sodium_init();
    }();
}

}  // namespace kelmora
