/*
 * Converts Ed25519 keys to X25519 and derives two session keys from them, one for each direction.
 * Both sides hash the same bytes, and the order of their public keys decides which half of the
 * digest each one sends with.
 */
#include "crypto/agreement.h"

#include <algorithm>

#include "crypto/sodium_init.h"

namespace kelmora {

AgreementSecret to_agreement_sk(std::span<const std::uint8_t, 32> ed25519_seed) {
    init_sodium();
    Secret<crypto_hash_sha512_BYTES> digest;
    crypto_hash_sha512(digest.bytes.data(), ed25519_seed.data(), ed25519_seed.size());
    // Clamps the scalar as X25519 expects: the lowest three bits are cleared, so that it is a
    // multiple of 8, bit 255 is cleared and bit 254 is set.
    digest.bytes[0] &= 0xF8;
    digest.bytes[31] &= 0x3F;
    digest.bytes[31] |= 0x40;
    return AgreementSecret(std::span(digest.bytes).first<32>());
}

Result<AgreementPublicKey, CryptoError> to_agreement_pk(
    std::span<const std::uint8_t, 32> ed25519_public_key) {
    init_sodium();
    AgreementPublicKey key;
    if (crypto_sign_ed25519_pk_to_curve25519(key.bytes.data(), ed25519_public_key.data()) != 0) {
        return fail(CryptoError::Curve);
    }
    return key;
}

Result<SessionKeys, CryptoError> derive_session_keys(const AgreementPublicKey& own_pk,
                                                     const AgreementSecret& own_sk,
                                                     const AgreementPublicKey& peer_pk) {
    // Equal keys have no order, so both ends would send with the same half.
    if (own_pk == peer_pk) return fail(CryptoError::SessionKeysIdentical);
    init_sodium();

    // The shared secret, then both public keys in an order on which the two sides agree.
    Secret<96> input;
    // Fails when the shared secret comes out as all zeros, as it does for a peer key of small
    // order.
    if (crypto_scalarmult(input.bytes.data(), own_sk.bytes.data(), peer_pk.bytes.data()) != 0) {
        return fail(CryptoError::Curve);
    }
    std::ranges::copy(std::min(own_pk, peer_pk).bytes, input.bytes.begin() + 32);
    std::ranges::copy(std::max(own_pk, peer_pk).bytes, input.bytes.begin() + 64);

    Secret<64> digest;
    crypto_generichash_blake2b(digest.bytes.data(), digest.bytes.size(), input.bytes.data(),
                               input.bytes.size(), nullptr, 0);
    const SessionKey upward(std::span(digest.bytes).first<32>());
    const SessionKey downward(std::span(digest.bytes).last<32>());
    // The side with the lower key sends with the first half, and the other side receives with it.
    if (own_pk < peer_pk) return SessionKeys{.tx = upward, .rx = downward};
    return SessionKeys{.tx = downward, .rx = upward};
}

}  // namespace kelmora
