#include "crypto/secret.h"

#include <sodium.h>

namespace kelmora {

void wipe(MutableBytes bytes) {
    if (!bytes.empty()) sodium_memzero(bytes.data(), bytes.size());
}

}  // namespace kelmora
