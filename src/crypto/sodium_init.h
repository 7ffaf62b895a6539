#pragma once

#include <sodium.h>

namespace kelmora {

/// Lets libsodium choose its code for this processor. Every use of it starts with this.
inline void init_sodium() {
    // Where this fails, the portable code stays chosen; we use nothing else that it sets up.
    [[maybe_unused]] static const int once = sodium_init();
}

}  // namespace kelmora
