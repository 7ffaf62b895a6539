#include <algorithm>

#include "build_config.h"
#include "ffi/boundary.h"
#include "identity/identity.h"
#include "identity/pow_search.h"

using namespace kelmora;

const char* kelmora_version() {
    return kVersion;
}

int32_t kelmora_generate_identity(uint8_t out_sk[KELMORA_SECRET_KEY_LEN],
                                  uint8_t out_pk[KELMORA_PUBLIC_KEY_LEN], int32_t* out_pow,
                                  uint8_t difficulty) {
    if (out_sk == nullptr || out_pk == nullptr || out_pow == nullptr) {
        return KELMORA_ERR_NULL_POINTER;
    }
    return guarded([&] {
        const Identity id = Identity::generate();
        const auto pow = find_pow(id.public_key, difficulty);
        if (!pow) return KELMORA_ERR_NO_POW_FOUND;

        std::ranges::copy(id.secret_key.bytes, out_sk);
        std::ranges::copy(id.public_key.bytes, out_pk);
        *out_pow = pow->value;
        return KELMORA_OK;
    });
}
