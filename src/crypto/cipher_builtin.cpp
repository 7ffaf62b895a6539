/*
 * Encrypts and decrypts in place: packs the arguments into a `Pass`, runs the cipher over it and
 * copies the odd bytes at the end back into the text.
 */
#include <sodium.h>

#include "crypto/aegis/pass.h"
#include "crypto/cipher.h"
#include "crypto/secret.h"

namespace kelmora::cipher {
namespace {

void run(Pass pass, std::span<std::uint8_t, kTagSize> tag) {
    run_aegis256x2(pass, tag);
    auto& text = pass.text;
    std::ranges::copy(std::span(text.last_word).first(text.rest.size()), text.rest.begin());
    // After decryption this copy holds plaintext.
    if (pass.direction == Direction::Decrypt) wipe(text.last_word);
}

}  // namespace

void encrypt(MutableBytes text, std::span<std::uint8_t, kTagSize> tag, ByteView associated_data,
             Key key, Nonce nonce) {
    run({Direction::Encrypt, Padded(text), Padded(associated_data), key, nonce}, tag);
}

bool decrypt(MutableBytes text, std::span<const std::uint8_t, kTagSize> tag,
             ByteView associated_data, Key key, Nonce nonce) {
    Secret<kTagSize> expected;
    run({Direction::Decrypt, Padded(text), Padded(associated_data), key, nonce}, expected.bytes);
    // The text is already decrypted here, so a mismatch has to wipe it. The comparison takes the
    // same time wherever the tags differ.
    const bool authentic = crypto_verify_16(expected.bytes.data(), tag.data()) == 0;
    if (!authentic) wipe(text);
    return authentic;
}

}  // namespace kelmora::cipher
