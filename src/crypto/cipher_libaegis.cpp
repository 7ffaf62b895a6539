#include <aegis.h>

#include "crypto/cipher.h"
#include "crypto/secret.h"

namespace kelmora::cipher {
namespace {

void init_aegis() {
    // Where this fails, the portable code stays chosen.
    [[maybe_unused]] static const int once = aegis_init();
}

}  // namespace

void encrypt(MutableBytes text, std::span<std::uint8_t, kTagSize> tag, ByteView associated_data,
             Key key, Nonce nonce) {
    init_aegis();
    aegis256x2_encrypt_detached(text.data(), tag.data(), tag.size(), text.data(), text.size(),
                                associated_data.data(), associated_data.size(), nonce.data(),
                                key.data());
}

bool decrypt(MutableBytes text, std::span<const std::uint8_t, kTagSize> tag,
             ByteView associated_data, Key key, Nonce nonce) {
    init_aegis();
    const bool authentic =
        aegis256x2_decrypt_detached(text.data(), text.data(), text.size(), tag.data(), tag.size(),
                                    associated_data.data(), associated_data.size(), nonce.data(),
                                    key.data()) == 0;
    if (!authentic) wipe(text);
    return authentic;
}

}  // namespace kelmora::cipher
